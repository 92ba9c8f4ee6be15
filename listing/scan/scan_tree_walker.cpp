/*
 * Walks the source folder with threads that share one stack of found folders. In Work, TakeFolder
 * picks a folder and pins its parent's handle under the lock, the folder is opened and read
 * without it, and FinishFolder stores the result and queues the children under the lock again.
 * Nodes, links and kept identities grow side by side, so one index serves them all. Parent handles
 * stay open for waiting children, within the limit of maxOpen_ where possible, and are reopened
 * through an ancestor if closed early.
 */
#include "listing/scan/scan_tree_walker.h"

#include <thread>
#include <utility>

#include "listing/run_context.h"
#include "project/project.h"

namespace tavolin::scan {

TreeWalker::TreeWalker(const CProject& project, FileSystem& fs, const std::atomic<bool>& cancel,
                       RunCounters& counters, size_t max_open, bool keep_identities)
    : read_(project, fs),
      fs_(fs),
      cancel_(cancel),
      counters_(counters),
      maxOpen_(max_open),
      keepIdentities_(keep_identities) {
  source_ = project.SOURCE_FOLDER;
  // The root must be index 0: it alone is opened by its path, and the climbs through Parent end
  // there.
  CFolderNode root;
  root.Name = "/";
  nodes_.push_back(std::move(root));
  links_.emplace_back();
  if (keepIdentities_) identities_.emplace_back();
  pending_.push_back(0);
}

// A cancelled or failed walk stops with handles still kept for children that were not read.
TreeWalker::~TreeWalker() {
  for (FolderLinks& links : links_) {
    if (links.Handle != kNoFolder) fs_.CloseFolder(links.Handle);
  }
}

void TreeWalker::Run(unsigned threads, const NaturalOrder& order) {
  std::vector<std::thread> helpers;
  for (unsigned i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back([this, &order] { Work(order); });
    } catch (...) {
      break;  // fewer threads, same result
    }
  }
  // The calling thread works too, so the walk completes even if no helper could be started. An
  // error is rethrown only after the joins, since the helpers use this object.
  Work(order);
  for (std::thread& helper : helpers) helper.join();
  if (error_) std::rethrow_exception(error_);
}

void TreeWalker::Work(const NaturalOrder& prototype) {
  try {
    ReaderState state(prototype);
    Task task;
    while (TakeFolder(task)) {
      FolderHandle handle = kNoFolder;
      FolderResult result;
      try {
        handle =
            task.Index == 0 ? fs_.OpenFolder(source_) : fs_.OpenSubfolder(task.Parent, task.Name);
        read_.Read(handle, task.LowerTail, cancel_, counters_, result, state);
      } catch (...) {
        if (handle != kNoFolder) fs_.CloseFolder(handle);
        Release(task);
        throw;
      }
      // This stands outside the inner try because FinishFolder takes over the handle and settles
      // the counts itself; the handler above would do both a second time.
      FinishFolder(task, handle, result);
    }
  } catch (...) {
    const std::lock_guard lock(mutex_);
    // The first error is the one Run reports. failed_ makes the other threads stop at their next
    // TakeFolder.
    if (!error_) error_ = std::current_exception();
    failed_ = true;
    ready_.notify_all();
  }
}

bool TreeWalker::TakeFolder(Task& task) {
  std::unique_lock lock(mutex_);
  // An empty stack is not the end while another thread is reading, as its folder may still bring
  // children.
  ready_.wait(lock, [this] { return !pending_.empty() || active_ == 0 || failed_; });
  if (pending_.empty() || failed_ || cancel_.load(std::memory_order_relaxed)) {
    ready_.notify_all();
    return false;
  }
  task.Index = pending_.back();  // depth first keeps the pending list short
  pending_.pop_back();
  ++active_;
  // The name is copied because other threads may grow the deque while this one opens the folder
  // without the lock.
  task.Name = nodes_[task.Index].Name;
  task.Parent = kNoFolder;
  if (task.Index != 0) {
    const uint32_t parent = links_[task.Index].Parent;
    task.Parent = OpenedHandle(parent);
    // A handle in use is passed over by Keep, so it stays open until ChildOpened takes this count
    // back.
    ++links_[parent].Users;
  }
  task.LowerTail.clear();
  if (read_.Filter().HasExcludes()) LowerTail(task.Index, task.LowerTail);
  return true;
}

// If only /a is open and /a/b/c is wanted, the chain is c, b, and b is opened from a, then c from
// b. own_handle marks a handle not entered in links_, which has to be closed here. A step that
// fails ends the loop, and the result is then kNoFolder.
FolderHandle TreeWalker::OpenedHandle(uint32_t index) {
  if (links_[index].Handle != kNoFolder) return links_[index].Handle;
  std::vector<uint32_t> chain;  // from `index` up to the first open folder
  uint32_t at = index;
  while (at != 0 && links_[at].Handle == kNoFolder) {
    chain.push_back(at);
    at = links_[at].Parent;
  }
  FolderHandle handle = links_[at].Handle;
  bool own_handle = false;
  if (handle == kNoFolder) {  // the root, reopened by its path
    handle = fs_.OpenFolder(source_);
    own_handle = true;
    if (handle != kNoFolder && links_[0].Unopened > 0) {
      Keep(0, handle);
      own_handle = false;
    }
  }
  for (auto it = chain.rbegin(); it != chain.rend() && handle != kNoFolder; ++it) {
    const FolderHandle child = fs_.OpenSubfolder(handle, nodes_[*it].Name);
    if (own_handle) fs_.CloseFolder(handle);
    handle = child;
    own_handle = true;
    if (handle != kNoFolder && links_[*it].Unopened > 0) {
      // Keep may close the ancestor's handle, which is no longer needed once this folder is open.
      Keep(*it, handle);
      own_handle = false;
    }
  }
  if (own_handle && handle != kNoFolder) fs_.CloseFolder(handle);
  return links_[index].Handle;
}

