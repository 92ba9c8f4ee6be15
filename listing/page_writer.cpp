/*
 * Writes a folder tree as HTML, either as one page or as a page per folder, and keeps track of
 * which output was finished. The constructor fixes the visible columns and builds an index of
 * parents, children and depths, which the later steps rely on. WriteSinglePage or WriteFolderPages
 * opens the main page and starts a depth-first walk from the root; each section writes heading,
 * table and summary. The walk shares relPath_, the current folder's path, with headings and file
 * links, so it has to be right before a section starts. Written lists the results afterwards.
 */
#include "listing/page_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "base/text.h"
#include "listing/filter_sort_script.h"
#include "listing/format.h"
#include "listing/html_escape.h"
#include "listing/modern_look.h"
#include "listing/tree.h"
#include "listing/work.h"
#include "project/project.h"

namespace tavolin {
namespace {

constexpr std::string_view kBodyStart = "<body>\n<div class=\"kelo\">\n";
constexpr std::string_view kPageEnd = "</div>\n</body>\n</html>\n";
constexpr std::string_view kEmptyCell = "&nbsp;";
constexpr uint64_t kRootId = 1;

// Text as a page holds it, every "\n" as "\r\n".
std::string PageLines(std::string text) {
  ReplaceAll(text, "\n", "\r\n");
  return text;
}

// Cell openings by row kind (head, folder, file) and cell (F, S, D, C).
constexpr std::array<std::array<std::string_view, 4>, 3> kCellOpenings{{
    {"<td class=\"col-file\">", "<td class=\"col-size\">", "<td class=\"col-date\">",
     "<td class=\"col-cust\">"},
    {"<td class=\"fold\">", "<td class=\"fols\">", "<td class=\"date\">", "<td class=\"cust\">"},
    {"<td class=\"file\">", "<td class=\"size\">", "<td class=\"date\">", "<td class=\"cust\">"},
}};

// Only an empty width or exactly "0" hides a column; "0px" counts as shown.
bool ColumnHidden(const std::string& width) { return width.empty() || width == "0"; }

// The result views a string literal, not the caller's code, so it does not depend on how long that
// code lives. An unknown code falls back to size first.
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
      threads_(std::max(threads, 1u)) {
  modern_ = ModernLookOn(project);
  filterSort_ = FilterSortOn(project);
  sizeShown_ = !ColumnHidden(project.TABLE_WSIZE);
  dateShown_ = !ColumnHidden(project.TABLE_WDATE);
  const bool customShown = !ColumnHidden(project.TABLE_WCUSTOM);
  // Packs the visible cells to the front of order_: "FSDC" with only the size hidden gives F, D, C
  // and a cellCount_ of 3. The F cell cannot be hidden.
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
  // One slot more than there are folders, since ids start at 1; slot 0 stays kNone, so a parent id
  // of 0 is not found. Of a repeated id the first folder wins.
  positionById.assign(count + 1, kNone);
  for (size_t i = 0; i < count; ++i) {
    const uint64_t id = folders_[i].Id;
    if (id >= 1 && id <= count && positionById[id] == kNone) positionById[id] = i;
  }
  index_ = index;  // PositionOf reads it from here on
  // index and index_ share one object, so what is filled in through these references is seen
  // through index_ too.
  std::vector<size_t>& parent = index->parent;
  std::vector<size_t>& childBegin = index->childBegin;
  parent.assign(count, kNone);
  childBegin.assign(count + 1, 0);
  for (size_t i = 0; i < count; ++i) {
    const size_t p = PositionOf(folders_[i].ParentId);
    // Left out of every child list: the root, a folder that names itself as parent, and one whose
    // parent is unknown. They keep kNone as parent.
    if (p == kNone || p == i || folders_[i].Id == kRootId) continue;
    parent[i] = p;
    // Counted one slot to the right, so that the running sum below turns the counts into starts.
    // With a root at 0 and two children at 1 and 2, the counts are 0, 2, 0, 0 and the sums 0, 2,
    // 2, 2: the root's children fill slots 0 and 1, and the others have none.
    ++childBegin[p + 1];
  }
  for (size_t i = 0; i < count; ++i) childBegin[i + 1] += childBegin[i];
  index->children.assign(childBegin[count], 0);
  // A copy of the starts that moves on as each parent's slots fill; childBegin itself must stay
  // intact as the range table. Going through the folders in list order keeps siblings in that
  // order.
  std::vector<size_t> next(childBegin.begin(), childBegin.end() - 1);
  for (size_t i = 0; i < count; ++i) {
    if (parent[i] != kNone) index->children[next[parent[i]]++] = i;
  }
  std::vector<size_t>& depth = index->depth;
  // Depth is counted down from the root. A folder the root does not reach, such as one in a ring
  // of parents, keeps kNone, and FollowBreadcrumb turns it away.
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

size_t PageWriter::PositionOf(uint64_t id) const {
  return id < index_->positionById.size() ? index_->positionById[id] : kNone;
}

// The file test keeps a folder whose own files are all zero bytes long in the listing.
bool PageWriter::IsListed(const CFolderNode& folder) const {
  return folder.TotalSize > 0 || !folder.Files.empty();
}

bool PageWriter::PagePerFolder() const {
  return project_.TABLE_MODE == 2 || project_.TABLE_MODE == 3;
}

bool PageWriter::WriteSinglePage() {
  if (!output_.OpenOutput(links_.MainPagePath())) return false;
  output_.WriteText(Head(project_.TEXT_MAINTITLE, ""));
  output_.WriteText(kBodyStart);
  WriteFolderSection(kRootId);
  // WriteSection adds footer and page end only with a page per folder, so they are written here.
  WriteFooter();
  WritePageEnd();
  mainPageInPlace_ = output_.ClosePage();
  return true;
}

bool PageWriter::WriteFolderPages() {
  if (!output_.OpenOutput(links_.MainPagePath())) return false;
  output_.WriteText(Head(project_.TEXT_MAINTITLE, ""));
  output_.WriteText(kBodyStart);
  WriteFolderSection(kRootId);
  // The root's section closes the main page; without a listed file the page
  // stays as it is, without footer and end.
  if (output_.IsOpen()) mainPageInPlace_ = output_.ClosePage();
  return true;
}

// Depth first with an explicit stack: trees hundreds of thousands of levels
// deep must not exhaust the call stack. The path of the folder being written
// grows and shrinks with the walk, so no folder's path is built twice.
bool PageWriter::WriteFolderSection(uint64_t id) {
  const size_t start = PositionOf(id);
  // Only these modes have one section per folder to share out. Mode 1 has a single section and
  // goes on below, where WriteSection spreads its file rows over threads instead.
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
  SetPath(start);
  if (!WriteSection(start)) return false;
  const int mode = project_.TABLE_MODE;
  if (mode != 0 && !PagePerFolder()) return true;
  std::vector<std::pair<size_t, size_t>> pending;  // position, length of its parent's path
  // Relies on relPath_ being the path of the folder at `position`: its length is stored so that
  // EnterChild can cut back to it. Pushing from last to first makes the stack return siblings in
  // list order.
  const auto pushListedChildren = [this, &pending](size_t position) {
    for (size_t k = index_->childBegin[position + 1]; k > index_->childBegin[position]; --k) {
      const size_t child = index_->children[k - 1];
      if (IsListed(folders_[child])) pending.emplace_back(child, relPath_.size());
    }
  };
  pushListedChildren(start);
  while (!pending.empty() && !Cancelled()) {
    const auto [position, parentLength] = pending.back();
    pending.pop_back();
    EnterChild(position, parentLength);
    if (WriteSection(position)) pushListedChildren(position);
  }
  return true;
}

// The path of the folder at `position`, from the names up its parent chain.
void PageWriter::SetPath(size_t position) {
  relPath_ = "/";
  if (position == kNone) return;
  std::vector<size_t> chain;
  // The size test ends the climb when parents form a ring. A folder b inside a gives the chain b,
  // a and, read backwards, the path "/a/b/"; the root stays at "/".
  for (size_t at = position; at != kNone && folders_[at].Id != kRootId && chain.size() <= folders_.size();
       at = index_->parent[at]) {
    chain.push_back(at);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    relPath_ += folders_[*it].Name;
    relPath_ += '/';
  }
}

// Needs the first parentLength characters of relPath_ to be the parent's path still, which holds
// because the walk finishes a subtree before it turns to the next sibling. From "/docs/old/" with
// a parentLength of 6, the sibling new gives "/docs/new/".
void PageWriter::EnterChild(size_t position, size_t parentLength) {
  relPath_.resize(parentLength);
  relPath_ += folders_[position].Name;
  relPath_ += '/';
}

// Returns false when no section was written, which tells the walk not to go on to the children.
bool PageWriter::WriteSection(size_t position) {
  if (Cancelled() || position == kNone || written_[position]) return false;
  const CFolderNode& folder = folders_[position];
  if (folder.TotalFiles == 0) return false;
  written_[position] = true;  // a malformed parent chain cannot loop
  const bool root = folder.Id == kRootId;
  const int mode = project_.TABLE_MODE;
  if (PagePerFolder() && !root && !OpenFolderPage(folder)) return false;
  // Done with the root's section, because the serial walk opens the first folder page only after
  // it.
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
    output_.WriteText("<tbody>\n");
    rowsInGroup_ = 0;
  }
  if (mode == 0 || PagePerFolder()) {
    WriteSubfolderRows(folder);
    WriteFileRows(folder);
  } else if (mode == 1 && threads_ > 1) {
    // Mode 1 has no folder rows: its one table takes the files of the whole tree.
    WriteAllFileRowsInParallel();
  } else if (mode == 1) {
    WriteAllFileRows(kRootId);
  }
  if (modern_) output_.WriteText("</tbody>\n");
  output_.WriteText("</table>\n");
  WriteSummary(folder);
  if (PagePerFolder()) {
    WriteFooter();
    WritePageEnd();
    ClosePageOf(position);
  }
  return true;
}

// The root's page lives under its own path, so it is tracked apart from pageInPlace_. A page that
// did not get into place leaves its mark unset, and Written passes over it.
void PageWriter::ClosePageOf(size_t position) {
  const bool inPlace = output_.ClosePage();
  if (folders_[position].Id == kRootId) {
    mainPageInPlace_ = inPlace;
  } else if (inPlace) {
    pageInPlace_[position] = true;
  }
}

// The head differs from page to page only by the folder's path in the title,
// which is written from the path texts kept from the previous folder.
bool PageWriter::OpenFolderPage(const CFolderNode& folder) {
  if (!output_.OpenOutput(links_.FolderPagePath(folder.Id))) return false;
  // Empty serves as the mark for not prepared yet; once prepared, the text holds at least the
  // space after the folder title.
  if (folderHeadStart_.empty()) PrepareFolderPageHead();
  pathTexts_.Follow(relPath_, LetterCaseOf(project_.LINK_FILENAMES));
  // The two prepared head parts carry CR LF already; WriteText would put a second CR before each
  // LF.
  output_.WriteConverted(folderHeadStart_);
  output_.WriteConverted(pathTexts_.Title());
  output_.WriteConverted(folderHeadEnd_);
  return true;
}

void PageWriter::PrepareFolderPageHead() {
  const bool bucketed = project_.TABLE_MODE == 3;
  // Bucketed pages lie two folders below the main page. The base makes their relative links
  // resolve as if they stood on the main page.
  const std::string base =
      bucketed ? "../../" + HtmlEscape(project_.OUTPUT_TITLE + project_.OUTPUT_EXT) : std::string();
  PageHead::Parts parts = head_.MakePageHeadParts(base);
  if (modern_) AddModernHeadParts(parts.beforeTitle, environment_.LanguageId);
  // The folder title comes last in this part, because the path follows it directly when a page is
  // opened.
  AppendHtmlEscaped(parts.beforeTitle, project_.TEXT_FOLDERTITLE + " ");
  parts.afterTitle += kBodyStart;
  folderHeadStart_ = PageLines(parts.beforeTitle);
  folderHeadEnd_ = PageLines(parts.afterTitle);
}

// Bucket folders for every id up to the largest listed one. Failures to make
// one are left to the page opening, which reports them; a bucket folder that
// exists as a link, or as anything but a folder, is never entered: that stops
// the run's writing like a page that cannot be opened.
void PageWriter::CreateBucketFolders() {
  uint64_t largest = 0;
  for (const CFolderNode& folder : folders_) {
    if (IsListed(folder)) largest = std::max(largest, folder.Id);
  }
  if (largest <= 1) return;
  if (!MakeBucketFolder(links_.BucketRootPath())) return;
  // One bucket covers 1000 ids: a largest id of 2500 gives buckets 0, 1 and 2.
  for (uint64_t bucket = 0; bucket <= largest / 1000; ++bucket) {
    if (!MakeBucketFolder(links_.BucketFolderPath(bucket))) return;
  }
}

// The result of mkdir is ignored, since the folder may exist from before; what counts is what
// lstat then finds at the path, without following a link. The path is recorded whether or not this
// call made the folder.
bool PageWriter::MakeBucketFolder(const std::string& path) {
  ::mkdir(path.c_str(), 0777);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return true;
  if (S_ISDIR(info.st_mode)) {
    bucketFolders_.push_back(path);
    return true;
  }
  bucketFailed_ = true;
  cancel_ = true;
  reporter_.ShowError("_wfopen_s", "Error: Cannot open file for writing ...\n" + path +
                                       "\n(not a folder: a bucket folder is never entered "
                                       "through a link)");
  return false;
}

// Folder pages by id; a folder whose id lies outside the list's range (never
// one of the scan's) is named by its path instead.
WrittenOutput PageWriter::Written() const {
  WrittenOutput written;
  if (mainPageInPlace_) written.files.push_back(links_.MainPagePath());
  if (!head_.StyleSheetPath().empty()) written.files.push_back(head_.StyleSheetPath());
  written.folderPages.assign(folders_.size() + 1, false);
  for (size_t position = 0; position < pageInPlace_.size(); ++position) {
    if (!pageInPlace_[position]) continue;
    const uint64_t id = folders_[position].Id;
    if (id < written.folderPages.size()) {
      written.folderPages[id] = true;
    } else {
      written.files.push_back(links_.FolderPagePath(id));
    }
  }
  written.folders = bucketFolders_;
  return written;
}

void PageWriter::WriteHeading(const CFolderNode& folder) {
  // The id sits between two letters F, so folder 12 gets the anchor F12F.
  const std::string id = std::to_string(folder.Id);
  if (folder.Id == kRootId) {
    std::string heading =
        "<h1 id=\"F" + id + "F\">" + HtmlEscape(project_.TEXT_MAINTITLE) + "</h1>\n";
    if (project_.LINK_HOME == "Y") heading += links_.HomeLink();
    output_.WriteText(heading);
    return;
  }
  const std::string_view level = PagePerFolder() ? "h1" : "h2";
  headingPart_.clear();
  headingPart_ += '<';
  headingPart_ += level;
  headingPart_ += " id=\"F";
  headingPart_ += id;
  headingPart_ += "F\">";
  AppendHtmlEscaped(headingPart_, project_.TEXT_FOLDERTITLE);
  headingPart_ += ' ';
  output_.WriteText(headingPart_);
  // FollowBreadcrumb succeeds for a folder the root reaches and leaves the links to its ancestors
  // in crumbs_; the folder's own name follows unlinked. Otherwise FolderPathText works from the
  // ids and the path.
  if (modern_ && FollowBreadcrumb(PositionOf(folder.Id))) {
    output_.WriteText(crumbs_);
    headingPart_.clear();
    AppendNameText(headingPart_, folder.Name, LetterCaseOf(project_.LINK_FILENAMES));
    output_.WriteText(headingPart_);
  } else if (modern_) {
    std::string_view path = relPath_;
    // Turns "/a/b/" into "a/b". For a lone "/" the first cut leaves nothing and the second does
    // not apply.
    if (path.starts_with('/')) path.remove_prefix(1);
    if (path.ends_with('/')) path.remove_suffix(1);
    output_.WriteText(FolderPathText(folder, path));
  } else {
    pathTexts_.Follow(relPath_, LetterCaseOf(project_.LINK_FILENAMES));
    output_.WriteConverted(pathTexts_.Heading());
  }
  output_.WriteText(PagePerFolder() ? "</h1>\n" : "</h2>\n");
}

// No line feed after the line: the next heading or the footer follows at once.
void PageWriter::WriteSummary(const CFolderNode& folder) {
  if (project_.TABLE_SUMMARY != "Y") return;
  const bool totals = project_.MISC_FOLDERSIZE == "Y";
  const uint64_t size = totals ? folder.TotalSize : folder.OwnSize;
  const uint64_t files = totals ? folder.TotalFiles : folder.OwnFiles;
  // A summary is no heading of its own for a screen reader.
  const std::string_view open = modern_ ? "<p class=\"sum\">" : "<h3>";
  const std::string_view close = modern_ ? "</p>" : "</h3>";
  output_.WriteText(std::string(open) + HtmlEscape(project_.TEXT_TOTAL) + " " +
                    FormatTotalSize(size, project_) + " " + HtmlEscape(project_.TEXT_IN) + " " +
                    FormatThousands(files, project_) + " " + HtmlEscape(project_.TEXT_FILE) +
                    std::string(close));
}

void PageWriter::AppendRow(std::string& out, RowKind kind, const CellTexts& texts,
                           const RowExtras& extras) const {
  const bool headerCells = kind == RowKind::kHead && modern_;
  const auto& openings =
      headerCells ? kModernHeadOpenings : kCellOpenings[static_cast<size_t>(kind)];
  const std::string_view closing = headerCells ? kModernHeadClosing : "</td>";
  out += "<tr";
  out += extras.rowAttributes;
  out += '>';
  for (size_t i = 0; i < cellCount_; ++i) {
    const std::string_view opening = openings[order_[i]];
    if (order_[i] == kF && !extras.nameTitle.empty()) {
      out += opening.substr(0, opening.size() - 1);
      out += " title=\"";
      out += extras.nameTitle;
      out += "\">";
    } else {
      out += opening;
    }
    out += texts[order_[i]];
    out += closing;
  }
  out += "</tr>\n";
}

void PageWriter::WriteRow(RowKind kind, const CellTexts& texts, const RowExtras& extras) {
  row_.clear();
  // Splits long tables into row groups. Counting comes before the test, so with a limit of n the
  // row n + 1 opens the new group and is its first.
  if (modern_ && ++rowsInGroup_ > kRowsPerGroup) {
    row_ += "</tbody>\n<tbody>\n";
    rowsInGroup_ = 1;
  }
  AppendRow(row_, kind, texts, extras);
  output_.WriteText(row_);
}

std::string PageWriter::Head(std::string_view title, std::string_view base) {
  std::string head = head_.MakePageHead(title, base);
  if (modern_) AddModernHeadParts(head, environment_.LanguageId);
  return head;
}

void PageWriter::WritePageEnd() {
  // Comes after the tables, so they are already in the document when the browser reaches the
  // script.
  if (filterSort_) output_.WriteText(FilterSortScript(environment_.LanguageId));
  output_.WriteText(kPageEnd);
}

// The tooltip and sort keys of a folder or file row, in reused buffers; none
// when both switches are off.
PageWriter::RowExtras PageWriter::EntryExtras(std::string_view name, uint64_t size,
                                              int64_t modified) {
  RowExtras extras;
  if (modern_) {
    nameTitle_.clear();
    AppendNameText(nameTitle_, name, LetterCaseOf(project_.LINK_FILENAMES));
    extras.nameTitle = nameTitle_;
  }
  if (filterSort_) {
    rowAttributes_.clear();
    AppendSortKeys(rowAttributes_, size, modified);
    extras.rowAttributes = rowAttributes_;
  }
  return extras;
}

// The folder's path with a link to the top and to every folder above it.
std::string PageWriter::FolderPathText(const CFolderNode& folder, std::string_view path) const {
  std::vector<const CFolderNode*> chain{&folder};
  // At most one step per folder, so a ring of parents ends the climb; without a way up to the root
  // the path is shown in one piece, with no links to its folders.
  for (size_t steps = 0; steps < folders_.size() && chain.back()->ParentId != kRootId; ++steps) {
    const size_t parent = PositionOf(chain.back()->ParentId);
    if (parent == kNone || folders_[parent].Id == kRootId) return links_.NameText(path);
    chain.push_back(&folders_[parent]);
  }
  if (chain.back()->ParentId != kRootId) return links_.NameText(path);
  std::vector<PathStep> steps{{links_.FolderHref(kRootId), HtmlEscape(project_.TEXT_MAINTITLE)}};
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    steps.push_back({links_.FolderHref((*it)->Id), links_.NameText((*it)->Name)});
  }
  return ClickablePath(steps);
}

// Up from the folder's parent to the deepest folder already linked above it;
// only the links below that one are added. The links are those FolderPathText
// makes: on a tree the root reaches, its walk up by ids meets the same
// folders.
bool PageWriter::FollowBreadcrumb(size_t position) {
  if (position == kNone || index_->depth[position] == kNone || index_->depth[position] == 0) {
    return false;
  }
  if (crumbs_.empty()) {
    crumbs_ += "<a href=\"";
    crumbs_ += links_.FolderHref(kRootId);
    crumbs_ += "\">";
    AppendHtmlEscaped(crumbs_, project_.TEXT_MAINTITLE);
    crumbs_ += "</a> / ";
    rootCrumbLength_ = crumbs_.size();
  }
  // A folder of depth d stands at crumbStack_[d - 1], paired with the length of crumbs_ just after
  // its link.
  const auto linked = [this](size_t at) {
    const size_t depth = index_->depth[at];
    return depth <= crumbStack_.size() && crumbStack_[depth - 1].first == at;
  };
  std::vector<size_t>& chain = chainBuffer_;
  chain.clear();
  size_t at = index_->parent[position];
  // Ends at the root at the latest: a folder that has a depth was reached from the root, so its
  // ancestors lead back to depth 0.
  for (; index_->depth[at] > 0 && !linked(at); at = index_->parent[at]) chain.push_back(at);
  // Cuts stack and text back to the shared ancestor. After a folder in a/b, a folder in a/d finds
  // a linked but not d: the stack shrinks to a, crumbs_ to the end of a's link, and only d is
  // added.
  crumbStack_.resize(index_->depth[at]);
  crumbs_.resize(crumbStack_.empty() ? rootCrumbLength_ : crumbStack_.back().second);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) AppendCrumb(*it);
  return true;
}

