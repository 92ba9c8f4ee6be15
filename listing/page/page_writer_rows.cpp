// Table rows and their cells: navigation, sub-folder and file rows, the
// opt-in forms' row extras, the footer and the dates of the rows.
#include <ctime>

#include "listing/look/filter_sort_script.h"
#include "listing/format.h"
#include "base/html_escape.h"
#include "listing/look/modern_look.h"
#include "listing/page/page_markup.h"
#include "listing/page/page_writer.h"
#include "listing/tree/tree.h"
#include "listing/run_context.h"
#include "project/project.h"

namespace tavolin {
namespace {

using page_markup::kEmptyCell;

// Cell openings by row kind (head, folder, file) and cell (F, S, D, C).
constexpr std::array<std::array<std::string_view, 4>, 3> kCellOpenings{{
    {"<td class=\"col-file\">", "<td class=\"col-size\">", "<td class=\"col-date\">",
     "<td class=\"col-cust\">"},
    {"<td class=\"fold\">", "<td class=\"fols\">", "<td class=\"date\">", "<td class=\"cust\">"},
    {"<td class=\"file\">", "<td class=\"size\">", "<td class=\"date\">", "<td class=\"cust\">"},
}};

}  // namespace

void PageWriter::AppendRow(std::string& out, RowKind kind, const CellTexts& texts,
                           const RowExtras& extras) const {
  // Openings and closing switch on the same condition, so that each cell's closing matches its
  // opening.
  const bool headerCells = kind == RowKind::kHead && modern_;
  const auto& openings =
      headerCells ? kModernHeadOpenings : kCellOpenings[static_cast<size_t>(kind)];
  const std::string_view closing = headerCells ? kModernHeadClosing : "</td>";
  out += "<tr";
  out += extras.rowAttributes;
  out += '>';
  // order_ holds only the visible cells, left to right, and its values index both openings and
  // texts. Callers pass all four texts in the fixed order F, S, D, C, and the text of a hidden
  // column is passed over here.
  for (size_t i = 0; i < cellCount_; ++i) {
    const std::string_view opening = openings[order_[i]];
    if (order_[i] == kF && !extras.nameTitle.empty()) {
      // Drops the last character of the opening, its ">", to slip the title in as a further
      // attribute, then closes the tag by hand. Each opening must therefore end in ">".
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
  // The row at hand is counted before the test, so a group takes kRowsPerGroup rows and the next
  // row closes it. The count restarts at 1 because that row is already the first of the new group.
  if (modern_ && ++rowsInGroup_ > kRowsPerGroup) {
    row_ += "</tbody>\n";
    // GroupOpening gets rowsLeft_ before this row is taken off, so the number still includes the
    // row about to be written.
    row_ += GroupOpening(rowsLeft_);
    rowsInGroup_ = 1;
  }
  if (rowsLeft_ > 0) --rowsLeft_;
  AppendRow(row_, kind, texts, extras);
  output_.WriteText(row_);
}

// The tooltip and sort keys of a folder or file row, in reused buffers; none
// when both switches are off.
PageWriter::RowExtras PageWriter::EntryExtras(std::string_view name, uint64_t size,
                                              int64_t modified) {
  // Both buffers are refilled on each call, so the extras belong to the row written next; get them
  // after the previous row is out.
  RowExtras extras;
  if (modern_) {
    nameTitle_.clear();
    AppendNameText(nameTitle_, name, LetterCaseOf(project_.LINK_FILENAMES), true);
    extras.nameTitle = nameTitle_;
  }
  if (filterSort_) {
    rowAttributes_.clear();
    AppendSortKeys(rowAttributes_, size, modified);
    extras.rowAttributes = rowAttributes_;
  }
  return extras;
}

std::string PageWriter::MakeRow(std::string_view f, std::string_view s, std::string_view d,
                                std::string_view c, bool headRow, bool folderRow) const {
  // headRow wins over folderRow. The row is returned, not written, and does not pass through
  // WriteRow, so it counts neither towards the row group nor against rowsLeft_.
  const RowKind kind = headRow ? RowKind::kHead : folderRow ? RowKind::kFolder : RowKind::kFile;
  std::string out;
  AppendRow(out, kind, CellTexts{f, s, d, c});
  return out;
}

void PageWriter::WriteSubfolderRows(const CFolderNode& folder) {
  if (Cancelled()) return;
  if (folder.Id != kRootId) {
    // A direct child of the root gets no top row, as its up row already leads to the root.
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
    if (!ListedInParent(child)) continue;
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
    if (sizeShown_) sizeText_ = FormatSize(file.Size, project_);
    // The view points into the cached date, which the next DateText call may replace; the row is
    // written before that.
    const std::string_view date = dateShown_ ? std::string_view(DateText(file.Modified)) : "";
    WriteRow(RowKind::kFile, {nameCell_, sizeText_, date, kEmptyCell},
             EntryExtras(file.Name, file.Size, file.Modified));
  }
}

void PageWriter::WriteAllFileRows(uint64_t id) {
  const std::string sectionPath = relPath_;
  std::vector<std::pair<size_t, size_t>> pending;  // position, length of its parent's path
  const size_t start = PositionOf(id);
  SetPath(start);
  // kNone as parent length marks the start folder, whose path SetPath has already built, so
  // EnterChild is not called for it.
  if (start != kNone) pending.emplace_back(start, kNone);
  std::vector<bool> visited(folders_.size(), false);
  while (!pending.empty() && !Cancelled()) {
    const auto [position, parentLength] = pending.back();
    pending.pop_back();
    if (visited[position]) continue;
    visited[position] = true;
    if (parentLength != kNone) EnterChild(position, parentLength);
    WriteFileRows(folders_[position]);
    // Pushed from last to first, because the stack hands them back reversed: children 4, 5, 6 are
    // pushed as 6, 5, 4 and visited as 4, 5, 6.
    for (size_t k = index_->childBegin[position + 1]; k > index_->childBegin[position]; --k) {
      pending.emplace_back(index_->children[k - 1], relPath_.size());
    }
  }
  relPath_ = sectionPath;
}

// With the modern look the listing's main landmark ends here, and the footer
// is the page's contentinfo.
void PageWriter::WriteFooter() {
  // Stands before the date switch, since the main landmark has to be closed even on pages without
  // a footer.
  if (modern_) output_.WriteText(kModernMainEnd);
  if (project_.MISC_CREATEDATE != "Y") return;
  const std::string date = FormatDate(static_cast<int64_t>(std::time(nullptr)), project_);
  const bool german = environment_.LanguageId == 1;
  if (modern_) output_.WriteText("<footer>");
  output_.WriteText("<p>&nbsp;</p>");
  output_.WriteText(std::string(german ? "<p>Erstellt mit" : "<p>Created with") + " <a href=\"" +
                    HtmlEscape(environment_.ProductUrl) + "\" target=\"_blank\">Vornat Tavolin</a> 3.4 " +
                    (german ? "am " : "on "));
  if (environment_.KeepDateOfUnchangedPages) {
    output_.WriteReplaceable(date);
  } else {
    output_.WriteText(date);
  }
  output_.WriteText("</p>\n");
  if (modern_) output_.WriteText("</footer>\n");
}

const std::string& PageWriter::DateText(int64_t time) {
  // A cache of one entry: neighbouring files with equal times are formatted once. dateCached_
  // tells an empty cache apart, since any value of cachedTime_ could be a real time.
  if (!dateCached_ || cachedTime_ != time) {
    cachedDate_ = FormatDate(time, project_);
    cachedTime_ = time;
    dateCached_ = true;
  }
  return cachedDate_;
}

}  // namespace tavolin
