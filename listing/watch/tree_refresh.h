// Brings the kept tree of a watch up to date for folders whose contents
// changed, without reading any other folder: when nothing but their files and
// their sub-folders' times changed (no folder came, went or was renamed, none
// became listed or unlisted), the result is the tree a fresh scan and sort
// would give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "listing/file_system.h"
#include "listing/tree/natural_order.h"
#include "listing/scan/scan_filtered_read.h"
#include "listing/tree/tree.h"

namespace tavolin {

struct CProject;

class TreeRefresh {
 public:
  // Both must outlive the object.
  TreeRefresh(const CProject& project, FileSystem& fs);

  // Reads the folders `ids` of the kept tree again and carries their new
  // totals up to the root. On success `pages` receives the ids of the
  // folders whose pages may change: those read and every folder above them,
  // each once. False when more than their contents changed, or a folder
  // cannot be read: the tree is then partly updated and must be made anew.
  bool Refresh(KeptTree& kept, const std::vector<uint64_t>& ids, std::vector<uint64_t>& pages);

  // Gives the folders `ids` whose files were left out (LeaveOutFiles) their
  // files again, read through the filters from the file system. False when
  // they are not the files the tree counts.
  bool LoadFiles(KeptTree& kept, const std::vector<uint64_t>& ids);

 private:
  bool ReadAgain(std::deque<CFolderNode>& folders, const std::vector<size_t>& chain,
                 const FolderIdentity& expected, scan::FolderResult& result);

  const CProject& project_;
  FileSystem& fs_;
  const scan::FilteredRead read_;
  const NaturalOrder natural_;
  scan::ReaderState state_;
};

// Between updates a watch keeps each folder's entries anyway: the tree needs
// only its folders, their figures, and the files of folders without size,
// which a page's test of a listed sub-folder reads.
void LeaveOutFiles(KeptTree& kept);
bool FilesLeftOut(const CFolderNode& folder);

}  // namespace tavolin
