// The scan's second stage: the ids and list order of the sequential scan,
// and the finished tree.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "listing/tree/natural_order.h"
#include "listing/scan/scan_tree_walker.h"
#include "listing/tree/tree.h"

namespace tavolin::scan {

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

  void Build();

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

  void Visit(uint32_t folder);

  // In reverse, so that the first is taken next.
  void PushChildren(uint32_t folder, std::vector<Pending>& stack);

  // The scan's own rule below `base` for the subtrees of the given siblings:
  // the smallest (path below base, id) first, its children found then.
  void OrderGroup(uint32_t base, uint32_t first, uint32_t count);

  NaturalOrder& Collator();

  const std::deque<CFolderNode>& nodes_;
  const std::deque<FolderLinks>& links_;
  std::vector<uint64_t> ids_;
  std::vector<uint32_t> order_;
  uint64_t nextId_ = 1;
  std::unique_ptr<NaturalOrder> collator_;
};

// Moves the nodes into list order, in place, and fills ids and totals; the
// walk's links are released first.
FolderTree BuildTree(std::deque<CFolderNode>& nodes, std::deque<FolderLinks>& links,
                     ScanOrder& order, bool with_totals,
                     std::deque<FolderIdentity>& identities);

}  // namespace tavolin::scan
