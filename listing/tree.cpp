/*
 * Rebuilds a folder's relative path by climbing parent ids to the root, and puts a folder list
 * into a given order in place. The climb uses a table from id to list position, filled once in the
 * constructor.
 */
#include "listing/tree.h"

#include <algorithm>
#include <limits>

namespace tavolin {
namespace {

constexpr size_t kNone = std::numeric_limits<size_t>::max();
constexpr uint64_t kRootId = 1;

}  // namespace

FolderPaths::FolderPaths(const FolderTree& tree)
    : folders_(tree.Folders), positionById_(tree.Folders.size() + 1, kNone) {
  for (size_t i = 0; i < folders_.size(); ++i) {
    const uint64_t id = folders_[i].Id;
    // Slot 0 stays kNone, so a parent id of 0 ends the climb with an empty path.
    if (id >= 1 && id < positionById_.size()) positionById_[id] = i;
  }
}

// A malformed parent chain ends after as many steps as there are folders.
std::string FolderPaths::RelPath(uint64_t id) const {
  std::vector<size_t> chain;
  for (size_t steps = 0; id != kRootId && steps < folders_.size(); ++steps) {
    if (id >= positionById_.size() || positionById_[id] == kNone) return {};
    chain.push_back(positionById_[id]);
    id = folders_[chain.back()].ParentId;
  }
  // True when the parents form a loop; the root itself gives "/", never an empty path.
  if (id != kRootId) return {};
  std::string path = "/";
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    path += folders_[*it].Name;
    path += '/';
  }
  return path;
}

// One cycle of the permutation at a time, one record held aside.
void ArrangeFolders(std::deque<CFolderNode>& folders, std::vector<uint32_t> order) {
  constexpr uint32_t kDone = UINT32_MAX;
  // order[i] is the old position of the folder that moves to i: {2, 0, 1} turns A B C into C A B.
  for (uint32_t start = 0; start < order.size(); ++start) {
    if (order[start] == kDone) continue;
    if (order[start] == start) {
      order[start] = kDone;
      continue;
    }
    CFolderNode held = std::move(folders[start]);
    uint32_t at = start;
    while (order[at] != start) {
      const uint32_t from = order[at];
      folders[at] = std::move(folders[from]);
      order[at] = kDone;
      at = from;
    }
    // The cycle's last slot wants the record from start, which was overwritten first.
    folders[at] = std::move(held);
    order[at] = kDone;
  }
}

}  // namespace tavolin
