#include "listing/scan.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <numeric>
#include <queue>
#include <thread>
#include <utility>
#include <vector>

#include "app/text.h"
#include "listing/file_system.h"
#include "listing/natural_order.h"
#include "listing/scan_filter.h"
#include "listing/work.h"
#include "project/project.h"

namespace tavolin {
namespace {

constexpr uint32_t kNoParent = UINT32_MAX;

// A folder as the enumeration finds it, before ids and the final order exist.
struct FoundFolder {
  uint32_t Parent = kNoParent;
  bool Scanned = false;
  std::string Name;
  std::string FullPath;
  std::string RelPath;
  int64_t Modified = 0;
  std::vector<uint32_t> Children;  // in the order the file system returned them
  std::vector<CFileEntry> Files;   // in natural order of Name
  uint64_t OwnSize = 0;
  uint64_t OwnFiles = 0;
};

void AppendLower(std::string& out, std::string_view text) {
  for (const char c : text) out.push_back(AsciiLowerChar(c));
}

std::string WithSeparator(std::string path) {
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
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

// Sorts a folder's files by name, equal names in the order found, comparing
// precomputed keys that share one buffer.
std::vector<CFileEntry> SortedByName(std::vector<CFileEntry> files, NaturalOrder& order) {
  if (files.size() < 2) return files;
  SortKeyTable keys;
  keys.Reserve(files.size());
  for (const CFileEntry& file : files) keys.Add(order, file.Name);
  std::vector<uint32_t> positions(files.size());
  std::iota(positions.begin(), positions.end(), 0u);
  std::sort(positions.begin(), positions.end(), [&](uint32_t a, uint32_t b) {
    const int c = keys[a].compare(keys[b]);
    return c != 0 ? c < 0 : a < b;
  });
  std::vector<CFileEntry> sorted;
  sorted.reserve(files.size());
  for (const uint32_t i : positions) sorted.push_back(std::move(files[i]));
  return sorted;
}

// Stage one: enumerates and filters the whole tree. Filters depend on the
// entry alone, so folders may be read in any order and by several threads;
// only the parent-child links and each folder's entry order are recorded.
class TreeWalker {
 public:
  TreeWalker(const CProject& project, FileSystem& fs, const std::atomic<bool>& cancel,
             RunCounters& counters)
      : filter_(project), fs_(fs), cancel_(cancel), counters_(counters) {
    FoundFolder root;
    root.Name = "/";
    root.FullPath = project.SOURCE_FOLDER;
    root.RelPath = "/";
    folders_.push_back(std::move(root));
    pending_.push_back(0);
  }

  std::deque<FoundFolder> Run(unsigned threads, const NaturalOrder& order) {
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
    return std::move(folders_);
  }

  // Only the thread that read the root wrote this, before Run joined it.
  bool SourceUnreadable() const { return source_unreadable_; }

 private:
  void Work(const NaturalOrder& prototype) {
    try {
      NaturalOrder order(prototype);
      uint32_t index = 0;
      while (TakeFolder(index)) {
        std::vector<FoundFolder> children;
        ScanFolder(index, children, order);
        FinishFolder(index, children);
      }
    } catch (...) {
      const std::lock_guard lock(mutex_);
      if (!error_) error_ = std::current_exception();
      failed_ = true;
      ready_.notify_all();
    }
  }

  bool TakeFolder(uint32_t& index) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !pending_.empty() || active_ == 0 || failed_; });
    if (pending_.empty() || failed_ || cancel_.load(std::memory_order_relaxed)) {
      ready_.notify_all();
      return false;
    }
    index = pending_.back();  // depth first keeps the pending list short
    pending_.pop_back();
    ++active_;
    return true;
  }

  void FinishFolder(uint32_t index, std::vector<FoundFolder>& children) {
    const std::lock_guard lock(mutex_);
    FoundFolder& folder = folders_[index];
    folder.Children.reserve(children.size());
    for (FoundFolder& child : children) {
      folder.Children.push_back(static_cast<uint32_t>(folders_.size()));
      folders_.push_back(std::move(child));
    }
    // Taken from the back: the first child is read next, as `find` would.
    pending_.insert(pending_.end(), folder.Children.rbegin(), folder.Children.rend());
    --active_;
    ready_.notify_all();
  }

  FoundFolder& FolderAt(uint32_t index) {
    const std::lock_guard lock(mutex_);
    return folders_[index];  // deque elements stay in place while others are added
  }

  void ScanFolder(uint32_t index, std::vector<FoundFolder>& children, NaturalOrder& order);

  const ScanFilter filter_;
  FileSystem& fs_;
  const std::atomic<bool>& cancel_;
  RunCounters& counters_;

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<FoundFolder> folders_;  // index 0 is the root
  std::vector<uint32_t> pending_;    // found, not yet taken
  unsigned active_ = 0;              // folders being read
  bool failed_ = false;
  bool source_unreadable_ = false;
  std::exception_ptr error_;
};

