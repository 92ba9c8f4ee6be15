// A run without window: load a saved project and generate its listing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "listing/work.h"

namespace tavolin {

class Platform;
class CLanguageTable;
class OutputFolderLock;
struct CAppSettings;
struct CProject;

// Exit statuses of a silent run; docs/manual/command-line.md lists them.
enum ExitStatus : int {
  kExitOk = 0,
  kExitUsage = 1,
  kExitProjectUnreadable = 2,
  kExitFieldEmpty = 3,
  kExitOtherInstance = 4,  // a window start whose running window did not answer
  kExitPageFailed = 5,
  kExitLanguageMissing = 6,
  kExitSourceUnreadable = 7,
  kExitLayoutUnknown = 8,
  kExitNoDisplay = 9,      // a window start without a display
  kExitWindowModule = 10,  // the window module is missing, broken or of another build
  kExitOutputBusy = 11,    // another run writes into the same output folder
  kExitWatchFailed = 12,   // a watch cannot follow the tree: inotify is not available
};

struct SilentRunRequest {
  std::string project_path;
  bool show_progress = false;  // counters on standard error, which is a terminal
};

// Every failure ends in one line on standard error; nothing waits for a person.
int RunSilent(const SilentRunRequest& request, Platform& platform);

// "tabulet: " and the text, on one line of standard error.
void Complain(std::string_view text);

// A run without window tells the user on standard error, on one line.
class StderrReporter final : public RunReporter {
 public:
  explicit StderrReporter(FileErrorTexts texts) : RunReporter(std::move(texts)) {}
  void ShowError(std::string_view caption, std::string_view text) override;
  // One line per folder, so that a scheduled run's mail names each; the run
  // still succeeds.
  void FolderUnreadable(std::string_view path) override;
};

// Loads the project at `path` into settings.Project for a run without window
// and checks that it can be generated; kExitOk, or the status to end with
// (the reason said on standard error).
int LoadRunProject(const std::string& path, CAppSettings& settings, CLanguageTable& lang);

// The first steps of every start without window (a run, a watch): the
// program's settings and language, then the project at `path` through
// LoadRunProject; kExitOk, or the status to end with.
int StartUnattended(const std::string& path, CAppSettings& settings, CLanguageTable& lang,
                    Platform& platform);

// Makes a missing output folder when the folder above it exists. Nullopt when
// the run may go on, else the status to end with (the reason said).
std::optional<int> PrepareOutputFolder(const std::string& folder);

// Nullopt when the holder of `lock` may write; a folder whose file system has
// no locks is written unlocked, with a line that says so.
std::optional<int> CheckLock(const OutputFolderLock& lock);

// The exit status of a run's outcome, the reason said on standard error.
int OutcomeStatus(const RunOutcome& outcome, const CProject& project, const std::string& path);

}  // namespace tavolin
