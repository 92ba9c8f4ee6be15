// What the command line asks for.
#pragma once

#include <string>
#include <vector>

namespace tavolin {

struct CommandLine {
  enum class Mode {
    kWindow,         // no recognised switch: the main window, with project_path if given
    kSilent,         // "/runsilent=PATH": generate the project, no window
    kSilentNoPath,   // "/runsilent" without "=": end at once, nothing done
    kRun,            // "--run PATH": the same silent run, the path taken as given
    kWatch,          // "--watch PATH [--settle SECONDS] [--rescan MINUTES]"
    kHelp,
    kVersion,
    kUsageError,     // a "--" option that is not known, or --run without a path
  };
  Mode mode = Mode::kWindow;
  std::string project_path;
  double settle_seconds = 2;   // kWatch
  double rescan_minutes = 10;  // kWatch
  std::string error;  // for kUsageError
};

// argv[0] is the program path. The classic form is tested on the whole command
// line (arguments joined by blanks), lower-cased: it needs "tabulet" and
// "/runsilent"; the first "/runsilent=" counts and the path runs to the end,
// quotes removed, blanks trimmed. The path keeps its own letter case, since
// Linux file names are case-sensitive. In window mode a single argument is the
// project to open.
CommandLine ParseCommandLine(const std::vector<std::string>& argv);

std::string UsageText();

}  // namespace tavolin
