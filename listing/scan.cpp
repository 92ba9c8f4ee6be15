#include "listing/scan.h"

#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <queue>
#include <thread>
#include <utility>
#include <vector>

#include "base/text.h"
#include "listing/file_system.h"
#include "listing/natural_order.h"
#include "listing/processors.h"
#include "listing/scan_filter.h"
#include "listing/work.h"
#include "project/project.h"

namespace tavolin {
namespace {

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

void AppendLower(std::string& out, std::string_view text) {
  const size_t start = out.size();
  out.resize(start + text.size());
  for (size_t i = 0; i < text.size(); ++i) out[start + i] = AsciiLowerChar(text[i]);
}

// Progress counted locally and handed to the shared atomics in batches, so
// two scanning threads do not fight over one cache line for every entry.
class CounterBatch {
 public:
  explicit CounterBatch(RunCounters& shared) : shared_(shared) {}
  CounterBatch(const CounterBatch&) = delete;
  CounterBatch& operator=(const CounterBatch&) = delete;
  ~CounterBatch() { Flush(); }

  void FolderFound(bool listed) { Count(folders_found_, folders_listed_, listed); }
  void FileFound(bool listed) { Count(files_found_, files_listed_, listed); }

  void Flush() {
    shared_.FoldersFound.fetch_add(std::exchange(folders_found_, 0), std::memory_order_relaxed);
    shared_.FoldersListed.fetch_add(std::exchange(folders_listed_, 0), std::memory_order_relaxed);
    shared_.FilesFound.fetch_add(std::exchange(files_found_, 0), std::memory_order_relaxed);
    shared_.FilesListed.fetch_add(std::exchange(files_listed_, 0), std::memory_order_relaxed);
  }

 private:
  void Count(uint64_t& found, uint64_t& listed, bool is_listed) {
    ++found;
    listed += is_listed ? 1 : 0;
    if (found % 128 == 0) Flush();
  }