void TreeWalker::ScanFolder(uint32_t index, std::vector<FoundFolder>& children,
                            NaturalOrder& order) {
  FoundFolder& folder = FolderAt(index);
  const std::string prefix = WithSeparator(folder.FullPath);
  std::string lower;  // the entry's full path in lower case
  AppendLower(lower, prefix);
  const size_t prefix_length = lower.size();
  std::vector<CFileEntry> files;
  CounterBatch counts(counters_);

  const bool read = fs_.ReadFolder(folder.FullPath, [&](const FolderEntry& entry) {
    if (cancel_.load(std::memory_order_relaxed)) return false;
    if (entry.Name.empty() || entry.Name == "." || entry.Name == "..") return true;
    if (!filter_.ListsHiddenAndSystem() && (entry.Hidden || entry.Kind == EntryKind::kOther)) {
      return true;
    }
    lower.resize(prefix_length);
    AppendLower(lower, entry.Name);
    if (filter_.IsOwnOutput(lower)) return true;
    if (entry.Kind == EntryKind::kFolder) {
      if (!filter_.ListsSubfolders()) return true;
      lower.push_back('/');
      const bool listed = filter_.PassesExcludes(lower);
      counts.FolderFound(listed);
      if (listed) {
        FoundFolder child;
        child.Parent = index;
        child.Name = entry.Name;
        child.FullPath = prefix + child.Name + "/";
        child.RelPath = folder.RelPath + child.Name + "/";
        child.Modified = entry.Modified;
        children.push_back(std::move(child));
      }
      return true;
    }
    const bool listed = filter_.PassesExcludes(lower) &&
                        filter_.PassesIncludes(std::string_view(lower).substr(prefix_length));
    counts.FileFound(listed);
    if (listed) {
      files.push_back(CFileEntry{std::string(entry.Name), entry.Modified, entry.Size});
      folder.OwnSize += entry.Size;
      ++folder.OwnFiles;
    }
    return true;
  });

  if (index == 0) source_unreadable_ = !read;
  folder.Files = SortedByName(std::move(files), order);
  folder.Files.shrink_to_fit();
  folder.Scanned = true;
}

// Stage two: the ids and the order of the sequential scan. That scan always
// enumerates the first unscanned folder of a list kept in natural order of
// RelPath, equal keys in order of insertion; as ids are handed out in order
// of insertion, it is the smallest (RelPath key, id) among the unscanned
// folders, which a heap yields without walking any list.
struct FolderOrder {
  std::vector<uint64_t> Ids;         // per found folder
  std::vector<uint32_t> ListOrder;   // found folders in final list order
};

FolderOrder OrderFolders(const std::deque<FoundFolder>& folders, NaturalOrder& order) {
  const size_t count = folders.size();
  SortKeyTable keys;
  keys.Reserve(count);
  for (const FoundFolder& folder : folders) keys.Add(order, folder.RelPath);

  FolderOrder result;
  result.Ids.assign(count, 0);
  const auto before = [&](uint32_t a, uint32_t b) {
    const int c = keys[a].compare(keys[b]);
    return c != 0 ? c < 0 : result.Ids[a] < result.Ids[b];
  };
  const auto after = [&](uint32_t a, uint32_t b) { return before(b, a); };
  std::priority_queue<uint32_t, std::vector<uint32_t>, decltype(after)> unscanned(after);
  uint64_t next_id = 1;
  result.Ids[0] = next_id++;
  unscanned.push(0);
  while (!unscanned.empty()) {
    const uint32_t folder = unscanned.top();
    unscanned.pop();
    for (const uint32_t child : folders[folder].Children) {
      result.Ids[child] = next_id++;
      unscanned.push(child);
    }
  }

  result.ListOrder.resize(count);
  std::iota(result.ListOrder.begin(), result.ListOrder.end(), 0u);
  std::sort(result.ListOrder.begin(), result.ListOrder.end(), before);
  return result;
}

FolderTree BuildTree(std::deque<FoundFolder>& found, const FolderOrder& order, bool with_totals) {
  const size_t count = found.size();
  std::vector<uint64_t> total_size(count);
  std::vector<uint64_t> total_files(count);
  for (size_t i = 0; i < count; ++i) {
    total_size[i] = found[i].OwnSize;
    total_files[i] = found[i].OwnFiles;
  }
  if (with_totals) {
    // A child's id is always larger than its parent's: adding folders into
    // their parents in descending id order completes every subtree first.
    std::vector<uint32_t> by_id(count);
    for (size_t i = 0; i < count; ++i) by_id[order.Ids[i] - 1] = static_cast<uint32_t>(i);
    for (size_t k = count; k-- > 1;) {
      const uint32_t i = by_id[k];
      total_size[found[i].Parent] += total_size[i];
      total_files[found[i].Parent] += total_files[i];
    }
  }

  FolderTree tree;
  tree.Folders.reserve(count);
  for (const uint32_t i : order.ListOrder) {
    FoundFolder& folder = found[i];
    CFolderNode node;
    node.Scanned = folder.Scanned;
    node.Name = std::move(folder.Name);
    node.FullPath = std::move(folder.FullPath);
    node.RelPath = std::move(folder.RelPath);
    node.Id = order.Ids[i];
    node.ParentId = folder.Parent == kNoParent ? 0 : order.Ids[folder.Parent];
    node.Modified = folder.Modified;
    node.TotalSize = total_size[i];
    node.TotalFiles = total_files[i];
    node.OwnSize = folder.OwnSize;
    node.OwnFiles = folder.OwnFiles;
    node.Files = std::move(folder.Files);
    tree.Folders.push_back(std::move(node));
  }
  return tree;
}

unsigned ThreadCount(unsigned requested) {
  if (requested != 0) return requested;
  return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

}  // namespace

FolderTree ScanTree(const CProject& project, FileSystem& fs, const std::atomic<bool>& cancel,
                    RunCounters& counters, unsigned threads) {
  NaturalOrder order;
  TreeWalker walker(project, fs, cancel, counters);
  std::deque<FoundFolder> found = walker.Run(ThreadCount(threads), order);
  const FolderOrder folder_order = OrderFolders(found, order);
  FolderTree tree = BuildTree(found, folder_order, !cancel.load());
  tree.SourceUnreadable = walker.SourceUnreadable();
  return tree;
}

}  // namespace tavolin
