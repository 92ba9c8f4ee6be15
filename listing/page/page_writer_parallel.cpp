// The page writer on several threads. One page (modes 0 and 1) is cut into
// pieces of whole sections (of whole folders' rows in mode 1), formatted by
// helper writers and written in order; folder pages (modes 2 and 3) are
// written by the helpers side by side. Each helper has the buffers, links
// and output of a writer of its own, so no formatting state is shared.
#include <algorithm>
#include <thread>

#include "listing/collected_errors.h"
#include "listing/look/modern_look.h"
#include "listing/ordered_pieces.h"
#include "listing/page/page_writer.h"
#include "listing/tree/tree.h"

namespace tavolin {
namespace {

// Bytes per piece of a page, roughly: enough to make handing over cheap, few
// enough that the pieces made ahead of the writing take little memory.
constexpr size_t kBytesPerPiece = size_t{256} << 10;
// A folder whose rows would take more than this is not held as text at all:
// one folder of a million files must not cost its page in memory.
constexpr size_t kStreamedBytes = 4 * kBytesPerPiece;
// A row without its names, and what a section's heading, table head and
// summary add to its path.
constexpr size_t kRowBytes = 128;
constexpr size_t kSectionBytes = 4 * kRowBytes;
// Folder pages claimed at once by a helper: consecutive pages share most of
// their path, which then is not built again.
constexpr size_t kPagesPerClaim = 16;

}  // namespace

PageWriter::PageWriter(const PageWriter& main, RunReporter& reporter, HelperKey)
    : project_(main.project_),
      environment_(main.environment_),
      folders_(main.folders_),
      cancel_(main.cancel_),
      reporter_(reporter),
      links_(main.links_),
      head_(main.head_),
      output_(main.cancel_, reporter),
      order_(main.order_),
      cellCount_(main.cellCount_),
      sizeShown_(main.sizeShown_),
      dateShown_(main.dateShown_),
      modern_(main.modern_),
      filterSort_(main.filterSort_),
      index_(main.index_),
      outputFolders_(main.outputFolders_) {
  written_.assign(folders_.size(), false);
  pageInPlace_.assign(folders_.size(), false);
}

std::vector<size_t> PageWriter::DepthFirstOrder(size_t start, bool sectionsOnly) const {
  std::vector<size_t> order;
  if (start == kNone) return order;
  const ListIndex& index = *index_;
  std::vector<bool> seen(folders_.size(), false);
  std::vector<size_t> pending{start};
  while (!pending.empty()) {
    const size_t position = pending.back();
    pending.pop_back();
    if (seen[position] || (sectionsOnly && folders_[position].TotalFiles == 0)) continue;
    seen[position] = true;
    order.push_back(position);
    for (size_t k = index.childBegin[position + 1]; k > index.childBegin[position]; --k) {
      const size_t child = index.children[k - 1];
      if (!sectionsOnly || ListedInParent(folders_[child])) pending.push_back(child);
    }
  }
  return order;
}

// Up from `position` to the deepest folder of the current path above it: the
// names below that one are all that is added, wherever the previous folder was.
void PageWriter::MoveTo(size_t position) {
  const CFolderNode& folder = folders_[position];
  if (folder.Id == kRootId) {
    relPath_ = "/";
    pathStack_.clear();
    return;
  }
  const auto onPath = [this](size_t at) {
    const size_t depth = index_->depth[at];
    return depth != kNone && depth <= pathStack_.size() && pathStack_[depth - 1].first == at;
  };
  std::vector<size_t>& chain = chainBuffer_;
  chain.clear();
  size_t at = position;
  for (;
       at != kNone && folders_[at].Id != kRootId && !onPath(at) && chain.size() <= folders_.size();
       at = index_->parent[at]) {
    chain.push_back(at);
  }
  const bool below = at != kNone && folders_[at].Id != kRootId && onPath(at);
  pathStack_.resize(below ? index_->depth[at] : 0);
  relPath_.resize(pathStack_.empty() ? 0 : pathStack_.back().second);
  if (pathStack_.empty()) relPath_ = "/";
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    relPath_ += folders_[*it].Name;
    relPath_ += '/';
    pathStack_.emplace_back(*it, relPath_.size());
  }
}

// The path lengths come from a walk like MoveTo's, without the texts.
PageWriter::Pieces PageWriter::CutIntoPieces(const std::vector<size_t>& order,
                                             const PieceCost& cost) const {
  Pieces pieces;
  const auto endPiece = [&pieces](size_t end, bool streamed) {
    pieces.bounds.push_back(end);
    pieces.streamed.push_back(streamed);
  };
  std::vector<std::pair<size_t, size_t>> path;  // position, path length
  size_t bytes = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    const size_t position = order[i];
    const size_t parent = index_->parent[position];
    while (!path.empty() && path.back().first != parent) path.pop_back();
    const size_t parentLength = path.empty() ? 1 : path.back().second;
    const size_t length = parentLength + folders_[position].Name.size() + 1;
    path.emplace_back(position, length);
    const size_t folderBytes = cost(position, length);
    if (folderBytes >= kStreamedBytes) {
      if (pieces.bounds.back() != i) endPiece(i, false);
      endPiece(i + 1, true);
      bytes = 0;
      continue;
    }
    bytes += folderBytes;
    if (bytes >= kBytesPerPiece) {
      endPiece(i + 1, false);
      bytes = 0;
    }
  }
  if (pieces.bounds.back() != order.size()) endPiece(order.size(), false);
  return pieces;
}