  RunCounters& shared_;
  uint64_t folders_found_ = 0;
  uint64_t folders_listed_ = 0;
  uint64_t files_found_ = 0;
  uint64_t files_listed_ = 0;
};

// What one thread needs to read folders: the collator and reused buffers.
struct ReaderState {
  explicit ReaderState(const NaturalOrder& prototype) : order(prototype) {}
  NaturalOrder order;
  SortKeyTable keys;
  AsciiNameSorter ascii_sorter;
  std::vector<uint32_t> positions;
  std::vector<CFileEntry> files;  // of the folder being read
  std::string lower;
};

// Positions 0..count-1 sorted by key, equal keys in their original order.
void SortPositionsByKey(ReaderState& state, size_t count) {
  state.positions.resize(count);
  std::iota(state.positions.begin(), state.positions.end(), 0u);
  std::sort(state.positions.begin(), state.positions.end(), [&](uint32_t a, uint32_t b) {
    const int c = state.keys[a].compare(state.keys[b]);
    return c != 0 ? c < 0 : a < b;
  });
}

// The order of a folder's files by name, equal names in the order found, in
// state.positions. Names of printable ASCII compare directly; others through
// the collator's keys.
void SortByName(const std::vector<CFileEntry>& files, ReaderState& state) {
  if (files.size() < 2) {
    state.positions.assign(files.size(), 0);
    return;
  }
  const bool ascii = std::all_of(files.begin(), files.end(), [](const CFileEntry& file) {
    return NaturalOrder::IsAsciiName(file.Name);
  });
  if (ascii) {
    state.ascii_sorter.Sort(
        files.size(), [&](size_t i) -> std::string_view { return files[i].Name; },
        state.positions);
  } else {
    state.keys.Build(state.order, files.size(), [&](size_t i) -> std::string_view {
      return files[i].Name;
    });
    SortPositionsByKey(state, files.size());
  }
}

constexpr size_t kKeptFileCapacity = 4096;

// Moves the files found into a list of their own, sorted and of the exact
// size: the growing list stays with the thread for its next folder, so a
// large folder is not copied again at every doubling and no capacity is left
// unused in the tree.
std::vector<CFileEntry> SortedFiles(ReaderState& state) {
  std::vector<CFileEntry>& found = state.files;
  std::vector<CFileEntry> sorted;
  if (found.empty()) return sorted;
  SortByName(found, state);
  sorted.reserve(found.size());
  for (const uint32_t i : state.positions) sorted.push_back(std::move(found[i]));
  found.clear();
  // The buffers of a rare large folder would stay beside the tree to the end
  // of the scan: those are handed back.
  if (found.capacity() > kKeptFileCapacity) {
    std::vector<CFileEntry>().swap(found);
    std::vector<uint32_t>().swap(state.positions);
    state.ascii_sorter = AsciiNameSorter();
  }
  return sorted;
}

// A sub-folder as its parent's read finds it.
struct FoundChild {
  std::string Name;
  int64_t Modified = 0;
};

// What reading one folder yields, handed over under the lock.
struct FolderResult {
  std::vector<FoundChild> Children;  // in natural order of Name + "/"
  std::vector<uint32_t> FoundRanks;  // each child's place in the file system's order
  std::vector<bool> CloseToNext;
  bool ChildrenMerge = false;
  std::vector<CFileEntry> Files;
  uint64_t OwnSize = 0;
  uint64_t OwnFiles = 0;
  bool Unreadable = false;
};

// Orders the found sub-folders like their relative paths: by name followed by
// "/". Notes which neighbours are equal at the first level, whose subtrees
// the order of whole paths interleaves.
void OrderChildren(FolderResult& result, ReaderState& state) {
  std::vector<FoundChild>& children = result.Children;
  const size_t count = children.size();
  result.FoundRanks.resize(count);
  result.CloseToNext.assign(count, false);
  if (count < 2) {
    if (count == 1) result.FoundRanks[0] = 0;
    return;
  }
  state.keys.Build(
      state.order, count, [&](size_t i) -> std::string_view { return children[i].Name; }, "/");
  SortPositionsByKey(state, count);
  std::vector<FoundChild> sorted;
  sorted.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    const uint32_t i = state.positions[k];
    result.FoundRanks[k] = i;
    sorted.push_back(std::move(children[i]));
    if (k + 1 < count) {
      const uint32_t next = state.positions[k + 1];
      if (state.keys.FirstLevelClose(i, next)) {
        const std::string_view a = state.keys[i];
        const std::string_view b = state.keys[next];
        // Equal first levels group neighbours; one beginning the other can
        // reach beyond them, so the whole folder is ordered by paths.
        const auto first = [](std::string_view key) { return key.substr(0, key.find('\x01')); };
        if (first(a) == first(b)) {
          result.CloseToNext[k] = true;
        } else {
          result.ChildrenMerge = true;
        }
      }
    }
  }
  children.swap(sorted);
}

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
  TreeWalker(const CProject& project, FileSystem& fs, const std::atomic<bool>& cancel,
             RunCounters& counters, size_t max_open)
      : filter_(project), fs_(fs), cancel_(cancel), counters_(counters), max_open_(max_open) {
    source_ = project.SOURCE_FOLDER;
    has_output_ = filter_.HasOutput() && fs_.IdentityOf(project.OUTPUT_FOLDER, output_);
    std::string root_path = source_;
    if (root_path.empty() || root_path.back() != '/') root_path.push_back('/');
    AppendLower(root_lower_, root_path);
    excludes_everything_ = filter_.HasExcludes() && !filter_.PassesExcludes(root_lower_);
    CFolderNode root;
    root.Name = "/";
    nodes_.push_back(std::move(root));
    links_.emplace_back();
    pending_.push_back(0);
  }

  TreeWalker(const TreeWalker&) = delete;
  TreeWalker& operator=(const TreeWalker&) = delete;

  ~TreeWalker() {
    for (FolderLinks& links : links_) {
      if (links.Handle != kNoFolder) fs_.CloseFolder(links.Handle);
    }
  }

