// The entries of the search index in the order its results are shown: the
// rows of every folder's table, files and folder rows, in the natural order of
// their paths, so the first results of a query are those with the lowest
// numbers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "listing/tree/tree.h"
#include "listing/tree/tree_index.h"

namespace tavolin {

class EntryWalk {
 public:
  // `folderRows`: folders are rows of their parent's table (every layout but
  // 1), and so entries of their own.
  EntryWalk(const std::deque<CFolderNode>& folders, const TreeIndex& order, bool folderRows)
      : folders_(folders), order_(order), folderRows_(folderRows) {}

  // Calls visitFile(position, path, file) for each file and
  // visitFolderRow(position, path, subfolder) for each folder row, where
  // `position` is the folder the row lies in and `path` its path below the
  // source ("/" for the top, then "a/b/"). Stops when `cancel` is set.
  template <typename VisitFile, typename VisitFolderRow>
  void Walk(const std::atomic<bool>& cancel, VisitFile&& visitFile,
            VisitFolderRow&& visitFolderRow);

 private:
  // A row of a folder's table, or a sub-folder whose rows follow in place.
  struct Item {
    uint8_t kind = 0;  // 0 file, 1 folder row, 2 the rows below a folder
    size_t index = 0;  // in the folder's files, or the sub-folder's position
  };
  struct Frame {
    size_t position;
    std::string path;
    std::vector<Item> items;
    size_t next = 0;
  };

  // The rows of a folder's table and its sub-folders, in natural order of
  // their paths: a sub-folder's rows sort as its name with "/" after it. On
  // equal keys files come before folder rows, in the table's order.
  Frame FrameOf(size_t position, std::string path);
  std::string_view NameOf(const CFolderNode& folder, const Item& item) const;
  bool Before(const CFolderNode& folder, const Item& a, const Item& b);
  // The keys made once each, one after the other in one buffer.
  void SortByKeys(const CFolderNode& folder, std::vector<Item>& items);

  const std::deque<CFolderNode>& folders_;
  const TreeIndex& order_;
  const bool folderRows_;
  std::u16string folded_;  // room for a name being folded
  std::u16string keyA_;
  std::u16string keyB_;
};

template <typename VisitFile, typename VisitFolderRow>
void EntryWalk::Walk(const std::atomic<bool>& cancel, VisitFile&& visitFile,
                     VisitFolderRow&& visitFolderRow) {
  const size_t root = order_.PositionOf(kRootId);
  if (root == TreeIndex::kNone) return;
  std::vector<bool> done(folders_.size(), false);
  done[root] = true;
  std::vector<Frame> stack;
  stack.push_back(FrameOf(root, "/"));
  while (!stack.empty() && !cancel.load(std::memory_order_relaxed)) {
    Frame& frame = stack.back();
    if (frame.next == frame.items.size()) {
      stack.pop_back();
      continue;
    }
    const Item item = frame.items[frame.next++];
    const CFolderNode& folder = folders_[frame.position];
    if (item.kind == 0) {
      visitFile(frame.position, frame.path, folder.Files[item.index]);
    } else if (item.kind == 1) {
      visitFolderRow(frame.position, frame.path, folders_[item.index]);
    } else if (!done[item.index]) {
      done[item.index] = true;
      std::string path = frame.path + folders_[item.index].Name + "/";
      stack.push_back(FrameOf(item.index, std::move(path)));
    }
  }
}

}  // namespace tavolin
