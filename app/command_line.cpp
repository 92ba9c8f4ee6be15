#include "app/command_line.h"

#include <optional>

#include "base/text.h"

namespace tavolin {
namespace {

constexpr std::string_view kSilentSwitch = "/runsilent";
constexpr std::string_view kSilentSwitchWithPath = "/runsilent=";

std::string JoinArguments(const std::vector<std::string>& argv) {
  std::string line;
  for (size_t i = 0; i < argv.size(); ++i) {
    if (i > 0) line += ' ';
    line += argv[i];
  }
  return line;
}

CommandLine Usage(std::string error) {
  CommandLine result;
  result.mode = CommandLine::Mode::kUsageError;
  result.error = std::move(error);
  return result;
}

// The long options a Linux user expects; nullopt when argv has none of them.
std::optional<CommandLine> ParseLongOptions(const std::vector<std::string>& argv) {
  if (argv.size() < 2 || !argv[1].starts_with("--")) return std::nullopt;
  const std::string& option = argv[1];
  CommandLine result;
  if (option == "--help") {
    result.mode = CommandLine::Mode::kHelp;
  } else if (option == "--version") {
    result.mode = CommandLine::Mode::kVersion;
  } else if (option == "--run") {
    if (argv.size() != 3 || argv[2].empty()) return Usage("--run needs exactly one project file");
    result.mode = CommandLine::Mode::kRun;
    result.project_path = argv[2];
  } else if (option.starts_with("--run=")) {
    result.mode = CommandLine::Mode::kRun;
    result.project_path = option.substr(6);
    if (result.project_path.empty() || argv.size() != 2) {
      return Usage("--run needs exactly one project file");
    }
  } else {
    return Usage("unknown option " + option);
  }
  return result;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& argv) {
  if (auto long_options = ParseLongOptions(argv)) return *long_options;

  const std::string line = JoinArguments(argv);
  const std::string lower = AsciiLower(line);
  CommandLine result;
  if (lower.find("tabulet") == std::string::npos ||
      lower.find(kSilentSwitch) == std::string::npos) {
    // A desktop file or a double click on a project file passes its path.
    if (argv.size() == 2 && !argv[1].empty() && !ContainsNoCase(argv[1], kSilentSwitch)) {
      result.project_path = argv[1];
    }
    return result;
  }
  const size_t at = lower.find(kSilentSwitchWithPath);
  if (at == std::string::npos) {
    result.mode = CommandLine::Mode::kSilentNoPath;
    return result;
  }
  std::string path = line.substr(at + kSilentSwitchWithPath.size());
  std::erase(path, '"');
  result.mode = CommandLine::Mode::kSilent;
  result.project_path = Trim(path);
  return result;
}

std::string UsageText() {
  return "Usage: tabulet --run PROJECT.kelo     generate the listing of a saved project\n"
         "       tabulet /runsilent=PROJECT.kelo  the same, in the classic form\n"
         "       tabulet [PROJECT.kelo]           the window, with that project loaded\n"
         "       tabulet --help | --version\n";
}

}  // namespace tavolin
