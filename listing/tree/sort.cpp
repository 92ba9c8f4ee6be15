#include "listing/tree/sort.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <exception>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

#include "listing/tree/natural_order.h"

namespace tavolin {
namespace {

enum class Order { kKeep, kNameDescending, kDateAscending, kDateDescending, kSizeAscending,
                   kSizeDescending };

Order OrderOf(std::string_view code) {
  if (code == "ND") return Order::kNameDescending;
  if (code == "DA") return Order::kDateAscending;
  if (code == "DD") return Order::kDateDescending;
  if (code == "SA") return Order::kSizeAscending;
  if (code == "SD") return Order::kSizeDescending;
  return Order::kKeep;
}

struct FileFields {
  static std::string_view Name(const CFileEntry& file) { return file.Name; }
  static int64_t Date(const CFileEntry& file) { return file.Modified; }
  static uint64_t Size(const CFileEntry& file) { return file.Size; }
};

// -1, 0 or 1 for the date or size part of an order, direction included.
template <typename Fields, typename Record>
int CompareKeys(const Record& a, const Record& b, Order order);

// Siblings compare like their relative paths, which share everything up to
// their names: by the name followed by "/". Only the order among siblings
// is ever read; the list is rebuilt parents first, each folder followed by
// its subtree.
struct FolderFields {
  static int64_t Date(const CFolderNode& folder) { return folder.Modified; }
  static uint64_t Size(const CFolderNode& folder) { return folder.TotalSize; }
};

void SortSiblings(const std::deque<CFolderNode>& folders, std::vector<size_t>& siblings,
                  Order order, NaturalOrder& natural, SortKeyTable& keys) {
  keys.Build(
      natural, siblings.size(),
      [&](size_t k) -> std::string_view { return folders[siblings[k]].Name; }, "/");
  std::vector<uint32_t> slots(siblings.size());
  std::iota(slots.begin(), slots.end(), 0u);
  std::stable_sort(slots.begin(), slots.end(), [&](uint32_t a, uint32_t b) {
    if (order == Order::kNameDescending) return keys[a].compare(keys[b]) > 0;
    const int c = CompareKeys<FolderFields>(folders[siblings[a]], folders[siblings[b]], order);
    return c != 0 ? c < 0 : keys[a].compare(keys[b]) < 0;
  });
  std::vector<size_t> sorted(siblings.size());
  for (size_t k = 0; k < slots.size(); ++k) sorted[k] = siblings[slots[k]];
  siblings.swap(sorted);
}

template <typename Fields, typename Record>
int CompareKeys(const Record& a, const Record& b, Order order) {
  const auto three_way = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (order) {
    case Order::kDateAscending: return three_way(Fields::Date(a), Fields::Date(b));
    case Order::kDateDescending: return three_way(Fields::Date(b), Fields::Date(a));
    case Order::kSizeAscending: return three_way(Fields::Size(a), Fields::Size(b));
    case Order::kSizeDescending: return three_way(Fields::Size(b), Fields::Size(a));
    default: return 0;
  }
}

// Sorts positions[begin, end) by ascending name, equal names keeping their
// order; descending when `descending`.
template <typename Fields, typename Record>
void SortRunByName(const std::vector<Record>& records, std::vector<uint32_t>& positions,
                   size_t begin, size_t end, bool descending, NaturalOrder& natural) {
  SortKeyTable keys;
  keys.Build(natural, end - begin, [&](size_t k) -> std::string_view {
    return Fields::Name(records[positions[begin + k]]);
  });
  std::vector<uint32_t> slots(end - begin);
  std::iota(slots.begin(), slots.end(), 0u);
  std::stable_sort(slots.begin(), slots.end(), [&](uint32_t a, uint32_t b) {
    const int c = keys[a].compare(keys[b]);
    return descending ? c > 0 : c < 0;
  });
  std::vector<uint32_t> run(end - begin);
  for (size_t k = 0; k < slots.size(); ++k) run[k] = positions[begin + slots[k]];
  std::copy(run.begin(), run.end(), positions.begin() + static_cast<std::ptrdiff_t>(begin));
}

// Whether positions[begin, end) are already in ascending name order, which
// is how the scan leaves every list; one comparison per neighbour is much
// cheaper than a sort key per record. `group_starts`, when given, receives
// where each run of equal names begins.
template <typename Fields, typename Record>
bool InAscendingNameOrder(const std::vector<Record>& records, const std::vector<uint32_t>& positions,
                          size_t begin, size_t end, NaturalOrder& natural,
                          std::vector<size_t>* group_starts) {
  if (group_starts != nullptr && begin < end) group_starts->push_back(begin);
  for (size_t k = begin + 1; k < end; ++k) {
    const int c = natural.Compare(Fields::Name(records[positions[k - 1]]),
                                  Fields::Name(records[positions[k]]));
    if (c > 0) return false;
    if (c < 0 && group_starts != nullptr) group_starts->push_back(k);
  }
  return true;
}

// Name descending, equal names keeping their order: from a list in ascending
// order that is the runs of equal names in reverse order.
template <typename Fields, typename Record>
void SortByNameDescending(const std::vector<Record>& records, std::vector<uint32_t>& positions,
                          NaturalOrder& natural) {
  std::vector<size_t> starts;
  if (!InAscendingNameOrder<Fields>(records, positions, 0, positions.size(), natural, &starts)) {
    SortRunByName<Fields>(records, positions, 0, positions.size(), true, natural);
    return;
  }
  std::vector<uint32_t> reversed;
  reversed.reserve(positions.size());
  size_t end = positions.size();
  for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
    reversed.insert(reversed.end(), positions.begin() + static_cast<std::ptrdiff_t>(*start),
                    positions.begin() + static_cast<std::ptrdiff_t>(end));
    end = *start;
  }
  positions.swap(reversed);
}

// The order of an exchange pass that swaps on the date or size and, for equal
// ones, on the ascending name: a stable sort by the key, then each run of
// equal keys stably by name.
template <typename Fields, typename Record>
void SortPositions(const std::vector<Record>& records, std::vector<uint32_t>& positions,
                   Order order, NaturalOrder& natural) {
  if (order == Order::kNameDescending) {
    SortByNameDescending<Fields>(records, positions, natural);
    return;
  }
  std::stable_sort(positions.begin(), positions.end(), [&](uint32_t a, uint32_t b) {
    return CompareKeys<Fields>(records[a], records[b], order) < 0;
  });
  for (size_t begin = 0; begin < positions.size();) {
    size_t end = begin + 1;
    while (end < positions.size() &&
           CompareKeys<Fields>(records[positions[begin]], records[positions[end]], order) == 0) {
      ++end;
    }
    if (end - begin > 1 &&
        !InAscendingNameOrder<Fields>(records, positions, begin, end, natural, nullptr)) {
      SortRunByName<Fields>(records, positions, begin, end, false, natural);
    }
    begin = end;
  }
}

template <typename Fields, typename Record>
void SortRecords(std::vector<Record>& records, Order order, NaturalOrder& natural) {
  if (order == Order::kKeep || records.size() < 2) return;
  std::vector<uint32_t> positions(records.size());
  std::iota(positions.begin(), positions.end(), 0u);
  SortPositions<Fields>(records, positions, order, natural);
  std::vector<Record> sorted;
  sorted.reserve(records.size());
  for (const uint32_t i : positions) sorted.push_back(std::move(records[i]));
  records.swap(sorted);
}

}  // namespace

