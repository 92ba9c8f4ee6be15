// One generation run: scan, sort, write the pages.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "listing/output/output_record.h"
#include "listing/run_context.h"

namespace tavolin {

struct CProject;
class FileSystem;
struct FolderTree;
struct KeptTree;
class OutputFolders;

struct RunOutcome {
  bool PagesFailed = false;       // a page or the style sheet could not be written
  // The source folder could not be read: the earlier listing was kept as it
  // was (PreviousKept), or, where there was none, an empty one written.
  bool SourceUnreadable = false;
  bool PreviousKept = false;
  bool Cancelled = false;
  bool LayoutUnknown = false;     // TABLE_MODE is no known layout: nothing was written
  // No page was put in place (unknown layout, cancelled, or the main page
  // failed): whatever page lies in the output folder is not this run's.
  bool NothingWritten = true;
  size_t PagesWritten = 0;    // pages and style sheet put in place or found unchanged
  size_t PagesUnchanged = 0;  // of these, left untouched because their bytes were equal
  // One line when the output record could not be written (the pages were):
  // pages an earlier run wrote and no run writes any more may then stay.
  std::string RecordProblem;
};

// Hands memory freed on any thread back to the system, where the allocator
// would keep it for the thread that used it.
void ReturnFreedMemory();

// The run object: owns the counters and the cancel flag, and the tree while it
// runs. One object serves one run.
class CWork {
 public:
  CWork(const CProject& project, RunEnvironment environment, FileSystem& file_system,
        RunReporter& reporter);

  // Scans, sorts and writes the pages of the project's layout; a layout number
  // that is not known writes nothing. After a complete run the pages an
  // earlier run wrote and this one no longer writes are removed.
  RunOutcome Run();

  std::atomic<bool> Cancel{false};
  RunCounters Counters;

  // After a run that wrote the pages, `kept` holds its tree (a watch brings
  // it up to date later); otherwise it is not Valid.
  void KeepTreeIn(KeptTree& kept) { kept_ = &kept; }

 private:
  void ReportUnreadable(const FolderTree& tree);
  // Where the source folder could not be read: true when an earlier listing
  // lies in the output folder, which then stays as it is.
  bool KeepsEarlierListing(const FolderTree& tree) const;
  void NoteRecordProblem(RunOutcome& outcome, std::string problem);
  // Scans, sorts and writes the pages; nothing when no page was to be
  // written (unknown layout, cancelled scan).
  std::optional<WrittenOutput> ScanAndWrite(RunOutcome& outcome);

  // The output folders as the page writer held them open, for the record.
  std::shared_ptr<const OutputFolders> folders_;
  // A sub-folder could not be read: its earlier pages stay, so the run
  // removes nothing.
  bool someFolderUnreadable_ = false;
  KeptTree* kept_ = nullptr;

  const CProject& project_;
  const RunEnvironment environment_;
  FileSystem& fileSystem_;
  RunReporter& reporter_;
};

}  // namespace tavolin
