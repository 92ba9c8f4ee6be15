/*
 * Turns the argument list into one CommandLine record; nothing is printed or looked up on disk
 * here. Long options get the first look, and an argv[1] that begins with two dashes settles the
 * result there, as a mode or as a usage error. Otherwise the arguments are joined and searched for
 * the classic silent switch, and what is left is a window start. Errors travel in the record as a
 * mode and a text, so output and exit status stay with the caller.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>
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

// A plain decimal number in [least, most]; nullopt otherwise.
std::optional<double> NumberIn(const std::string& text, double least, double most) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  // The fixed format takes no exponent: 1e3 stops at the e and, like 5s, fails the test for the
  // end of the text. from_chars does accept nan, which would slip through the range test below
  // because both comparisons are false for it.
  if (text.empty() || error != std::errc{} || at != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  if (value < least || value > most) return std::nullopt;
  return value;
}

// "--watch PATH" (or "--watch=PATH"), then "--settle SECONDS" and
// "--rescan MINUTES" in any order, each at most once.
CommandLine ParseWatch(const std::vector<std::string>& argv) {
  CommandLine result;
  result.mode = CommandLine::Mode::kWatch;
  size_t next = 2;
  if (argv[1].starts_with("--watch=")) {
    result.project_path = argv[1].substr(8);
  } else if (argv.size() > 2) {
    result.project_path = argv[2];
    next = 3;
  }
  // In --watch --settle 5 the path was forgotten; without the second test --settle would be taken
  // for the project file.
  if (result.project_path.empty() || result.project_path.starts_with("--")) {
    return Usage("--watch needs a project file");
  }
  bool settle_given = false;
  bool rescan_given = false;
  // Walks in pairs of name and value. In --settle 5 --rescan the last name has no partner, so its
  // value is nullopt and the result is a usage error.
  for (; next < argv.size(); next += 2) {
    const std::string& option = argv[next];
    const bool settle = option == "--settle";
    if (!settle && option != "--rescan") return Usage("unknown option " + option + " for --watch");
    bool& given = settle ? settle_given : rescan_given;
    if (given) return Usage(option + " is given twice");
    given = true;
    const std::optional<double> value =
        next + 1 < argv.size()
            ? (settle ? NumberIn(argv[next + 1], 0, 3600) : NumberIn(argv[next + 1], 0.01, 10080))
            : std::nullopt;
    if (!value) {
      return Usage(settle ? "--settle needs a number of seconds from 0 to 3600"
                          : "--rescan needs a number of minutes from 0.01 to 10080");
    }
    (settle ? result.settle_seconds : result.rescan_minutes) = *value;
  }
  return result;
}

// The long options a Linux user expects; nullopt when argv has none of them.
std::optional<CommandLine> ParseLongOptions(const std::vector<std::string>& argv) {
  // Only argv[1] is looked at: tabulet a.kelo --help passes through here and ends as a window
  // start without a project.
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
  } else if (option == "--watch" || option.starts_with("--watch=")) {
    return ParseWatch(argv);
  } else {
    return Usage("unknown option " + option);
  }
  return result;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& argv) {
  if (auto long_options = ParseLongOptions(argv)) return *long_options;

  // Joining restores a path that the shell split: /runsilent=/d/My Plan.kelo arrives as two
  // arguments and yields /d/My Plan.kelo again.
  const std::string line = JoinArguments(argv);
  // Positions found in the lower-cased copy are used to cut the original, so both must have the
  // same length.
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
  // Quotes go before the trimming, so blanks just inside them are trimmed too. The path may turn
  // out empty; the mode is still kSilent, and refusing it is left to the run.
  std::erase(path, '"');
  result.mode = CommandLine::Mode::kSilent;
  result.project_path = Trim(path);
  return result;
}

std::string UsageText() {
  return "Usage: tabulet --run PROJECT.kelo     generate the listing of a saved project\n"
         "       tabulet --watch PROJECT.kelo [--settle SECONDS] [--rescan MINUTES]\n"
         "                                        generate it, then keep it current as the\n"
         "                                        folders change (until SIGTERM or Ctrl+C)\n"
         "       tabulet /runsilent=PROJECT.kelo  the same, in the classic form\n"
         "       tabulet [PROJECT.kelo]           the window, with that project loaded\n"
         "       tabulet --help | --version\n";
}

}  // namespace tavolin
