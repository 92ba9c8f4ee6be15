/*
 * Builds relative paths by indexing list positions by folder id once, then climbing the parent ids
 * on each request.
 */
#include "listing/tree/tree.h"

#include <algorithm>
#include <limits>

namespace tavolin {
namespace {

constexpr size_t kNone = std::numeric_limits<size_t>::max();

}  // namespace

FolderPaths::FolderPaths(const FolderTree& tree)
    : folders_(tree.Folders), positionById_(tree.Folders.size() + 1, kNone) {
  // Positions go stale if the folder list is reordered afterwards, so build a new object after a
  // sort.
  for (size_t i = 0; i < folders_.size(); ++i) {
    const uint64_t id = folders_[i].Id;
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
  // Still below the root here means the steps ran out in a cycle of parents.
  if (id != kRootId) return {};
  std::string path = "/";
  // The chain runs from the folder upwards, so it is read backwards; for the root it is empty,
  // leaving "/".
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    path += folders_[*it].Name;
    path += '/';
  }
  return path;
}

}  // namespace tavolin