  void Run(unsigned threads, const NaturalOrder& order) {
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i) {
      try {
        helpers.emplace_back([this, &order] { Work(order); });
      } catch (...) {
        break;  // fewer threads, same result
      }
    }
    Work(order);
    for (std::thread& helper : helpers) helper.join();
    if (error_) std::rethrow_exception(error_);
  }

  std::deque<CFolderNode>& Nodes() { return nodes_; }
  std::deque<FolderLinks>& Links() { return links_; }
  bool SourceUnreadable() const { return links_[0].Unreadable; }

 private:
  struct Task {
    uint32_t Index = 0;
    FolderHandle Parent = kNoFolder;
    std::string Name;
    std::string LowerTail;  // the end of the parent's lower-case path, for excludes
  };

  void Work(const NaturalOrder& prototype) {
    try {
      ReaderState state(prototype);
      Task task;
      while (TakeFolder(task)) {
        FolderHandle handle = kNoFolder;
        FolderResult result;
        try {
          handle = task.Index == 0 ? fs_.OpenFolder(source_)
                                   : fs_.OpenSubfolder(task.Parent, task.Name);
          ReadFolder(handle, task, result, state);
        } catch (...) {
          if (handle != kNoFolder) fs_.CloseFolder(handle);
          Release(task);
          throw;
        }
        FinishFolder(task, handle, result);
      }
    } catch (...) {
      const std::lock_guard lock(mutex_);
      if (!error_) error_ = std::current_exception();
      failed_ = true;
      ready_.notify_all();
    }
  }

  bool TakeFolder(Task& task) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !pending_.empty() || active_ == 0 || failed_; });
    if (pending_.empty() || failed_ || cancel_.load(std::memory_order_relaxed)) {
      ready_.notify_all();
      return false;
    }
    task.Index = pending_.back();  // depth first keeps the pending list short
    pending_.pop_back();
    ++active_;
    task.Name = nodes_[task.Index].Name;
    task.Parent = kNoFolder;
    if (task.Index != 0) {
      const uint32_t parent = links_[task.Index].Parent;
      task.Parent = OpenedHandle(parent);
      ++links_[parent].Users;
    }
    task.LowerTail.clear();
    if (filter_.HasExcludes()) LowerTail(task.Index, task.LowerTail);
    return true;
  }

  // The descriptor of a folder whose children are being opened, opened again
  // from the nearest open ancestor when it was closed. Under the lock.
  FolderHandle OpenedHandle(uint32_t index) {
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
        Keep(*it, handle);
        own_handle = false;
      }
    }
    if (own_handle && handle != kNoFolder) fs_.CloseFolder(handle);
    return links_[index].Handle;
  }

  // Records an open folder's descriptor, closing the oldest unused ones when
  // too many are open. Under the lock.
  void Keep(uint32_t index, FolderHandle handle) {
    links_[index].Handle = handle;
    opened_.push_back(index);
    ++open_count_;
    for (size_t k = 0; open_count_ > max_open_ && k < opened_.size();) {
      const uint32_t oldest = opened_[k];
      FolderLinks& links = links_[oldest];
      if (links.Handle == kNoFolder) {
        opened_.erase(opened_.begin() + static_cast<std::ptrdiff_t>(k));
        continue;
      }
      if (links.Users > 0 || oldest == index) {
        ++k;
        continue;
      }
      fs_.CloseFolder(links.Handle);
      links.Handle = kNoFolder;
      --open_count_;
      opened_.erase(opened_.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (opened_.size() > 4 * max_open_ + 64) {  // drop the entries of closed folders
      std::erase_if(opened_, [this](uint32_t i) { return links_[i].Handle == kNoFolder; });
    }
  }

  void CloseHandle(uint32_t index) {
    FolderLinks& links = links_[index];
    if (links.Handle == kNoFolder) return;
    fs_.CloseFolder(links.Handle);
    links.Handle = kNoFolder;
    --open_count_;
  }

  // One child of the parent has been opened (or failed to). Under the lock.
  void ChildOpened(uint32_t parent) {
    FolderLinks& links = links_[parent];
    --links.Users;
    if (links.Unopened > 0) --links.Unopened;
    if (links.Unopened == 0 && links.Users == 0) CloseHandle(parent);
  }

  void Release(const Task& task) {
    const std::lock_guard lock(mutex_);
    if (task.Index != 0) ChildOpened(links_[task.Index].Parent);
    --active_;
    ready_.notify_all();
  }

  // The last ExcludeReach() bytes of the folder's lower-case path. Under the lock.
  void LowerTail(uint32_t index, std::string& tail) {
    const size_t reach = filter_.ExcludeReach();
    std::vector<uint32_t> chain;
    size_t gathered = 0;
    uint32_t at = index;
    while (at != 0 && gathered < reach) {
      chain.push_back(at);
      gathered += nodes_[at].Name.size() + 1;
      at = links_[at].Parent;
    }
    if (gathered < reach) tail = root_lower_;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      AppendLower(tail, nodes_[*it].Name);
      tail.push_back('/');
    }
    if (tail.size() > reach) tail.erase(0, tail.size() - reach);
  }

  void ReadFolder(FolderHandle handle, const Task& task, FolderResult& result,
                  ReaderState& state);

  void FinishFolder(const Task& task, FolderHandle handle, FolderResult& result) {
    const std::lock_guard lock(mutex_);
    const uint32_t index = task.Index;
    if (index != 0) ChildOpened(links_[index].Parent);
    CFolderNode& folder = nodes_[index];
    folder.Files = std::move(result.Files);
    folder.OwnSize = result.OwnSize;
    folder.OwnFiles = result.OwnFiles;
    folder.Scanned = true;
    // Every other folder's time came with its parent's entry.
    if (index == 0 && handle != kNoFolder) folder.Modified = fs_.ModifiedOf(handle);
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
    }
    // Taken from the back: the first child is read next, as `find` would.
    for (uint32_t k = links.ChildCount; k-- > 0;) pending_.push_back(links.FirstChild + k);
    if (links.ChildCount > 0 && handle != kNoFolder) {
      links_[index].Unopened = links_[index].ChildCount;
      Keep(index, handle);
    } else if (handle != kNoFolder) {
      fs_.CloseFolder(handle);
    }
    --active_;
    ready_.notify_all();
  }

  const ScanFilter filter_;
  FileSystem& fs_;
  const std::atomic<bool>& cancel_;
  RunCounters& counters_;
  const size_t max_open_;
  std::string source_;
  std::string root_lower_;  // the source's path in lower case, with "/"
  bool excludes_everything_ = false;
  bool has_output_ = false;
  FolderIdentity output_;

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<CFolderNode> nodes_;  // index 0 is the root
  std::deque<FolderLinks> links_;  // beside nodes_
  std::vector<uint32_t> pending_;  // found, not yet taken
  std::vector<uint32_t> opened_;   // folders with a kept descriptor, oldest first
  size_t open_count_ = 0;
  unsigned active_ = 0;            // folders being read
  bool failed_ = false;
  std::exception_ptr error_;
};