std::vector<std::unique_ptr<PageWriter>> PageWriter::MakeHelpers(size_t count,
                                                                 RunReporter& reporter) const {
  std::vector<std::unique_ptr<PageWriter>> helpers;
  for (size_t i = 0; i < count; ++i) {
    helpers.push_back(std::make_unique<PageWriter>(*this, reporter, HelperKey{}));
  }
  return helpers;
}

void PageWriter::TakeOverResults(const std::vector<std::unique_ptr<PageWriter>>& helpers) {
  for (const auto& helper : helpers) {
    for (size_t position = 0; position < pageInPlace_.size(); ++position) {
      if (helper->pageInPlace_[position]) pageInPlace_[position] = true;
    }
    helperPagesUnchanged_ += helper->output_.PagesUnchanged();
    helpersFailed_ = helpersFailed_ || helper->Failed();
  }
}

void PageWriter::WriteInOrder(const Pieces& pieces, const FormatRange& format) {
  const std::vector<size_t>& bounds = pieces.bounds;
  CollectedErrors errors(reporter_.FileErrors());
  const std::vector<std::unique_ptr<PageWriter>> helpers = MakeHelpers(threads_, errors);
  for (const auto& helper : helpers) helper->output_.OpenText();
  size_t next = 0;  // the piece `use` is handed next
  UsePiecesInOrder(
      bounds.size() - 1, helpers.size(), cancel_,
      [&](size_t worker, size_t piece, std::string& out) {
        if (pieces.streamed[piece]) return;
        PageWriter& helper = *helpers[worker];
        format(helper, bounds[piece], bounds[piece + 1]);
        helper.output_.TakeText(out);
      },
      [&](const std::string& text) {
        const size_t piece = next++;
        if (!pieces.streamed[piece]) return output_.WriteConverted(text);
        // This writer's path belongs to the folder whose section holds the
        // pieces; it is back in place for the rest of that section.
        const std::string path = relPath_;
        const auto stack = pathStack_;
        format(*this, bounds[piece], bounds[piece + 1]);
        relPath_ = path;
        pathStack_ = stack;
        return !output_.Failed() && !Cancelled();
      });
  TakeOverResults(helpers);
  errors.ReportTo(reporter_);
}

void PageWriter::WriteSectionsInParallel(const std::vector<size_t>& order) {
  const ListIndex& index = *index_;
  // The heading shows the path, in the modern look with a link per folder.
  const size_t pathCopies = modern_ ? 4 : 1;
  const auto cost = [&](size_t position, size_t pathLength) {
    const size_t rows = folders_[position].Files.size() + index.childBegin[position + 1] -
                        index.childBegin[position];
    return rows * kRowBytes + kSectionBytes + pathCopies * pathLength;
  };
  WriteInOrder(CutIntoPieces(order, cost),
               [&order](PageWriter& helper, size_t begin, size_t end) {
                 for (size_t i = begin; i < end; ++i) {
                   helper.MoveTo(order[i]);
                   helper.WriteSection(order[i]);
                 }
               });
}

// Modern row groups run on across folders: a piece starts with the rows its
// group already holds.
void PageWriter::WriteAllFileRowsInParallel() {
  const std::vector<size_t> order = DepthFirstOrder(PositionOf(kRootId), false);
  std::vector<size_t> rowsBefore(order.size() + 1, 0);
  for (size_t i = 0; i < order.size(); ++i) {
    rowsBefore[i + 1] = rowsBefore[i] + folders_[order[i]].Files.size();
  }
  // Every file's link and text hold its folder's path.
  const auto cost = [&](size_t position, size_t pathLength) {
    return folders_[position].Files.size() * (kRowBytes + 2 * pathLength) + 1;
  };
  WriteInOrder(CutIntoPieces(order, cost),
               [&](PageWriter& helper, size_t begin, size_t end) {
                 const size_t before = rowsBefore[begin];
                 helper.rowsInGroup_ = before == 0 ? 0 : (before - 1) % kRowsPerGroup + 1;
                 helper.rowsLeft_ = rowsBefore.back() - before;
                 for (size_t i = begin; i < end; ++i) {
                   helper.MoveTo(order[i]);
                   helper.WriteFileRows(folders_[order[i]]);
                 }
               });
}

// The first page (the main page when the listing starts at the top) is
// written here first: it makes the bucket folders and the style sheet file
// the other pages need.
void PageWriter::WritePagesInParallel(const std::vector<size_t>& order) {
  MoveTo(order.front());
  if (!WriteSection(order.front()) || order.size() == 1 || Cancelled()) return;
  CollectedErrors errors(reporter_.FileErrors());
  const std::vector<std::unique_ptr<PageWriter>> helpers = MakeHelpers(threads_, errors);
  std::atomic<size_t> next{1};
  {
    std::vector<std::jthread> threads;
    for (const auto& helper : helpers) {
      threads.emplace_back([&order, &next, &writer = *helper] {
        while (!writer.Cancelled()) {
          const size_t begin = next.fetch_add(kPagesPerClaim, std::memory_order_relaxed);
          if (begin >= order.size()) return;
          const size_t end = std::min(order.size(), begin + kPagesPerClaim);
          for (size_t i = begin; i < end && !writer.Cancelled(); ++i) {
            writer.MoveTo(order[i]);
            writer.WriteSection(order[i]);
          }
        }
      });
    }
  }  // the helpers are joined here
  TakeOverResults(helpers);
  errors.ReportTo(reporter_);
}

}  // namespace tavolin
