// A scanned tree's folders by id, and each folder's children, by position in
// the folder list: what the writers that walk the tree depth first in list
// order (the JSON listing, the search index) look folders up by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "listing/tree/tree.h"

namespace tavolin {

class TreeIndex {
 public:
  static constexpr size_t kNone = std::numeric_limits<size_t>::max();

  // The tree's ids are 1..N, the root's 1; a folder naming itself or an
  // unknown parent is nobody's child.
  explicit TreeIndex(const std::deque<CFolderNode>& folders)
      : positionById_(folders.size() + 1, kNone), children_(folders.size()) {
    for (size_t i = 0; i < folders.size(); ++i) {
      const uint64_t id = folders[i].Id;
      if (id >= 1 && id <= folders.size() && positionById_[id] == kNone) positionById_[id] = i;
    }
    for (size_t i = 0; i < folders.size(); ++i) {
      const size_t parent = PositionOf(folders[i].ParentId);
      if (parent != kNone && parent != i && folders[i].Id != 1) children_[parent].push_back(i);
    }
  }
  size_t PositionOf(uint64_t id) const {
    return id < positionById_.size() ? positionById_[id] : kNone;
  }
  const std::vector<size_t>& ChildrenOf(size_t position) const { return children_[position]; }

 private:
  std::vector<size_t> positionById_;
  std::vector<std::vector<size_t>> children_;
};

}  // namespace tavolin
