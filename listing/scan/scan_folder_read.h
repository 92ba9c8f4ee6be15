// Reading one folder of the scan: the state a scanning thread keeps from
// folder to folder, what one folder's read yields, and the order its files and
// sub-folders are put in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/tree/folder_identity.h"
#include "listing/tree/natural_order.h"
#include "listing/tree/tree.h"
#include "listing/run_context.h"

namespace tavolin::scan {

void AppendLower(std::string& out, std::string_view text);

// Progress counted locally and handed to the shared atomics in batches, so
// two scanning threads do not fight over one cache line for every entry.
class CounterBatch {
 public:
  explicit CounterBatch(RunCounters& shared) : shared_(shared) {}
  CounterBatch(const CounterBatch&) = delete;
  CounterBatch& operator=(const CounterBatch&) = delete;
  ~CounterBatch() { Flush(); }

  void FolderFound(bool listed) { Count(foldersFound_, foldersListed_, listed); }
  void FileFound(bool listed) { Count(filesFound_, filesListed_, listed); }

  void Flush() {
    shared_.FoldersFound.fetch_add(std::exchange(foldersFound_, 0), std::memory_order_relaxed);
    shared_.FoldersListed.fetch_add(std::exchange(foldersListed_, 0), std::memory_order_relaxed);
    shared_.FilesFound.fetch_add(std::exchange(filesFound_, 0), std::memory_order_relaxed);
    shared_.FilesListed.fetch_add(std::exchange(filesListed_, 0), std::memory_order_relaxed);
  }

 private:
  void Count(uint64_t& found, uint64_t& listed, bool is_listed) {
    ++found;
    listed += is_listed ? 1 : 0;
    if (found % 128 == 0) Flush();
  }

  RunCounters& shared_;
  uint64_t foldersFound_ = 0;
  uint64_t foldersListed_ = 0;
  uint64_t filesFound_ = 0;
  uint64_t filesListed_ = 0;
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
  FolderIdentity Identity;
};

// Moves the files found into a list of their own, sorted by name.
std::vector<CFileEntry> SortedFiles(ReaderState& state);

// Orders the found sub-folders like their relative paths.
void OrderChildren(FolderResult& result, ReaderState& state);

}  // namespace tavolin::scan
