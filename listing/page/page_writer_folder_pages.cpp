// Folder pages: opening and closing a folder's page, its head, the bucket
// folders of layout 3, and what the run put in place.
#include <algorithm>
#include <cerrno>

#include "listing/look/filter_sort_script.h"
#include "base/html_escape.h"
#include "listing/look/modern_look.h"
#include "listing/page/page_markup.h"
#include "listing/page/page_writer.h"
#include "listing/search/search_index.h"
#include "listing/search/search_script.h"
#include "listing/tree/tree.h"
#include "listing/run_context.h"
#include "project/project.h"

namespace tavolin {
namespace {

using page_markup::kBodyStart;
using page_markup::kPageEnd;
using page_markup::PageLines;

}  // namespace

namespace {

std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

bool PageWriter::OpenMainPage() {
  const std::string path = links_.MainPagePath();
  return output_.OpenOutput(path, outputFolders_->Main(), outputFolders_->MainError(),
                            FileNameOf(path));
}

void PageWriter::MainPageClosed(bool inPlace) {
  mainPageInPlace_ = inPlace;
  if (mainPageHook_) mainPageHook_();
}

void PageWriter::ClosePageOf(size_t position) {
  const bool inPlace = output_.ClosePage();
  if (folders_[position].Id == kRootId) {
    MainPageClosed(inPlace);
  } else if (inPlace) {
    pageInPlace_[position] = true;
  }
}

// The head differs from page to page only by the folder's path in the title,
// which is written from the path texts kept from the previous folder.
bool PageWriter::OpenFolderPage(const CFolderNode& folder) {
  const std::string path = links_.FolderPagePath(folder.Id);
  const int place =
      project_.TABLE_MODE == 3 ? outputFolders_->Bucket(folder.Id / 1000) : outputFolders_->Main();
  const int error = project_.TABLE_MODE == 3 ? ENOENT : outputFolders_->MainError();
  if (!output_.OpenOutput(path, place, error, FileNameOf(path))) return false;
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

// Bucket folders for every id up to the largest listed one, made and held
// open before any folder page is written (the helpers only read them). A
// bucket folder that exists as a link, or as anything but a folder, is never
// entered: that stops the run's writing like a page that cannot be opened.
void PageWriter::CreateBucketFolders() {
  uint64_t largest = 0;
  for (const CFolderNode& folder : folders_) {
    if (ListedInParent(folder)) largest = std::max(largest, folder.Id);
  }
  if (largest <= 1) return;
  std::string path;
  int error = 0;
  if (outputFolders_->OpenBuckets(links_, largest / 1000, path, error)) return;
  bucketFailed_ = true;
  cancel_ = true;
  const std::string reason = error == ENOTDIR
                                 ? "not a folder: a bucket folder is never entered through a link"
                                 : SystemReason(error);
  reporter_.FileNotOpened(path, reason);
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
  written.folders = outputFolders_->BucketPaths(links_);
  return written;
}

WrittenOutput PageWriter::Planned() const {
  WrittenOutput planned;
  planned.files.push_back(links_.MainPagePath());
  if (project_.CSS_EXTERN == "Y") planned.files.push_back(links_.StyleSheetPath());
  if (!PagePerFolder()) return planned;
  planned.folderPages.assign(folders_.size() + 1, false);
  uint64_t largest = 0;
  for (const CFolderNode& folder : folders_) {
    if (folder.Id == kRootId || folder.TotalFiles == 0) continue;
    largest = std::max(largest, folder.Id);
    if (folder.Id < planned.folderPages.size()) {
      planned.folderPages[folder.Id] = true;
    } else {
      planned.files.push_back(links_.FolderPagePath(folder.Id));
    }
  }
  if (project_.TABLE_MODE == 3 && largest > 1) {
    planned.folders.push_back(links_.BucketRootPath());
    for (uint64_t bucket = 0; bucket <= largest / 1000; ++bucket) {
      planned.folders.push_back(links_.BucketFolderPath(bucket));
    }
  }
  return planned;
}

std::string PageWriter::Head(std::string_view title, std::string_view base) {
  std::string head = head_.MakePageHead(title, base);
  if (modern_) AddModernHeadParts(head, environment_.LanguageId);
  return head;
}

std::string_view PageWriter::BodyStart() const { return modern_ ? kModernBodyStart : kBodyStart; }

// The same on every page: made once a writer, ready as the page holds it.
void PageWriter::WritePageEnd() {
  if (pageEnd_.empty()) {
    if (filterSort_) pageEnd_ += FilterSortScript(environment_.LanguageId);
    if (SearchOn(project_)) pageEnd_ += SearchScriptElement(project_);
    pageEnd_ += kPageEnd;
    pageEnd_ = PageLines(std::move(pageEnd_));
  }
  output_.WriteConverted(pageEnd_);
}

}  // namespace tavolin
