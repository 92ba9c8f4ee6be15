// The scanned folder tree of one run: a flat list of folders, each naming its
// parent by id, each owning its files. Paths are not kept: a folder's path is
// its parent's path and its name, built where a page needs it.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <string>
#include <vector>

#include "listing/tree/folder_identity.h"

namespace tavolin {

struct CFileEntry {
  std::string Name;      // bytes as on disk
  int64_t Modified = 0;  // seconds since 1970-01-01 UTC
  uint64_t Size = 0;
};

// The id of the source folder, the root of every tree.
inline constexpr uint64_t kRootId = 1;

struct CFolderNode {
  bool Scanned = false;
  std::string Name;      // "/" for the root
  uint64_t Id = 0;       // root 1, then in order of discovery
  uint64_t ParentId = 0;
  int64_t Modified = 0;
  uint64_t TotalSize = 0;   // listed files of this folder and all below it
  uint64_t TotalFiles = 0;
  uint64_t OwnSize = 0;     // listed files directly in this folder
  uint64_t OwnFiles = 0;
  std::vector<CFileEntry> Files;
};

// Whether the pages list the folder as a row of its parent: it holds a file,
// or files below it have a size.
inline bool ListedInParent(const CFolderNode& folder) {
  return folder.TotalSize > 0 || !folder.Files.empty();
}

// Folders in list order: after the scan, ascending natural order of the
// relative paths (which the scan also followed), parents before their
// children; the folder sort reorders siblings. Ids are 1..Folders.size(),
// each used once. A deque: it grows and is reordered without ever holding
// the records twice.
struct FolderTree {
  std::deque<CFolderNode> Folders;
  bool SourceUnreadable = false;         // the source folder could not be read
  std::vector<uint64_t> UnreadableFolders;  // ids of sub-folders that could not be read
  // The folders on the disk as the scan read them, by id (at id - 1), when
  // the scan was asked for them: a watch finds the folder an event names.
  std::vector<FolderIdentity> Identities;

  FolderIdentity IdentityOf(uint64_t id) const {
    return id >= 1 && id <= Identities.size() ? Identities[id - 1] : FolderIdentity{};
  }
};

// The tree of a finished run, kept by a watch to bring it up to date: the
// sorted tree the pages were written from, and its folder ids in the list
// order of the scan, before the folder sort.
struct KeptTree {
  bool Valid = false;
  FolderTree Tree;
  std::vector<uint64_t> ScanOrderIds;
};

// Relative paths ("/" for the root, "/Photos/2019/" below it), built from the
// names up the parent chain. For the few places that need a path by id; the
// page writer builds them as it walks the tree.
class FolderPaths {
 public:
  explicit FolderPaths(const FolderTree& tree);
  // Empty for an id that is not in the tree.
  std::string RelPath(uint64_t id) const;

 private:
  const std::deque<CFolderNode>& folders_;
  std::vector<size_t> positionById_;
};

// Reorders in place, one cycle of the permutation at a time with one record
// held aside: position k receives the record now at order[k]. `order` must
// hold every position once; it is used up.
template <typename Records>
void ArrangeInPlace(Records& records, std::vector<uint32_t>& order) {
  constexpr uint32_t kDone = UINT32_MAX;
  for (uint32_t start = 0; start < order.size(); ++start) {
    if (order[start] == kDone) continue;
    if (order[start] == start) {
      order[start] = kDone;
      continue;
    }
    auto held = std::move(records[start]);
    uint32_t at = start;
    while (order[at] != start) {
      const uint32_t from = order[at];
      records[at] = std::move(records[from]);
      order[at] = kDone;
      at = from;
    }
    records[at] = std::move(held);
    order[at] = kDone;
  }
}

}  // namespace tavolin
