// One generation run: scan, sort, write the pages.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "listing/output_record.h"

namespace tavolin {

struct CProject;
class FileSystem;
struct FolderTree;

// Progress counters, read by the window while the worker writes them.
struct RunCounters {
  std::atomic<uint64_t> FoldersFound{0};
  std::atomic<uint64_t> FilesFound{0};
  std::atomic<uint64_t> FoldersListed{0};
  std::atomic<uint64_t> FilesListed{0};
};

// Where a run reports what the user must see: a message box in the window,
// standard error in a silent run. Never waits for a person in a silent run.
class RunReporter {
 public:
  virtual ~RunReporter() = default;
  virtual void ShowError(std::string_view caption, std::string_view text) = 0;
  // A folder below the source that could not be read (removed, access
  // denied, swapped for a link): it is listed without its contents. A run
  // without window says so; the window does not stop for it.
  virtual void FolderUnreadable(std::string_view /*path*/) {}
};

// What the page writer needs beyond the project.
struct RunEnvironment {
  int LanguageId = 0;          // 1 = German footer
  std::string ProductUrl;      // language entry 30, the footer's link
};

}  // namespace tavolin

namespace tavolin {

struct RunOutcome {
  bool PagesFailed = false;       // a page or the style sheet could not be written
  bool SourceUnreadable = false;  // the source folder could not be read: empty listing
  bool Cancelled = false;
  bool LayoutUnknown = false;     // TABLE_MODE is no known layout: nothing was written
  // No page was put in place (unknown layout, cancelled, or the main page
  // failed): whatever page lies in the output folder is not this run's.
  bool NothingWritten = true;
  size_t PagesWritten = 0;    // pages and style sheet put in place or found unchanged
  size_t PagesUnchanged = 0;  // of these, left untouched because their bytes were equal
};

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

 private:
  void ReportUnreadable(const FolderTree& tree);
  // Scans, sorts and writes the pages; nothing when no page was to be
  // written (unknown layout, cancelled scan).
  std::optional<WrittenOutput> ScanAndWrite(RunOutcome& outcome);

  const CProject& project_;
  const RunEnvironment environment_;
  FileSystem& file_system_;
  RunReporter& reporter_;
};

}  // namespace tavolin
