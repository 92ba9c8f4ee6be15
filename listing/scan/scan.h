// The folder scan: the project's source folder read into a FolderTree.
#pragma once

#include <atomic>
#include <cstddef>

#include "listing/tree/tree.h"

namespace tavolin {

struct CProject;
class FileSystem;
struct RunCounters;

struct ScanOptions {
  unsigned Threads = 0;        // 0: one per core, at most 4
  size_t MaxOpenFolders = 0;   // 0: a share of the process's descriptor limit
  bool KeepIdentities = false;  // fill FolderTree::Identities
};

// Reads SOURCE_FOLDER (and, when SOURCE_SUBFOLDER is "Y", every listed folder
// below it) through `fs`, applying the hidden/system filter, the own-output
// test and the exclude and include lists. Every folder below the source is
// opened relative to its parent and never through a symbolic link.
//
// The result is the one of a plain sequential scan that always enumerates the
// first unscanned folder in natural order of its relative path: folder ids
// follow that scan's order of discovery (siblings in the order the file
// system returns them), the folder list is in that scan's order, each file
// list in natural order of Name, equal keys in order of discovery, and Total*
// cover each folder's subtree.
//
// The enumeration itself may run on several threads; ids and orders do not
// depend on it. When `cancel` becomes true the scan stops at the next entry,
// starts no further folder, and leaves Total* at the folders' own files. A
// folder that cannot be read contributes nothing; sub-folders that could not
// be read are named in UnreadableFolders, in list order.
FolderTree ScanTree(const CProject& project, FileSystem& fs, const std::atomic<bool>& cancel,
                    RunCounters& counters, ScanOptions options = {});

}  // namespace tavolin