void TreeWalker::ReadFolder(FolderHandle handle, const Task& task, FolderResult& result,
                            ReaderState& state) {
  if (handle == kNoFolder) {
    result.Unreadable = true;
    return;
  }
  CounterBatch counts(counters_);
  state.files.clear();
  std::string& lower = state.lower;  // the end of the entry's path, in lower case
  lower = task.LowerTail;
  const size_t prefix_length = lower.size();
  FolderIdentity identity;
  bool in_output = false;
  bool identity_known = false;
  const bool lists_tested = filter_.HasExcludes() || filter_.HasIncludes();
  const bool read = fs_.ReadFolder(handle, identity, [&](const FolderEntry& entry) {
    if (cancel_.load(std::memory_order_relaxed)) return false;
    if (!identity_known) {
      identity_known = true;
      in_output = has_output_ && identity == output_;
    }
    if (entry.Name.empty() || entry.Name == "." || entry.Name == "..") return true;
    if (!filter_.ListsHiddenAndSystem() && (entry.Hidden || entry.Kind == EntryKind::kOther)) {
      return true;
    }
    const bool is_folder = entry.Kind == EntryKind::kFolder;
    if (is_folder && !filter_.ListsSubfolders()) return true;
    // Without a list or the output folder to test, no lower-case path is needed.
    const bool tested = in_output || lists_tested;
    if (tested) {
      lower.resize(prefix_length);
      AppendLower(lower, entry.Name);
    }
    if (in_output && filter_.IsOwnOutputName(std::string_view(lower).substr(prefix_length))) {
      return true;
    }
    if (is_folder) {
      if (tested) lower.push_back('/');
      const bool listed = !excludes_everything_ && filter_.PassesExcludes(lower);
      counts.FolderFound(listed);
      if (listed) result.Children.push_back(FoundChild{std::string(entry.Name), entry.Modified});
      return true;
    }
    const bool listed = !excludes_everything_ && filter_.PassesExcludes(lower) &&
                        filter_.PassesIncludes(std::string_view(lower).substr(prefix_length));
    counts.FileFound(listed);
    if (listed) {
      state.files.push_back(CFileEntry{std::string(entry.Name), entry.Modified, entry.Size});
      result.OwnSize += entry.Size;
      ++result.OwnFiles;
    }
    return true;
  });
  result.Unreadable = !read;
  result.Files = SortedFiles(state);
  OrderChildren(result, state);
}

