#include "listing/work.h"

#include "listing/json_listing.h"
#include "listing/page_writer.h"
#include "listing/scan.h"
#include "listing/sort.h"
#include "listing/tree.h"
#include "project/project.h"

namespace tavolin {

CWork::CWork(const CProject& project, RunEnvironment environment, FileSystem& file_system,
             RunReporter& reporter)
    : project_(project),
      environment_(std::move(environment)),
      file_system_(file_system),
      reporter_(reporter) {}

RunOutcome CWork::Run() {
  RunOutcome outcome;
  FolderTree tree = ScanTree(project_, file_system_, Cancel, Counters);
  outcome.SourceUnreadable = tree.SourceUnreadable;
  SortFolders(tree, project_.SORT_FOLDERS);
  SortFiles(tree, project_.SORT_FILES);

  if (!Cancel.load()) {
    PageWriter writer(project_, environment_, tree, Cancel, reporter_);
    switch (project_.TABLE_MODE) {
      case 0:
      case 1:
        writer.WriteSinglePage();
        break;
      case 2:
      case 3:
        writer.WriteFolderPages();
        break;
      default:
        break;
    }
    outcome.PagesFailed = writer.Failed();
  }
  const bool layoutKnown = project_.TABLE_MODE >= 0 && project_.TABLE_MODE <= 3;
  if (!Cancel.load() && layoutKnown && JsonListingOn(project_) &&
      !WriteJsonListing(project_, tree, Cancel, reporter_)) {
    outcome.PagesFailed = true;
  }
  outcome.Cancelled = Cancel.load() && !outcome.PagesFailed;
  return outcome;
}

}  // namespace tavolin
