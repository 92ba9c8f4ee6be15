// The machine-readable listing, a switch of the project (OUTPUT_JSON "Y"):
// OUTPUT_FOLDER + OUTPUT_TITLE + ".json", the tree as the pages list it. The
// text is streamed through a buffer of fixed size, so a tree of a million
// files costs no more memory than its pages do, and the file replaces the old
// one only once it is complete. Its shape is described in
// docs/manual/page-forms.md.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace tavolin {

struct CProject;
struct FolderTree;
class RunReporter;

bool JsonListingOn(const CProject& project);
// OUTPUT_FOLDER + OUTPUT_TITLE + ".json".
std::string JsonListingPath(const CProject& project);

// Time as ISO 8601 in UTC, 2026-12-13T16:40:05Z.
std::string IsoUtc(int64_t seconds);

// Writes the file; false (reported, run cancelled) when it cannot be written.
// Nothing is written when the run is cancelled meanwhile.
// With `outputFolder` (an open descriptor of the output folder) the file is
// made in that folder, not by its path.
bool WriteJsonListing(const CProject& project, const FolderTree& tree, std::atomic<bool>& cancel,
                      RunReporter& reporter, int outputFolder = -1);

}  // namespace tavolin
