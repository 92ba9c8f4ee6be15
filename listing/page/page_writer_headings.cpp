// A folder's heading and summary lines, and the folder path they show, with
// the modern look's links to the folders above.

#include "listing/format.h"
#include "base/html_escape.h"
#include "listing/look/modern_look.h"
#include "listing/page/page_markup.h"
#include "listing/page/page_writer.h"
#include "listing/tree/tree.h"
#include "project/project.h"

namespace tavolin {
namespace {


}  // namespace

void PageWriter::WriteHeading(const CFolderNode& folder) {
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
  if (modern_ && FollowBreadcrumb(PositionOf(folder.Id))) {
    output_.WriteText(crumbs_);
    headingPart_.clear();
    AppendNameText(headingPart_, folder.Name, LetterCaseOf(project_.LINK_FILENAMES), true);
    output_.WriteText(headingPart_);
  } else if (modern_) {
    std::string_view path = relPath_;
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

// The folder's path with a link to the top and to every folder above it.
std::string PageWriter::FolderPathText(const CFolderNode& folder, std::string_view path) const {
  std::vector<const CFolderNode*> chain{&folder};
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
  const auto linked = [this](size_t at) {
    const size_t depth = index_->depth[at];
    return depth <= crumbStack_.size() && crumbStack_[depth - 1].first == at;
  };
  std::vector<size_t>& chain = chainBuffer_;
  chain.clear();
  size_t at = index_->parent[position];
  for (; index_->depth[at] > 0 && !linked(at); at = index_->parent[at]) chain.push_back(at);
  crumbStack_.resize(index_->depth[at]);
  crumbs_.resize(crumbStack_.empty() ? rootCrumbLength_ : crumbStack_.back().second);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) AppendCrumb(*it);
  return true;
}

void PageWriter::AppendCrumb(size_t position) {
  const CFolderNode& folder = folders_[position];
  crumbs_ += "<a href=\"";
  crumbs_ += links_.FolderHref(folder.Id);
  crumbs_ += "\">";
  AppendNameText(crumbs_, folder.Name, LetterCaseOf(project_.LINK_FILENAMES), true);
  crumbs_ += "</a> / ";
  crumbStack_.emplace_back(position, crumbs_.size());
}

}  // namespace tavolin
