// tabulet: generates the listing of a saved project, or starts the window.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/silent_run.h"
#include "app/watch_run.h"
#include "app/window_module.h"
#include "base/instance_lock.h"
#include "base/linux_platform.h"

namespace {

using tavolin::CommandLine;

int Start(const CommandLine& command, int& argc, char** argv) {
  using Mode = CommandLine::Mode;
  switch (command.mode) {
    case Mode::kHelp:
      std::fputs(tavolin::UsageText().c_str(), stdout);
      return tavolin::kExitOk;
    case Mode::kVersion:
      std::puts("Vornat Tavolin " TAVOLIN_VERSION);
      return tavolin::kExitOk;
    case Mode::kUsageError:
      std::fprintf(stderr, "tabulet: %s\n%s", command.error.c_str(), tavolin::UsageText().c_str());
      return tavolin::kExitUsage;
    case Mode::kWatch: {
      // A watch runs for days beside the window and other projects' runs: it
      // holds the lock of its output folder only, not the user-wide one.
      tavolin::LinuxPlatform platform;
      return tavolin::RunWatch(
          {command.project_path, command.settle_seconds, command.rescan_minutes}, platform);
    }
    default:
      break;
  }

  switch (command.mode) {
    case Mode::kSilentNoPath:
      std::fputs("tabulet: /runsilent needs a project file: /runsilent=PROJECT.kelo\n", stderr);
      return tavolin::kExitUsage;
    case Mode::kSilent:
    case Mode::kRun: {
      // A run without window never asks for the window and is never turned
      // away by it: cron runs while the user has the window open. What it
      // must not meet is a second writer of its output folder; the run takes
      // that folder's lock.
      tavolin::LinuxPlatform platform;
      const bool show_progress = command.mode == Mode::kRun && isatty(STDERR_FILENO) == 1;
      return tavolin::RunSilent({command.project_path, show_progress}, platform);
    }
    default:
      break;
  }

  // Held until the process ends: one window per user. A second window start
  // hands its project file, if any, to the running window.
  std::string lock_problem;
  const std::string lock_path = tavolin::DefaultLockPath(lock_problem);
  if (!lock_problem.empty()) {
    std::fprintf(stderr, "tabulet: %s\n", lock_problem.c_str());
    return tavolin::kExitOtherInstance;
  }
  tavolin::InstanceLock lock(lock_path);
  if (!lock.Acquire()) {
    // A lock refused by an error says nothing about a running instance: no
    // request goes out then.
    if (!lock.error().empty()) {
      std::fprintf(stderr, "tabulet: %s\n", lock.error().c_str());
      return tavolin::kExitOtherInstance;
    }
    if (tavolin::SendShowUiRequest(tavolin::ShowUiSocketPath(lock_path), command.project_path)) {
      return tavolin::kExitOk;
    }
    std::fputs("tabulet: another window of Tavolin is starting or does not answer\n", stderr);
    return tavolin::kExitOtherInstance;
  }

#if TAVOLIN_WINDOW
  // Checked before the window module is loaded: cron's start costs no Qt.
  if (!tavolin::HasDisplay()) {
    std::fputs(
        "tabulet: no display (DISPLAY or WAYLAND_DISPLAY is not set); "
        "for a run without window use: tabulet --run PROJECT.kelo\n",
        stderr);
    return tavolin::kExitNoDisplay;
  }
  return tavolin::RunWindowModule(tavolin::WindowModulePath(), argc, argv,
                                  {lock_path, command.project_path});
#else
  (void)argc;
  (void)argv;
  std::fputs("tabulet: this build has no window\n", stderr);
  std::fputs(tavolin::UsageText().c_str(), stderr);
  return tavolin::kExitUsage;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  return Start(tavolin::ParseCommandLine(arguments), argc, argv);
}