// Stage two: the ids and the order of the sequential scan. That scan always
// enumerates the first unscanned folder of a list kept in natural order of
// relative paths, equal keys in order of insertion, and hands out ids as it
// discovers folders. A child's path extends its parent's, so the scan's order
// is the list's final order.
//
// Siblings whose names differ at the first level (letters and numbers, not
// accents or case) order their whole subtrees: everything below the smaller
// one comes first. That order is a walk depth first, children in the order
// of their names. Only below siblings equal at the first level ("Photos" and
// "photos") do whole paths decide, and there the scan's own rule is followed
// with keys of the paths below their parent.
class ScanOrder {
 public:
  ScanOrder(const std::deque<CFolderNode>& nodes, const std::deque<FolderLinks>& links)
      : nodes_(nodes), links_(links), ids_(nodes.size(), 0) {}

  void Build() {
    order_.reserve(nodes_.size());
    ids_[0] = next_id_++;
    std::vector<Pending> stack = {Pending{0, 1, kNoParent}};
    while (!stack.empty()) {
      const Pending next = stack.back();
      stack.pop_back();
      if (next.Count > 1) {
        OrderGroup(next.Base, next.First, next.Count);
        continue;
      }
      Visit(next.First);
      PushChildren(next.First, stack);
    }
  }

  std::vector<uint64_t>& Ids() { return ids_; }
  std::vector<uint32_t>& Order() { return order_; }

 private:
  // One folder and its subtree, or a run of siblings whose subtrees are
  // ordered together.
  struct Pending {
    uint32_t First;
    uint32_t Count;
    uint32_t Base;  // their parent
  };

  void Visit(uint32_t folder) {
    order_.push_back(folder);
    const FolderLinks& links = links_[folder];
    for (uint32_t k = 0; k < links.ChildCount; ++k) {
      const uint32_t child = links.FirstChild + k;
      ids_[child] = next_id_ + links_[child].FoundRank;
    }
    next_id_ += links.ChildCount;
  }

  // In reverse, so that the first is taken next.
  void PushChildren(uint32_t folder, std::vector<Pending>& stack) {
    const FolderLinks& links = links_[folder];
    if (links.ChildCount == 0) return;
    if (links.ChildrenMerge) {
      stack.push_back(Pending{links.FirstChild, links.ChildCount, folder});
      return;
    }
    const size_t bottom = stack.size();
    for (uint32_t k = 0; k < links.ChildCount; ++k) {
      const uint32_t child = links.FirstChild + k;
      if (k > 0 && links_[child - 1].CloseToNext) {
        ++stack.back().Count;
      } else {
        stack.push_back(Pending{child, 1, folder});
      }
    }
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(bottom), stack.end());
  }

  // The scan's own rule below `base` for the subtrees of the given siblings:
  // the smallest (path below base, id) first, its children found then.
  void OrderGroup(uint32_t base, uint32_t first, uint32_t count) {
    NaturalOrder& order = Collator();
    std::vector<std::string> keys;
    std::string path;
    const auto key_of = [&](uint32_t folder) {
      std::vector<uint32_t> chain;
      for (uint32_t at = folder; at != base; at = links_[at].Parent) chain.push_back(at);
      path.clear();
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += nodes_[*it].Name;
        path += '/';
      }
      return order.SortKey(path);
    };
    struct Item {
      std::string Key;
      uint64_t Id;
      uint32_t Folder;
    };
    const auto after = [](const Item& a, const Item& b) {
      const int c = a.Key.compare(b.Key);
      return c != 0 ? c > 0 : a.Id > b.Id;
    };
    std::priority_queue<Item, std::vector<Item>, decltype(after)> unscanned(after);
    for (uint32_t k = 0; k < count; ++k) {
      unscanned.push(Item{key_of(first + k), ids_[first + k], first + k});
    }
    while (!unscanned.empty()) {
      const uint32_t folder = unscanned.top().Folder;
      unscanned.pop();
      Visit(folder);
      const FolderLinks& links = links_[folder];
      for (uint32_t k = 0; k < links.ChildCount; ++k) {
        const uint32_t child = links.FirstChild + k;
        unscanned.push(Item{key_of(child), ids_[child], child});
      }
    }
  }

  NaturalOrder& Collator() {
    if (!collator_) collator_ = std::make_unique<NaturalOrder>();
    return *collator_;
  }

  const std::deque<CFolderNode>& nodes_;
  const std::deque<FolderLinks>& links_;
  std::vector<uint64_t> ids_;
  std::vector<uint32_t> order_;
  uint64_t next_id_ = 1;
  std::unique_ptr<NaturalOrder> collator_;
};

