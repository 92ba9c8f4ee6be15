// The run's shared vocabulary: what every stage of a run reports to and reads
// (progress counters, the reporter of errors, the environment of the page
// writer), apart from the run object that drives the stages.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace tavolin {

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
  explicit RunReporter(FileErrorTexts texts) : fileErrors_(std::move(texts)) {}
  virtual ~RunReporter() = default;
  virtual void ShowError(std::string_view caption, std::string_view text) = 0;
  // A file of the run that cannot be opened for writing, or written: shown
  // through ShowError in the texts given at construction.
  void FileNotOpened(std::string_view path, std::string_view reason);
  void FileNotWritten(std::string_view path, std::string_view reason);
  const FileErrorTexts& FileErrors() const { return fileErrors_; }
  // A folder below the source that could not be read (removed, access
  // denied, swapped for a link): it is listed without its contents. A run
  // without window says so; the window does not stop for it.
  virtual void FolderUnreadable(std::string_view /*path*/) {}

 private:
  FileErrorTexts fileErrors_;
};

// What the page writer needs beyond the project.
struct RunEnvironment {
  int LanguageId = 0;      // 1 = German footer
  std::string ProductUrl;  // language entry 30, the footer's link
  // A page whose bytes differ from the old one only in the footer's date of
  // making keeps the old page, date and all (a watch: only pages that change
  // get the new date).
  bool KeepDateOfUnchangedPages = false;
};

}  // namespace tavolin
