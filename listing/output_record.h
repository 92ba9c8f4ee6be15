// The record of what a run wrote into the output folder: a small hidden file
// beside the main page (".TITLE.tavolin"), one line per page, style sheet or
// bucket folder. A later run removes what the record names and it no longer
// writes (the pages of a removed or newly excluded folder), and never any
// other file.
#pragma once

#include <string>
#include <vector>

namespace tavolin {

struct CProject;

// What one run put in place, as full paths below the output folder.
struct WrittenOutput {
  std::vector<std::string> files;    // pages and the style sheet
  std::vector<std::string> folders;  // bucket folders
};

std::string OutputRecordPath(const CProject& project);

// After a complete run: removes what the earlier record names and this run
// did not write (folders only when empty), then records this run's output.
// After an incomplete run nothing is removed, and the record keeps the
// earlier entries beside the new ones. Failures are not reported: at worst a
// stale page stays.
void UpdateOutputRecord(const CProject& project, const WrittenOutput& written, bool complete);

}  // namespace tavolin
