// Folder pages: opening and closing a folder's page, its head, the bucket
// folders of layout 3, and what the run put in place.
#include <sys/stat.h>

#include <algorithm>

#include "listing/filter_sort_script.h"
#include "listing/html_escape.h"
#include "listing/modern_look.h"
#include "listing/page_markup.h"
#include "listing/page_writer.h"
#include "listing/tree.h"
#include "listing/work.h"
#include "project/project.h"

namespace tavolin {
namespace {

using page_markup::kBodyStart;
using page_markup::kPageEnd;
using page_markup::kRootId;
using page_markup::PageLines;

}  // namespace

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
  if (folderHeadStart_.empty()) PrepareFolderPageHead();
  pathTexts_.Follow(relPath_, LetterCaseOf(project_.LINK_FILENAMES), modern_);
  output_.WriteConverted(folderHeadStart_);
  output_.WriteConverted(pathTexts_.Title());
  output_.WriteConverted(folderHeadEnd_);
  return true;
}

void PageWriter::PrepareFolderPageHead() {
  const bool bucketed = project_.TABLE_MODE == 3;
  const std::string base =
      bucketed ? "../../" + HtmlEscape(project_.OUTPUT_TITLE + project_.OUTPUT_EXT) : std::string();
  PageHead::Parts parts = head_.MakePageHeadParts(base);
  if (modern_) AddModernHeadParts(parts.beforeTitle, environment_.LanguageId);
  AppendHtmlEscaped(parts.beforeTitle, project_.TEXT_FOLDERTITLE + " ");
  parts.afterTitle += BodyStart();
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
  for (uint64_t bucket = 0; bucket <= largest / 1000; ++bucket) {
    if (!MakeBucketFolder(links_.BucketFolderPath(bucket))) return;
  }
}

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
  reporter_.FileNotOpened(path, "not a folder: a bucket folder is never entered through a link");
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

std::string PageWriter::Head(std::string_view title, std::string_view base) {
  std::string head = head_.MakePageHead(title, base);
  if (modern_) AddModernHeadParts(head, environment_.LanguageId);
  return head;
}

std::string_view PageWriter::BodyStart() const { return modern_ ? kModernBodyStart : kBodyStart; }

void PageWriter::WritePageEnd() {
  if (filterSort_) output_.WriteText(FilterSortScript(environment_.LanguageId));
  output_.WriteText(kPageEnd);
}

}  // namespace tavolin
