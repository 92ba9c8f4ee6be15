// The scan's first stage: the walk that enumerates and filters the tree.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "listing/file_system.h"
#include "listing/tree/natural_order.h"
#include "listing/scan/scan_filtered_read.h"
#include "listing/scan/scan_folder_read.h"
#include "listing/tree/tree.h"

namespace tavolin {

struct CProject;
struct RunCounters;

namespace scan {

constexpr uint32_t kNoParent = UINT32_MAX;

// How a found folder hangs in the tree while the walk runs. Its children are
// stored one after the other, in natural order of their names.
struct FolderLinks {
  uint32_t Parent = kNoParent;
  uint32_t FirstChild = 0;
  uint32_t ChildCount = 0;
  uint32_t FoundRank = 0;      // place among its siblings in the file system's order
  bool CloseToNext = false;    // equal at the first level to the next sibling
  bool ChildrenMerge = false;  // some child's first level begins another's
  bool Unreadable = false;
  // The open folder, kept while children are still to be opened from it.
  FolderHandle Handle = kNoFolder;
  uint32_t Unopened = 0;  // children not yet opened
  uint32_t Users = 0;     // threads opening a child through Handle right now
};

// Stage one: enumerates and filters the whole tree. Filters depend on the
// entry alone, so folders may be read in any order and by several threads;
// only the parent-child links and each folder's entry order are recorded.
//
// Folders are opened relative to their parent, whose descriptor is kept until
// its last child is open. Reading depth first keeps few of them open; when
// more than `max_open` are, the oldest are closed and opened again from an
// open ancestor when a child needs them.
class TreeWalker {
 public:
  // With `keep_identities`, Identities() has each folder's identity beside
  // Nodes().
  TreeWalker(const CProject& project, FileSystem& fs, const std::atomic<bool>& cancel,
             RunCounters& counters, size_t max_open, bool keep_identities = false);

  TreeWalker(const TreeWalker&) = delete;
  TreeWalker& operator=(const TreeWalker&) = delete;

  ~TreeWalker();

  void Run(unsigned threads, const NaturalOrder& order);

  std::deque<CFolderNode>& Nodes() { return nodes_; }
  std::deque<FolderLinks>& Links() { return links_; }
  std::deque<FolderIdentity>& Identities() { return identities_; }
  bool SourceUnreadable() const { return links_[0].Unreadable; }

 private:
  struct Task {
    uint32_t Index = 0;
    FolderHandle Parent = kNoFolder;
    std::string Name;
    std::string LowerTail;  // the end of the parent's lower-case path, for excludes
  };

  void Work(const NaturalOrder& prototype);

  bool TakeFolder(Task& task);

  // The descriptor of a folder whose children are being opened, opened again
  // from the nearest open ancestor when it was closed. Under the lock.
  FolderHandle OpenedHandle(uint32_t index);

  // Records an open folder's descriptor, closing the oldest unused ones when
  // too many are open. Under the lock.
  void Keep(uint32_t index, FolderHandle handle);

  void CloseHandle(uint32_t index);

  // One child of the parent has been opened (or failed to). Under the lock.
  void ChildOpened(uint32_t parent);

  void Release(const Task& task);

  // The last ExcludeReach() bytes of the folder's lower-case path. Under the lock.
  void LowerTail(uint32_t index, std::string& tail);

  void FinishFolder(const Task& task, FolderHandle handle, FolderResult& result);

  const FilteredRead read_;
  FileSystem& fs_;
  const std::atomic<bool>& cancel_;
  RunCounters& counters_;
  const size_t maxOpen_;
  std::string source_;

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<CFolderNode> nodes_;  // index 0 is the root
  std::deque<FolderLinks> links_;  // beside nodes_
  const bool keepIdentities_;
  std::deque<FolderIdentity> identities_;  // beside nodes_ when kept
  std::vector<uint32_t> pending_;  // found, not yet taken
  std::vector<uint32_t> opened_;   // folders with a kept descriptor, oldest first
  size_t openCount_ = 0;
  unsigned active_ = 0;  // folders being read
  bool failed_ = false;
  std::exception_ptr error_;
};

}  // namespace scan
}  // namespace tavolin
