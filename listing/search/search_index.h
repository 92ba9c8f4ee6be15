// The index of the search over the whole listing, a switch of the project
// (TABLE_SEARCH "Y"): script files beside the main page that the search field
// of every page loads by <script> elements, so it works from file:// and from
// any static server. Entries (files and folder rows) are numbered in the
// order results are shown in, the natural order of their path, so the first
// results of a query are those with the lowest numbers. A query loads only
// what it needs:
//
//   TITLE.search.js         the head: counts, formats, link rules
//   TITLE.search-eN.js      part N: entries N*kSearchPartEntries and on, with
//                           the folders they lie in
//   TITLE.search-tN.js      shard N: the entry lists of the pieces whose first
//                           two characters hash to N, or a mark that a piece
//                           has a file of its own
//   TITLE.search-pN.js      the entry list of piece N, when it is long
//   TITLE.search-ui.js      the script of the search field (search_script.h)
//
// Every file is made from the tree alone, so its bytes are the same on every
// run over the same tree and with any number of threads; a file whose bytes
// have not changed is left untouched. The head is written last: a page never
// names an index whose parts are not in place. The format is described in
// docs/manual/search.md.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "listing/search/search_address.h"

namespace tavolin {

struct CProject;
struct FolderTree;
class RunReporter;

inline constexpr size_t kSearchPartEntries = 128;

struct SearchIndexResult {
  bool ok = true;                  // false: a file could not be written (reported, run cancelled)
  std::vector<std::string> files;  // full paths of the files in place
  size_t unchanged = 0;            // of these, left untouched
  size_t entries = 0;              // files and folders in the index
};

// The files are made in `outputFolder`, the run's held descriptor of the
// output folder, or by their paths when it is -1; the script's texts are in
// the language `languageId` (1 German, else English).
SearchIndexResult WriteSearchIndex(const CProject& project, const FolderTree& tree,
                                   std::atomic<bool>& cancel, RunReporter& reporter,
                                   int outputFolder = -1, int languageId = 0);

}  // namespace tavolin
