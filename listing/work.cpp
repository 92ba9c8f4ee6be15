#include "listing/work.h"

#include <sys/stat.h>

#include <optional>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "listing/format.h"
#include "listing/json_listing.h"
#include "listing/links.h"
#include "listing/output/output_record.h"
#include "listing/page/page_writer.h"
#include "listing/processors.h"
#include "listing/scan/scan.h"
#include "listing/search/search_index.h"
#include "listing/tree/sort.h"
#include "listing/tree/tree.h"
#include "project/project.h"

namespace tavolin {
namespace {

// Beyond a few threads the writing waits for the disk, not for formatting.
constexpr unsigned kMostWriterThreads = 4;

}  // namespace

// The tree was made and freed largely on the scan's threads, whose memory
// the allocator keeps for them; handed back to the system, it does not add
// to the record's memory on this thread.
void ReturnFreedMemory() {
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
}

CWork::CWork(const CProject& project, RunEnvironment environment, FileSystem& file_system,
             RunReporter& reporter)
    : project_(project),
      environment_(std::move(environment)),
      fileSystem_(file_system),
      reporter_(reporter) {}

void CWork::ReportUnreadable(const FolderTree& tree) {
  if (tree.UnreadableFolders.empty()) return;
  std::string source = project_.SOURCE_FOLDER;
  if (!source.ends_with('/')) source += '/';
  const FolderPaths paths(tree);
  for (const uint64_t id : tree.UnreadableFolders) {
    reporter_.FolderUnreadable(source + paths.RelPath(id).substr(1));
  }
}

bool CWork::KeepsEarlierListing(const FolderTree& tree) const {
  if (!tree.SourceUnreadable) return false;
  struct stat info {};
  return ::lstat(Links(project_).MainPagePath().c_str(), &info) == 0 ||
         ::lstat(OutputRecordPath(project_).c_str(), &info) == 0;
}

void CWork::NoteRecordProblem(RunOutcome& outcome, std::string problem) {
  if (problem.empty() || !outcome.RecordProblem.empty()) return;
  outcome.RecordProblem = std::move(problem);
}

RunOutcome CWork::Run() {
  RunOutcome outcome;
  Counters.Phase = RunPhase::kReading;
  // The time zone is read here, once, before any thread formats a date.
  PrepareTimeZone();
  const std::optional<WrittenOutput> written = ScanAndWrite(outcome);
  ReturnFreedMemory();
  if (written) {
    const bool complete = !Cancel.load() && !outcome.PagesFailed && !someFolderUnreadable_;
    const int folder = folders_ ? folders_->Main() : -1;
    if (!folders_ || folder >= 0) {
      NoteRecordProblem(outcome, UpdateOutputRecord(project_, *written, complete, folder));
    }
  }
  folders_.reset();
  outcome.Cancelled = Cancel.load() && !outcome.PagesFailed;
  Counters.Phase = RunPhase::kEnded;
  return outcome;
}

// The tree lives only in here: the record of a page per folder is made once
// its memory is free again.
std::optional<WrittenOutput> CWork::ScanAndWrite(RunOutcome& outcome) {
  if (kept_) *kept_ = KeptTree{};
  ScanOptions options;
  options.KeepIdentities = kept_ != nullptr;
  FolderTree tree = ScanTree(project_, fileSystem_, Cancel, Counters, options);
  outcome.SourceUnreadable = tree.SourceUnreadable;
  someFolderUnreadable_ = !tree.UnreadableFolders.empty();
  ReportUnreadable(tree);
  // A source that is not there (a disk or share missing at the hour of a
  // scheduled run) says nothing about the listing: the earlier one stays.
  outcome.PreviousKept = KeepsEarlierListing(tree);
  if (outcome.PreviousKept) return std::nullopt;
  std::vector<uint64_t> scanOrderIds;
  if (kept_) {
    scanOrderIds.reserve(tree.Folders.size());
    for (const CFolderNode& folder : tree.Folders) scanOrderIds.push_back(folder.Id);
  }
  SortFolders(tree, project_.SORT_FOLDERS);
  SortFiles(tree, project_.SORT_FILES);

  const int mode = project_.TABLE_MODE;
  outcome.LayoutUnknown = mode < 0 || mode > 3;
  if (Cancel.load() || outcome.LayoutUnknown) return std::nullopt;
  Counters.Phase = RunPhase::kWriting;
  PageWriter writer(project_, environment_, tree, Cancel, reporter_,
                    ProcessorsAllowed(kMostWriterThreads));
  folders_ = writer.Folders();
  // Before the pages: a page that offers the search never names an index
  // that is not in place.
  SearchIndexResult search;
  if (SearchOn(project_)) {
    search = WriteSearchIndex(project_, tree, Cancel, reporter_, folders_->Main(),
                              environment_.LanguageId);
    if (!search.ok) outcome.PagesFailed = true;
    // The index's lists are freed: the pages' memory comes on top of the
    // tree alone.
    ReturnFreedMemory();
  }
  if (folders_->Main() >= 0) {
    WrittenOutput planned = writer.Planned();
    if (JsonListingOn(project_)) planned.files.push_back(JsonListingPath(project_));
    planned.files.insert(planned.files.end(), search.files.begin(), search.files.end());
    NoteRecordProblem(outcome, RecordPlannedOutput(project_, planned, folders_->Main()));
  }
  if (mode == 0 || mode == 1) {
    writer.WriteSinglePage();
  } else {
    writer.WriteFolderPages();
  }
  outcome.PagesFailed = outcome.PagesFailed || writer.Failed();
  WrittenOutput written = writer.Written();
  outcome.PagesWritten = written.FileCount();
  outcome.PagesUnchanged = writer.PagesUnchanged();
  outcome.NothingWritten = outcome.PagesWritten == 0;
  // In the record, so that turning the search off removes the index again.
  written.files.insert(written.files.end(), search.files.begin(), search.files.end());
  // In the record, so that turning the listing off removes it again.
  if (!Cancel.load() && JsonListingOn(project_)) {
    if (WriteJsonListing(project_, tree, Cancel, reporter_, folders_->Main())) {
      written.files.push_back(JsonListingPath(project_));
    } else {
      outcome.PagesFailed = true;
    }
  }
  if (kept_) *kept_ = KeptTree{true, std::move(tree), std::move(scanOrderIds)};
  return written;
}

}  // namespace tavolin
