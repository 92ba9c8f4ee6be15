#include "listing/work.h"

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

void CWork::ReportUnreadable(const FolderTree& tree) {
  if (tree.UnreadableFolders.empty()) return;
  std::string source = project_.SOURCE_FOLDER;
  if (!source.ends_with('/')) source += '/';
  const FolderPaths paths(tree);
  for (const uint64_t id : tree.UnreadableFolders) {
    reporter_.FolderUnreadable(source + paths.RelPath(id).substr(1));
  }
}

RunOutcome CWork::Run() {
  RunOutcome outcome;
  FolderTree tree = ScanTree(project_, file_system_, Cancel, Counters);
  outcome.SourceUnreadable = tree.SourceUnreadable;
  ReportUnreadable(tree);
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
  outcome.Cancelled = Cancel.load() && !outcome.PagesFailed;
  return outcome;
}

}  // namespace tavolin
