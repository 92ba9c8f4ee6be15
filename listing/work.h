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

namespace tavolin {

struct CProject;
class FileSystem;
struct FolderTree;
struct KeptTree;
class OutputFolders;

// What a run is doing, for a progress display: page writing moves no counter
// of its own and must not look frozen.
enum class RunPhase : uint8_t {
  kNotStarted,
  kReading,  // scanning and sorting the folders
  kWriting,  // writing pages, style sheet and listing file
  kEnded,
};

// Progress counters, read by the window while the worker writes them.
struct RunCounters {
  std::atomic<RunPhase> Phase{RunPhase::kNotStarted};
  std::atomic<uint64_t> FoldersFound{0};
  std::atomic<uint64_t> FilesFound{0};
  std::atomic<uint64_t> FoldersListed{0};
  std::atomic<uint64_t> FilesListed{0};
};

// The message for a file a run cannot write (a page, the style sheet, a bucket
// folder, the listing file): the caption, and the texts for a file that cannot
// be opened and one that cannot be written, each with "%s" for the file's path
// and then "%s" for the system's reason. Language entries 700 to 702; these
// English texts where none are given.
struct FileErrorTexts {
  std::string Caption = "Page not written";
  std::string CannotOpen = "Error: Cannot open file for writing ...\n%s\n(%s)";
  std::string CannotWrite = "Error: Cannot write file ...\n%s\n(%s)";
};

// Where a run reports what the user must see: a message box in the window,
// standard error in a silent run. Never waits for a person in a silent run.
class RunReporter {
 public:
  RunReporter() = default;
  explicit RunReporter(FileErrorTexts texts) : file_errors_(std::move(texts)) {}
  virtual ~RunReporter() = default;
  virtual void ShowError(std::string_view caption, std::string_view text) = 0;
  // A file of the run that cannot be opened for writing, or written: shown
  // through ShowError in the texts given at construction.
  void FileNotOpened(std::string_view path, std::string_view reason);
  void FileNotWritten(std::string_view path, std::string_view reason);
  const FileErrorTexts& FileErrors() const { return file_errors_; }
  // A folder below the source that could not be read (removed, access
  // denied, swapped for a link): it is listed without its contents. A run
  // without window says so; the window does not stop for it.
  virtual void FolderUnreadable(std::string_view /*path*/) {}

 private:
  FileErrorTexts file_errors_;
};

// What the page writer needs beyond the project.
struct RunEnvironment {
  int LanguageId = 0;          // 1 = German footer
  std::string ProductUrl;      // language entry 30, the footer's link
  // A page whose bytes differ from the old one only in the footer's date of
  // making keeps the old page, date and all (a watch: only pages that change
  // get the new date).
  bool KeepDateOfUnchangedPages = false;
};

}  // namespace tavolin

namespace tavolin {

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
  FileSystem& file_system_;
  RunReporter& reporter_;
};

}  // namespace tavolin