// Moves the nodes into list order, in place, and fills ids and totals; the
// walk's links are released first.
FolderTree BuildTree(std::deque<CFolderNode>& nodes, std::deque<FolderLinks>& links,
                     ScanOrder& order, bool with_totals) {
  const size_t count = nodes.size();
  std::vector<uint64_t>& ids = order.Ids();
  for (size_t i = 0; i < count; ++i) {
    CFolderNode& node = nodes[i];
    node.Id = ids[i];
    node.ParentId = links[i].Parent == kNoParent ? 0 : ids[links[i].Parent];
    node.TotalSize = node.OwnSize;
    node.TotalFiles = node.OwnFiles;
  }
  FolderTree tree;
  if (with_totals) {
    // A child's id is always larger than its parent's: adding folders into
    // their parents in descending id order completes every subtree first.
    std::vector<uint32_t> by_id(count);
    for (size_t i = 0; i < count; ++i) by_id[ids[i] - 1] = static_cast<uint32_t>(i);
    for (size_t k = count; k-- > 1;) {
      const uint32_t i = by_id[k];
      nodes[links[i].Parent].TotalSize += nodes[i].TotalSize;
      nodes[links[i].Parent].TotalFiles += nodes[i].TotalFiles;
    }
  }
  std::vector<uint32_t>& list = order.Order();
  for (const uint32_t i : list) {
    if (i != 0 && links[i].Unreadable) tree.UnreadableFolders.push_back(ids[i]);
  }
  links.clear();
  links.shrink_to_fit();
  std::vector<uint64_t>().swap(ids);

  ArrangeInPlace(nodes, list);
  std::vector<uint32_t>().swap(list);
  tree.Folders = std::move(nodes);
  return tree;
}

unsigned ThreadCount(unsigned requested) {
  if (requested != 0) return requested;
  return ProcessorsAllowed(4);
}

// Leaves most of the descriptor limit to the rest of the process.
size_t OpenFolderLimit(size_t requested) {
  if (requested != 0) return requested;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 256;
  return std::clamp<size_t>(limit.rlim_cur / 4, 16, 1024);
}

}  // namespace

FolderTree ScanTree(const CProject& project, FileSystem& fs, const std::atomic<bool>& cancel,
                    RunCounters& counters, ScanOptions options) {
  NaturalOrder order;
  TreeWalker walker(project, fs, cancel, counters, OpenFolderLimit(options.MaxOpenFolders));
  walker.Run(ThreadCount(options.Threads), order);
  const bool source_unreadable = walker.SourceUnreadable();
  ScanOrder scan_order(walker.Nodes(), walker.Links());
  scan_order.Build();
  FolderTree tree = BuildTree(walker.Nodes(), walker.Links(), scan_order, !cancel.load());
  tree.SourceUnreadable = source_unreadable;
  return tree;
}

}  // namespace tavolin