void TreeWalker::Keep(uint32_t index, FolderHandle handle) {
  links_[index].Handle = handle;
  opened_.push_back(index);
  ++openCount_;
  for (size_t k = 0; openCount_ > maxOpen_ && k < opened_.size();) {
    const uint32_t oldest = opened_[k];
    FolderLinks& links = links_[oldest];
    // CloseHandle leaves its entry in the list, so entries of closed folders are dropped when met.
    if (links.Handle == kNoFolder) {
      opened_.erase(opened_.begin() + static_cast<std::ptrdiff_t>(k));
      continue;
    }
    // Folders in use and the one just added are passed over, so openCount_ can stay above maxOpen_
    // for a while.
    if (links.Users > 0 || oldest == index) {
      ++k;
      continue;
    }
    fs_.CloseFolder(links.Handle);
    links.Handle = kNoFolder;
    --openCount_;
    opened_.erase(opened_.begin() + static_cast<std::ptrdiff_t>(k));
  }
  if (opened_.size() > 4 * maxOpen_ + 64) {  // drop the entries of closed folders
    std::erase_if(opened_, [this](uint32_t i) { return links_[i].Handle == kNoFolder; });
  }
}

void TreeWalker::CloseHandle(uint32_t index) {
  FolderLinks& links = links_[index];
  if (links.Handle == kNoFolder) return;
  fs_.CloseFolder(links.Handle);
  links.Handle = kNoFolder;
  --openCount_;
}

void TreeWalker::ChildOpened(uint32_t parent) {
  FolderLinks& links = links_[parent];
  --links.Users;
  // A folder finished without a handle never had Unopened set, and the test keeps the unsigned
  // count from wrapping.
  if (links.Unopened > 0) --links.Unopened;
  if (links.Unopened == 0 && links.Users == 0) CloseHandle(parent);
}

void TreeWalker::Release(const Task& task) {
  const std::lock_guard lock(mutex_);
  if (task.Index != 0) ChildOpened(links_[task.Index].Parent);
  --active_;
  ready_.notify_all();
}

// With a reach of 10, /Photos/2019/ gathers 5 and 7 bytes, which is enough without the source's
// path; "photos/2019/" is then cut to "otos/2019/". Shorter paths start with RootLower().
void TreeWalker::LowerTail(uint32_t index, std::string& tail) {
  const size_t reach = read_.Filter().ExcludeReach();
  std::vector<uint32_t> chain;
  size_t gathered = 0;
  uint32_t at = index;
  while (at != 0 && gathered < reach) {
    chain.push_back(at);
    gathered += nodes_[at].Name.size() + 1;
    at = links_[at].Parent;
  }
  if (gathered < reach) tail = read_.RootLower();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    AppendLower(tail, nodes_[*it].Name);
    tail.push_back('/');
  }
  if (tail.size() > reach) tail.erase(0, tail.size() - reach);
}

void TreeWalker::FinishFolder(const Task& task, FolderHandle handle, FolderResult& result) {
  const std::lock_guard lock(mutex_);
  const uint32_t index = task.Index;
  if (index != 0) ChildOpened(links_[index].Parent);
  CFolderNode& folder = nodes_[index];
  folder.Files = std::move(result.Files);
  folder.OwnSize = result.OwnSize;
  folder.OwnFiles = result.OwnFiles;
  folder.Scanned = true;
  if (keepIdentities_) identities_[index] = result.Identity;
  // Every other folder's time came with its parent's entry.
  if (index == 0 && handle != kNoFolder) folder.Modified = fs_.ModifiedOf(handle);
  // This reference outlives the push_back calls below because a deque keeps its elements in place;
  // a vector would not. The lock, held throughout, keeps the children in one unbroken run from
  // FirstChild.
  FolderLinks& links = links_[index];
  links.Unreadable = result.Unreadable;
  links.ChildrenMerge = result.ChildrenMerge;
  links.FirstChild = static_cast<uint32_t>(nodes_.size());
  links.ChildCount = static_cast<uint32_t>(result.Children.size());
  for (size_t k = 0; k < result.Children.size(); ++k) {
    CFolderNode child;
    child.Name = std::move(result.Children[k].Name);
    child.Modified = result.Children[k].Modified;
    nodes_.push_back(std::move(child));
    FolderLinks child_links;
    child_links.Parent = index;
    child_links.FoundRank = result.FoundRanks[k];
    child_links.CloseToNext = result.CloseToNext[k];
    links_.push_back(child_links);
    if (keepIdentities_) identities_.emplace_back();
  }
  // Taken from the back: the first child is read next, as `find` would.
  for (uint32_t k = links.ChildCount; k-- > 0;) pending_.push_back(links.FirstChild + k);
  if (links.ChildCount > 0 && handle != kNoFolder) {
    links_[index].Unopened = links_[index].ChildCount;
    Keep(index, handle);
  } else if (handle != kNoFolder) {
    fs_.CloseFolder(handle);
  }
  // active_ falls only after the children are queued, or a waiting thread could take the walk for
  // finished.
  --active_;
  ready_.notify_all();
}

}  // namespace tavolin::scan
