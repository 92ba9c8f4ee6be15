// The record of what a run wrote into the output folder: a small hidden file
// beside the main page (".TITLE.tavolin"), one line per page, style sheet or
// bucket folder. A later run removes what the record names and it no longer
// writes (the pages of a removed or newly excluded folder), and never any
// other file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavolin {

struct CProject;

// What one run put in place. A page per folder is kept as one bit by folder
// id, not as a path: a tree of a million folders must not cost a million
// path strings while it is still held. Paths are made only for the record.
struct WrittenOutput {
  std::vector<std::string> files;    // full paths: main page, style sheet, listing file
  std::vector<bool> folderPages;     // [id]: the page of folder `id` is in place
  std::vector<std::string> folders;  // bucket folders, full paths

  // Every file, folder pages included.
  size_t FileCount() const;
};

// The full path of every file of `written` (folder pages named as the
// project's links name them), in no particular order.
std::vector<std::string> WrittenFilePaths(const CProject& project, const WrittenOutput& written);

std::string OutputRecordPath(const CProject& project);

// Before the first page is put in place: the record names what the earlier
// record named and what this run will write (`planned`, more is harmless),
// so that the pages of a run killed before its end are still removed by the
// next complete run.
//
// After a run, UpdateOutputRecord: after a complete run it removes what the
// earlier record names and this run did not write (folders only when
// empty), then records this run's output. After an incomplete run nothing is
// removed, and the record keeps the earlier entries beside the new ones. A
// record whose lines do not change is left untouched.
//
// Both work in the output folder `outputFolder` when it is given (an open
// descriptor), else in the project's by its path. Only names of the exact
// shapes a run writes are ever removed (output_record_names.h). Each returns
// an empty text, or one line saying that the record cannot be written.
std::string RecordPlannedOutput(const CProject& project, const WrittenOutput& planned,
                                int outputFolder = -1);
std::string UpdateOutputRecord(const CProject& project, const WrittenOutput& written, bool complete,
                               int outputFolder = -1);

}  // namespace tavolin