// Call in order from the top down, one level at a time, or the stack's places no longer match the
// depths. The stored length includes the separator, so cutting back to it leaves the text ready
// for the next link.
void PageWriter::AppendCrumb(size_t position) {
  const CFolderNode& folder = folders_[position];
  crumbs_ += "<a href=\"";
  crumbs_ += links_.FolderHref(folder.Id);
  crumbs_ += "\">";
  AppendNameText(crumbs_, folder.Name, LetterCaseOf(project_.LINK_FILENAMES));
  crumbs_ += "</a> / ";
  crumbStack_.emplace_back(position, crumbs_.size());
}

std::string PageWriter::MakeRow(std::string_view f, std::string_view s, std::string_view d,
                                std::string_view c, bool headRow, bool folderRow) const {
  const RowKind kind = headRow ? RowKind::kHead : folderRow ? RowKind::kFolder : RowKind::kFile;
  std::string out;
  AppendRow(out, kind, CellTexts{f, s, d, c});
  return out;
}

void PageWriter::WriteSubfolderRows(const CFolderNode& folder) {
  if (Cancelled()) return;
  if (folder.Id != kRootId) {
    // In the folders right below the root, up and top would be the same place, so only the up row
    // is offered.
    if (folder.ParentId != kRootId && project_.LINK_TOP == "Y") {
      WriteRow(RowKind::kFolder, {links_.TopLink(), "<span class=\"folsup\">/</span>", kEmptyCell,
                                  kEmptyCell});
    }
    if (project_.LINK_UP == "Y") {
      WriteRow(RowKind::kFolder, {links_.UpLink(folder.ParentId),
                                  "<span class=\"folsup\">..</span>", kEmptyCell, kEmptyCell});
    }
  }
  const size_t position = PositionOf(folder.Id);
  if (position == kNone) return;
  const bool folderSizes = project_.MISC_FOLDERSIZE == "Y";
  for (size_t k = index_->childBegin[position]; k < index_->childBegin[position + 1]; ++k) {
    const CFolderNode& child = folders_[index_->children[k]];
    if (!IsListed(child)) continue;
    const std::string size =
        folderSizes ? FormatSize(child.TotalSize, project_) : std::string("&lt;DIR&gt;");
    const std::string date = dateShown_ ? FormatDate(child.Modified, project_) : std::string();
    WriteRow(RowKind::kFolder, {links_.SubfolderLink(child), size, date, kEmptyCell},
             EntryExtras(child.Name, child.TotalSize, child.Modified));
  }
}

