/*
 * Writes a folder tree as HTML pages: on one page or, when TABLE_MODE is 2 or 3, on a page per
 * folder. The constructor settles the columns and indexes the tree, turning the ids that link
 * folders into positions in the folder list, which the other methods work with. The public writers
 * open the main page and start from the root; WriteFolderSection walks depth first, keeping
 * relPath_ in step, or hands a fixed order to several threads. WriteSection writes one folder's
 * heading, table and summary, and in the page-per-folder modes also finishes its page.
 */
#include "listing/page/page_writer.h"

#include <algorithm>

#include "listing/look/filter_sort_script.h"
#include "base/html_escape.h"
#include "listing/look/modern_look.h"
#include "listing/page/page_markup.h"
#include "listing/tree/tree.h"
#include "project/look_values.h"
#include "project/project.h"

namespace tavolin {
namespace {


// The width is compared as text: "0px" counts as a shown column.
bool ColumnHidden(const std::string& width) { return width.empty() || width == "0"; }

// Each accepted order names every column once, so the constructor takes at most four cells. Any
// other code, the empty one included, gives "SFDC". The view returned is of a literal and not of
// `code`.
std::string_view ColumnOrder(const std::string& code) {
  constexpr std::array<std::string_view, 6> kKnown{"FSDC", "FDSC", "DFSC", "CFSD", "CSFD", "CDFS"};
  for (const std::string_view known : kKnown) {
    if (code == known) return known;
  }
  return "SFDC";
}

}  // namespace

PageWriter::PageWriter(const CProject& project, const RunEnvironment& environment,
                       const FolderTree& tree, std::atomic<bool>& cancel, RunReporter& reporter,
                       unsigned threads)
    : project_(project),
      environment_(environment),
      folders_(tree.Folders),
      cancel_(cancel),
      reporter_(reporter),
      links_(project),
      head_(project, reporter),
      output_(cancel, reporter),
      threads_(std::max(threads, 1u)),
      outputFolders_(std::make_shared<OutputFolders>(project.OUTPUT_FOLDER)) {
  // Has to come before the first head, which may already write the style sheet file.
  head_.SetOutputFolder(outputFolders_->Main(), outputFolders_->MainError());
  modern_ = ModernLookOn(project);
  filterSort_ = FilterSortOn(project);
  sizeShown_ = !ColumnHidden(project.TABLE_WSIZE);
  dateShown_ = !ColumnHidden(project.TABLE_WDATE);
  const bool customShown = !ColumnHidden(project.TABLE_WCUSTOM);
  // The file column is taken whatever its width. With "DFSC", a size width of "0" and the date and
  // custom widths set, the cells taken are kD, kF and kC, in that order.
  for (const char letter : ColumnOrder(project.TABLE_COLORDER)) {
    switch (letter) {
      case 'F': order_[cellCount_++] = kF; break;
      case 'S': if (sizeShown_) order_[cellCount_++] = kS; break;
      case 'D': if (dateShown_) order_[cellCount_++] = kD; break;
      default: if (customShown) order_[cellCount_++] = kC; break;
    }
  }
  BuildIndex();
}

PageWriter::~PageWriter() = default;

// Ids are 1..N by the scan's contract; an id outside that range, or repeated,
// is simply not found, as a folder missing from the list would be.
void PageWriter::BuildIndex() {
  const size_t count = folders_.size();
  auto index = std::make_shared<ListIndex>();
  std::vector<size_t>& positionById = index->positionById;
  // One slot more than there are folders, because ids start at 1. Slot 0 stays kNone, and of a
  // repeated id the first position in the list is kept.
  positionById.assign(count + 1, kNone);
  for (size_t i = 0; i < count; ++i) {
    const uint64_t id = folders_[i].Id;
    if (id >= 1 && id <= count && positionById[id] == kNone) positionById[id] = i;
  }
  index_ = index;  // PositionOf reads it from here on
  std::vector<size_t>& parent = index->parent;
  std::vector<size_t>& childBegin = index->childBegin;
  parent.assign(count, kNone);
  // The children of all folders share one array: those of position p run from childBegin[p] up to,
  // but not including, childBegin[p + 1]. For a root at 0 with children at 1 and 2, counting gives
  // {0, 2, 0, 0}, the running sum {0, 2, 2, 2}, and the children array is {1, 2}.
  childBegin.assign(count + 1, 0);
  for (size_t i = 0; i < count; ++i) {
    const size_t p = PositionOf(folders_[i].ParentId);
    // The root and a folder that names itself as its parent stay without one. Two folders naming
    // each other are still linked here, so a climb up the parents needs a bound of its own.
    if (p == kNone || p == i || folders_[i].Id == kRootId) continue;
    parent[i] = p;
    ++childBegin[p + 1];
  }
  for (size_t i = 0; i < count; ++i) childBegin[i + 1] += childBegin[i];
  index->children.assign(childBegin[count], 0);
  // Holds the next free slot of each parent; filling in list order keeps siblings in that order.
  std::vector<size_t> next(childBegin.begin(), childBegin.end() - 1);
  for (size_t i = 0; i < count; ++i) {
    if (parent[i] != kNone) index->children[next[parent[i]]++] = i;
  }
  std::vector<size_t>& depth = index->depth;
  // A folder that the root does not lead to, in a ring or below an unlisted parent, keeps kNone.
  depth.assign(count, kNone);
  std::vector<size_t> pending;
  const size_t root = PositionOf(kRootId);
  if (root != kNone) {
    depth[root] = 0;
    pending.push_back(root);
  }
  while (!pending.empty()) {
    const size_t at = pending.back();
    pending.pop_back();
    for (size_t k = childBegin[at]; k < childBegin[at + 1]; ++k) {
      const size_t child = index->children[k];
      if (depth[child] != kNone) continue;
      depth[child] = depth[at] + 1;
      pending.push_back(child);
    }
  }
  written_.assign(count, false);
  pageInPlace_.assign(count, false);
}

// Takes any id, even an unchecked ParentId, but the result has to be tested for kNone before it is
// used as an index.
size_t PageWriter::PositionOf(uint64_t id) const {
  return id < index_->positionById.size() ? index_->positionById[id] : kNone;
}

bool PageWriter::PagePerFolder() const {
  return project_.TABLE_MODE == 2 || project_.TABLE_MODE == 3;
}

// False means only that the main page could not be opened. Footer and page end are added here even
// after a cancelled or empty walk, since WriteSection adds them only in modes 2 and 3.
bool PageWriter::WriteSinglePage() {
  if (!OpenMainPage()) return false;
  output_.WriteText(Head(project_.TEXT_MAINTITLE, ""));
  output_.WriteText(BodyStart());
  WriteFolderSection(kRootId);
  WriteFooter();
  WritePageEnd();
  MainPageClosed(output_.ClosePage());
  return true;
}

bool PageWriter::WriteFolderPages() {
  if (!OpenMainPage()) return false;
  output_.WriteText(Head(project_.TEXT_MAINTITLE, ""));
  output_.WriteText(BodyStart());
  WriteFolderSection(kRootId);
  // The root's section closes the main page; without a listed file the page
  // stays as it is, without footer and end.
  if (output_.IsOpen()) MainPageClosed(output_.ClosePage());
  return true;
}

// Writes the main page and then only the folders in `ids`, in the order given, without walking the
// tree. A repeated id is turned down by WriteSection.
bool PageWriter::WriteMainAndFolderPages(const std::vector<uint64_t>& ids) {
  if (!OpenMainPage()) return false;
  output_.WriteText(Head(project_.TEXT_MAINTITLE, ""));
  output_.WriteText(BodyStart());
  const size_t root = PositionOf(kRootId);
  if (root != kNone) {
    MoveTo(root);
    WriteSection(root);
  }
  // The root's section made the bucket folders of mode 3.
  if (output_.IsOpen()) MainPageClosed(output_.ClosePage());
  for (const uint64_t id : ids) {
    const size_t position = PositionOf(id);
    // After a cancel the remaining ids are passed over, and the result is still true.
    if (position == kNone || position == root || Cancelled()) continue;
    MoveTo(position);
    WriteSection(position);
  }
  return true;
}

// Depth first with an explicit stack: trees hundreds of thousands of levels
// deep must not exhaust the call stack. The path of the folder being written
// grows and shrinks with the walk, so no folder's path is built twice.
bool PageWriter::WriteFolderSection(uint64_t id) {
  const size_t start = PositionOf(id);
  // Mode 1 is left out because it has a single table under the root; WriteSection shares out its
  // rows instead.
  if (threads_ > 1 && (project_.TABLE_MODE == 0 || PagePerFolder())) {
    const std::vector<size_t> order = DepthFirstOrder(start, true);
    if (order.empty() || Cancelled()) return false;
    if (PagePerFolder()) {
      WritePagesInParallel(order);
    } else {
      WriteSectionsInParallel(order);
    }
    return true;
  }
  // An unknown id needs no test of its own: SetPath takes kNone, and WriteSection then refuses it.
  SetPath(start);
  if (!WriteSection(start)) return false;
  const int mode = project_.TABLE_MODE;
  if (mode != 0 && !PagePerFolder()) return true;
  std::vector<std::pair<size_t, size_t>> pending;  // position, length of its parent's path
  const auto pushListedChildren = [this, &pending](size_t position) {
    // Pushed last to first, so that the first child is popped first. The length is stored because
    // relPath_ will have moved on by the time a later sibling is popped: with A and B under the
    // root and C in A, the path goes "/A/", "/A/C/", and is then cut back to length 1 for "/B/".
    for (size_t k = index_->childBegin[position + 1]; k > index_->childBegin[position]; --k) {
      const size_t child = index_->children[k - 1];
      if (ListedInParent(folders_[child])) pending.emplace_back(child, relPath_.size());
    }
  };
  pushListedChildren(start);
  while (!pending.empty() && !Cancelled()) {
    const auto [position, parentLength] = pending.back();
    pending.pop_back();
    EnterChild(position, parentLength);
    // A refused section also leaves out everything below that folder.
    if (WriteSection(position)) pushListedChildren(position);
  }
  return true;
}

// The rows WriteSubfolderRows and WriteFileRows write for a folder.
size_t PageWriter::SectionRows(size_t position) const {
  // Has to agree with what the row writers put out, as the count is used before any row exists. A
  // folder two levels down with 3 files, both links on and no listed child gives 5.
  const CFolderNode& folder = folders_[position];
  size_t rows = folder.Files.size();
  if (folder.Id != kRootId) {
    if (folder.ParentId != kRootId && project_.LINK_TOP == "Y") ++rows;
    if (project_.LINK_UP == "Y") ++rows;
  }
  for (size_t k = index_->childBegin[position]; k < index_->childBegin[position + 1]; ++k) {
    if (ListedInParent(folders_[index_->children[k]])) ++rows;
  }
  return rows;
}

// The rows of the table of all files.
size_t PageWriter::AllFileRows() const {
  size_t rows = 0;
  for (const size_t position : DepthFirstOrder(PositionOf(kRootId), false)) {
    rows += folders_[position].Files.size();
  }
  return rows;
}

// The path of the folder at `position`, from the names up its parent chain.
void PageWriter::SetPath(size_t position) {
  relPath_ = "/";
  if (position == kNone) return;
  std::vector<size_t> chain;
  // The size test ends the climb when parents form a ring. Names are gathered from the bottom up
  // and then added in reverse, so "2023" in "Photos" gives "/Photos/2023/".
  for (size_t at = position; at != kNone && folders_[at].Id != kRootId && chain.size() <= folders_.size();
       at = index_->parent[at]) {
    chain.push_back(at);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    relPath_ += folders_[*it].Name;
    relPath_ += '/';
  }
}

// Works only while relPath_ still begins with the parent's path, as just its length is passed.
void PageWriter::EnterChild(size_t position, size_t parentLength) {
  relPath_.resize(parentLength);
  relPath_ += folders_[position].Name;
  relPath_ += '/';
}

// True only when the section was written. The order of the tests matters: kNone has to be ruled
// out before `position` is used as an index.
bool PageWriter::WriteSection(size_t position) {
  if (Cancelled() || position == kNone || written_[position]) return false;
  const CFolderNode& folder = folders_[position];
  if (folder.TotalFiles == 0) return false;
  written_[position] = true;  // a malformed parent chain cannot loop
  const bool root = folder.Id == kRootId;
  const int mode = project_.TABLE_MODE;
  // The root goes into the main page, which the caller has already opened.
  if (PagePerFolder() && !root && !OpenFolderPage(folder)) return false;
  if (mode == 3 && root) CreateBucketFolders();

  WriteHeading(folder);
  output_.WriteText("<table>\n");
  if (project_.TABLE_HEADER != "N") {
    output_.WriteText("<thead>\n");
    output_.WriteText(MakeRow(HtmlEscape(project_.TEXT_COLFILE), HtmlEscape(project_.TEXT_COLSIZE),
                              HtmlEscape(project_.TEXT_COLDATE), HtmlEscape(project_.TEXT_COLDESC),
                              true, false));
    output_.WriteText("</thead>\n");
  }
  if (modern_) {
    // Counted ahead because the opening of the row group is made from the number of rows to come.
    // In mode 1 the root's table holds the files of the whole tree, so its own rows would be too
    // few.
    rowsLeft_ = mode == 1 ? AllFileRows() : SectionRows(position);
    output_.WriteText(GroupOpening(rowsLeft_));
    rowsInGroup_ = 0;
  }
  if (mode == 0 || PagePerFolder()) {
    WriteSubfolderRows(folder);
    WriteFileRows(folder);
  } else if (mode == 1 && threads_ > 1) {
    WriteAllFileRowsInParallel();
  } else if (mode == 1) {
    WriteAllFileRows(kRootId);
  }
  // Without the modern look no tbody tag is written here; HTML parsers supply the element, so the
  // style sheet's table>tbody>tr rule still matches.
  if (modern_) output_.WriteText("</tbody>\n");
  output_.WriteText("</table>\n");
  WriteSummary(folder);
  // In the other modes the page goes on after this section, and the caller adds the footer and the
  // end.
  if (PagePerFolder()) {
    WriteFooter();
    WritePageEnd();
    ClosePageOf(position);
  }
  return true;
}

}  // namespace tavolin
