// Brings the kept tree of a watch up to date for folders whose contents
// changed, without reading any other folder: when nothing but their files and
// their sub-folders' times changed (no folder came, went or was renamed, none
// became listed or unlisted), the result is the tree a fresh scan and sort
// would give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "listing/file_system.h"
#include "listing/scan_filtered_read.h"

namespace tavolin {

struct CProject;
struct KeptTree;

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

  // Of the last Refresh.
  size_t FoldersRead() const { return folders_read_; }

 private:
  const CProject& project_;
  FileSystem& fs_;
  const scan::FilteredRead read_;
  size_t folders_read_ = 0;
};

}  // namespace tavolin