// The hot path: one row per file, built in reused buffers.
void PageWriter::WriteFileRows(const CFolderNode& folder) {
  for (const CFileEntry& file : folder.Files) {
    if (Cancelled()) return;
    nameCell_.clear();
    links_.AppendFileLink(nameCell_, relPath_, file);
    // With the size column hidden sizeText_ is not refreshed, and AppendRow does not read it,
    // because order_ then has no S cell.
    if (sizeShown_) sizeText_ = FormatSize(file.Size, project_);
    const std::string_view date = dateShown_ ? std::string_view(DateText(file.Modified)) : "";
    WriteRow(RowKind::kFile, {nameCell_, sizeText_, date, kEmptyCell},
             EntryExtras(file.Name, file.Size, file.Modified));
  }
}

void PageWriter::WriteAllFileRows(uint64_t id) {
  // The walk below moves relPath_ through the whole tree; the caller's path is put back at the
  // end, since its section goes on with it.
  const std::string sectionPath = relPath_;
  std::vector<std::pair<size_t, size_t>> pending;  // position, length of its parent's path
  const size_t start = PositionOf(id);
  SetPath(start);
  if (start != kNone) pending.emplace_back(start, kNone);
  std::vector<bool> visited(folders_.size(), false);
  while (!pending.empty() && !Cancelled()) {
    const auto [position, parentLength] = pending.back();
    pending.pop_back();
    if (visited[position]) continue;
    visited[position] = true;
    if (parentLength != kNone) EnterChild(position, parentLength);
    WriteFileRows(folders_[position]);
    for (size_t k = index_->childBegin[position + 1]; k > index_->childBegin[position]; --k) {
      pending.emplace_back(index_->children[k - 1], relPath_.size());
    }
  }
  relPath_ = sectionPath;
}

void PageWriter::WriteFooter() {
  if (project_.MISC_CREATEDATE != "Y") return;
  const std::string date = FormatDate(static_cast<int64_t>(std::time(nullptr)), project_);
  const bool german = environment_.LanguageId == 1;
  output_.WriteText("<p>&nbsp;</p>");
  output_.WriteText(std::string(german ? "<p>Erstellt mit" : "<p>Created with") + " <a href=\"" +
                    HtmlEscape(environment_.ProductUrl) + "\" target=\"_blank\">Vornat Tavolin</a> 3.4 " +
                    (german ? "am " : "on ") + date + "</p>\n");
}

// The reference is to the cache, and its text changes with the next call for another time, so use
// it before then.
const std::string& PageWriter::DateText(int64_t time) {
  if (!dateCached_ || cachedTime_ != time) {
    cachedDate_ = FormatDate(time, project_);
    cachedTime_ = time;
    dateCached_ = true;
  }
  return cachedDate_;
}

}  // namespace tavolin
