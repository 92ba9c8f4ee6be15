#include "listing/scan/scan_folder_read.h"

#include <algorithm>
#include <numeric>

#include "base/text.h"

namespace tavolin::scan {
namespace {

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
        files.size(), [&](size_t i) -> std::string_view { return files[i].Name; }, state.positions);
  } else {
    state.keys.Build(state.order, files.size(),
                     [&](size_t i) -> std::string_view { return files[i].Name; });
    SortPositionsByKey(state, files.size());
  }
}

constexpr size_t kKeptFileCapacity = 4096;

}  // namespace

void AppendLower(std::string& out, std::string_view text) {
  const size_t start = out.size();
  out.resize(start + text.size());
  for (size_t i = 0; i < text.size(); ++i) out[start + i] = AsciiLowerChar(text[i]);
}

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

}  // namespace tavolin::scan
