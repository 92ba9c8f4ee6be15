/*
 * Turns the folders of a finished walk, stored in whatever order the threads delivered them, into
 * the numbering and list order of one sequential scan. Build goes depth first over the links, and
 * Visit appends a folder to the order and numbers its children at that moment, so ids depend on
 * the visiting order and not on thread timing. OrderGroup takes over where the subtrees of
 * siblings interleave. BuildTree needs Build to have run, and uses up the nodes, links, identities
 * and both result vectors.
 */
#include "listing/scan/scan_order.h"

#include <algorithm>
#include <queue>
#include <string>

namespace tavolin::scan {

// The constructor sizes ids_ from the nodes, so the walk must be complete before the ScanOrder is
// made. Folder 0 must exist and gets id 1.
void ScanOrder::Build() {
  order_.reserve(nodes_.size());
  ids_[0] = nextId_++;
  std::vector<Pending> stack = {Pending{0, 1, kNoParent}};
  while (!stack.empty()) {
    const Pending next = stack.back();
    stack.pop_back();
    if (next.Count > 1) {
      // The group's whole subtrees are finished in there, so nothing of them goes on the stack.
      OrderGroup(next.Base, next.First, next.Count);
      continue;
    }
    Visit(next.First);
    PushChildren(next.First, stack);
  }
}

void ScanOrder::Visit(uint32_t folder) {
  order_.push_back(folder);
  const FolderLinks& links = links_[folder];
  for (uint32_t k = 0; k < links.ChildCount; ++k) {
    const uint32_t child = links.FirstChild + k;
    // Ids follow the file system's order, not the sorted one: with nextId_ at 2, children of ranks
    // 2, 0 and 1 get 4, 2 and 3, and the next children start at 5.
    ids_[child] = nextId_ + links_[child].FoundRank;
  }
  nextId_ += links.ChildCount;
}

void ScanOrder::PushChildren(uint32_t folder, std::vector<Pending>& stack) {
  const FolderLinks& links = links_[folder];
  if (links.ChildCount == 0) return;
  if (links.ChildrenMerge) {
    stack.push_back(Pending{links.FirstChild, links.ChildCount, folder});
    return;
  }
  const size_t bottom = stack.size();
  for (uint32_t k = 0; k < links.ChildCount; ++k) {
    const uint32_t child = links.FirstChild + k;
    // The flag sits on the earlier neighbour: true, false, false over three children gives a run
    // of two and a run of one.
    if (k > 0 && links_[child - 1].CloseToNext) {
      ++stack.back().Count;
    } else {
      stack.push_back(Pending{child, 1, folder});
    }
  }
  std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(bottom), stack.end());
}

void ScanOrder::OrderGroup(uint32_t base, uint32_t first, uint32_t count) {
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
  // A priority queue hands out its largest item, so the comparison is turned round to put the
  // smallest key, then the smallest id, on top.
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
    // Visit comes before the children are queued, because it assigns the ids that break ties
    // between equal keys.
    Visit(folder);
    const FolderLinks& links = links_[folder];
    for (uint32_t k = 0; k < links.ChildCount; ++k) {
      const uint32_t child = links.FirstChild + k;
      unscanned.push(Item{key_of(child), ids_[child], child});
    }
  }
}

NaturalOrder& ScanOrder::Collator() {
  if (!collator_) collator_ = std::make_unique<NaturalOrder>();
  return *collator_;
}

FolderTree BuildTree(std::deque<CFolderNode>& nodes, std::deque<FolderLinks>& links,
                     ScanOrder& order, bool with_totals,
                     std::deque<FolderIdentity>& identities) {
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
    // Ids run from 1 to count without gaps, so each slot is filled once. The root takes slot 0,
    // which the loop below leaves out for want of a parent.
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
  if (identities.size() == count) {
    tree.Identities.resize(count);
    // Identities are placed by id, not by list position, so they are unaffected by the rearranging
    // below.
    for (size_t i = 0; i < count; ++i) tree.Identities[ids[i] - 1] = identities[i];
  }
  identities.clear();
  identities.shrink_to_fit();
  std::vector<uint64_t>().swap(ids);

  ArrangeInPlace(nodes, list);
  std::vector<uint32_t>().swap(list);
  tree.Folders = std::move(nodes);
  return tree;
}

}  // namespace tavolin::scan
