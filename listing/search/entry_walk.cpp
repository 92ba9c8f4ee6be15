/*
 * Lists the rows of one folder in path order for the walk to go through. FrameOf gathers the
 * sub-folders and files and checks with Before whether they already lie in order; if they do not,
 * SortByKeys makes a key for each and sorts by those. Both comparisons must agree, or a list that
 * passes the check would be ordered differently from one that was sorted.
 */
#include "listing/search/entry_walk.h"

#include <algorithm>
#include <compare>
#include <optional>

#include "listing/search/search_order.h"

namespace tavolin {

EntryWalk::Frame EntryWalk::FrameOf(size_t position, std::string path) {
  Frame frame{position, std::move(path), {}, 0};
  const CFolderNode& folder = folders_[position];
  for (const size_t child : order_.ChildrenOf(position)) {
    const CFolderNode& sub = folders_[child];
    // Leaving a child out here drops its own row and everything below it. Without folder rows each
    // child gives a kind 2 item alone.
    if (folderRows_ && !ListedInParent(sub)) continue;
    if (folderRows_) frame.items.push_back({1, child});
    frame.items.push_back({2, child});
  }
  for (size_t i = 0; i < folder.Files.size(); ++i) frame.items.push_back({0, i});
  // Files listed by name often come in this order already, which the names
  // themselves mostly tell without a key.
  if (!std::is_sorted(
          frame.items.begin(), frame.items.end(),
          [this, &folder](const Item& a, const Item& b) { return Before(folder, a, b); })) {
    SortByKeys(folder, frame.items);
  }
  return frame;
}

std::string_view EntryWalk::NameOf(const CFolderNode& folder, const Item& item) const {
  return item.kind == 0 ? std::string_view(folder.Files[item.index].Name)
                        : std::string_view(folders_[item.index].Name);
}

bool EntryWalk::Before(const CFolderNode& folder, const Item& a, const Item& b) {
  const std::string_view nameA = NameOf(folder, a);
  const std::string_view nameB = NameOf(folder, b);
  std::optional<std::strong_ordering> order =
      CompareAsciiSortKeys(nameA, a.kind == 2, nameB, b.kind == 2);
  if (!order) {
    // The names alone did not settle the order, so both full keys are built. AppendSortKey adds to
    // what is there, hence the clearing first.
    keyA_.clear();
    keyB_.clear();
    AppendSortKey(nameA, folded_, keyA_);
    if (a.kind == 2) keyA_ += u'/';
    AppendSortKey(nameB, folded_, keyB_);
    if (b.kind == 2) keyB_ += u'/';
    order = keyA_ <=> keyB_;
  }
  // A folder row "a" comes before the rows below it, whose key ends in "/", because a prefix sorts
  // first.
  return *order != 0 ? *order < 0 : a.kind < b.kind;
}

void EntryWalk::SortByKeys(const CFolderNode& folder, std::vector<Item>& items) {
  struct Keyed {
    uint32_t start;
    uint32_t length;
    Item item;
  };
  std::u16string keys;
  std::vector<Keyed> keyed;
  keyed.reserve(items.size());
  for (const Item& item : items) {
    // Offsets are kept instead of views because `keys` may move as it grows; views are cut once it
    // is complete.
    const size_t start = keys.size();
    AppendSortKey(NameOf(folder, item), folded_, keys);
    if (item.kind == 2) keys += u'/';
    keyed.push_back(
        {static_cast<uint32_t>(start), static_cast<uint32_t>(keys.size() - start), item});
  }
  const std::u16string_view view = keys;
  // Stable, so files with equal keys stay in the order of the folder's table.
  std::stable_sort(keyed.begin(), keyed.end(), [view](const Keyed& a, const Keyed& b) {
    const std::u16string_view keyA = view.substr(a.start, a.length);
    const std::u16string_view keyB = view.substr(b.start, b.length);
    return keyA != keyB ? keyA < keyB : a.item.kind < b.item.kind;
  });
  for (size_t i = 0; i < items.size(); ++i) items[i] = keyed[i].item;
}

}  // namespace tavolin
