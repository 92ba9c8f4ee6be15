// A run without window: load a saved project and generate its listing.
#pragma once

#include <string>

namespace tavolin {

class Platform;

// Exit statuses of a silent run; the README lists them.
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
};

struct SilentRunRequest {
  std::string project_path;
  bool show_progress = false;  // counters on standard error, which is a terminal
};

// Every failure ends in one line on standard error; nothing waits for a person.
int RunSilent(const SilentRunRequest& request, Platform& platform);

}  // namespace tavolin