void SortFolders(FolderTree& tree, std::string_view code) {
  const Order order = OrderOf(code);
  std::deque<CFolderNode>& folders = tree.Folders;
  if (order == Order::kKeep || folders.size() < 2) return;
  const size_t count = folders.size();
  constexpr size_t kNone = SIZE_MAX;
  std::vector<size_t> position_by_id(count + 1, kNone);
  for (size_t i = 0; i < count; ++i) {
    if (folders[i].Id >= 1 && folders[i].Id <= count) position_by_id[folders[i].Id] = i;
  }
  std::vector<std::vector<size_t>> children(count);
  std::vector<size_t> roots;
  for (size_t i = 0; i < count; ++i) {
    const uint64_t parent = folders[i].ParentId;
    const size_t at = parent >= 1 && parent <= count ? position_by_id[parent] : kNone;
    if (at == kNone || at == i) {
      roots.push_back(i);
    } else {
      children[at].push_back(i);
    }
  }
  NaturalOrder natural;
  SortKeyTable keys;
  for (std::vector<size_t>& siblings : children) {
    if (siblings.size() > 1) SortSiblings(folders, siblings, order, natural, keys);
  }
  // Parents first, each followed by its subtree; what a malformed parent
  // chain leaves unreached keeps its place at the end.
  std::vector<uint32_t> list;
  list.reserve(count);
  std::vector<bool> placed(count, false);
  std::vector<size_t> stack;
  for (const size_t root : roots) {
    stack.push_back(root);
    while (!stack.empty()) {
      const size_t at = stack.back();
      stack.pop_back();
      if (placed[at]) continue;
      placed[at] = true;
      list.push_back(static_cast<uint32_t>(at));
      stack.insert(stack.end(), children[at].rbegin(), children[at].rend());
    }
  }
  for (size_t i = 0; i < count; ++i) {
    if (!placed[i]) list.push_back(static_cast<uint32_t>(i));
  }
  ArrangeInPlace(folders, list);
}

void SortFiles(FolderTree& tree, std::string_view code) {
  const Order order = OrderOf(code);
  if (order == Order::kKeep) return;
  // Each folder's list is sorted on its own: large trees are split into two
  // halves of about as many files, the second sorted on a helper thread.
  std::deque<CFolderNode>& folders = tree.Folders;
  uint64_t total = 0;
  for (const CFolderNode& folder : folders) total += folder.Files.size();
  size_t split = folders.size();
  if (total >= 20000 && std::thread::hardware_concurrency() > 1) {
    uint64_t count = 0;
    for (split = 0; split < folders.size() && count < total / 2; ++split) {
      count += folders[split].Files.size();
    }
  }
  const auto sort_range = [&folders, order](size_t begin, size_t end) {
    NaturalOrder natural;
    for (size_t i = begin; i < end; ++i) SortRecords<FileFields>(folders[i].Files, order, natural);
  };
  std::exception_ptr helper_error;
  std::thread helper;
  if (split < folders.size()) {
    try {
      helper = std::thread([&, split] {
        try {
          sort_range(split, folders.size());
        } catch (...) {
          helper_error = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      split = folders.size();  // no thread to be had: all on this one
    }
  }
  try {
    sort_range(0, split);
  } catch (...) {
    if (helper.joinable()) helper.join();
    throw;
  }
  if (helper.joinable()) helper.join();
  if (helper_error) std::rethrow_exception(helper_error);
}

void SortFileList(std::vector<CFileEntry>& files, std::string_view code) {
  const Order order = OrderOf(code);
  if (order == Order::kKeep || files.size() < 2) return;
  NaturalOrder natural;
  SortRecords<FileFields>(files, order, natural);
}

bool FolderOrderByFigures(std::string_view code) {
  const Order order = OrderOf(code);
  return order != Order::kKeep && order != Order::kNameDescending;
}

}  // namespace tavolin
