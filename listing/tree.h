// The scanned folder tree of one run: a flat list of folders, each naming its
// parent by id, each owning its files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavolin {

struct CFileEntry {
  std::string Name;      // bytes as on disk
  int64_t Modified = 0;  // seconds since 1970-01-01 UTC
  uint64_t Size = 0;
};

struct CFolderNode {
  bool Scanned = false;
  std::string Name;      // "/" for the root
  std::string FullPath;  // ends with "/"; the root's is SOURCE_FOLDER unchanged
  std::string RelPath;   // "/" for the root, else parent's RelPath + Name + "/"
  uint64_t Id = 0;       // root 1, then in order of discovery
  uint64_t ParentId = 0;
  int64_t Modified = 0;
  uint64_t TotalSize = 0;   // listed files of this folder and all below it
  uint64_t TotalFiles = 0;
  uint64_t OwnSize = 0;     // listed files directly in this folder
  uint64_t OwnFiles = 0;
  std::vector<CFileEntry> Files;
};

// Folders in list order: ascending natural order of RelPath after the scan,
// reordered by the folder sort. Ids are 1..Folders.size(), each used once.
struct FolderTree {
  std::vector<CFolderNode> Folders;
  bool SourceUnreadable = false;  // the source folder could not be read
};

}  // namespace tavolin
