/*
 * Checks how the words of a command line become a mode, a project path and, for a watch, two
 * times. Both tests send a table through ParseCommandLine: one covers the ways to start, the other
 * --watch with --settle and --rescan. The program's own name is part of the input, since the rows
 * expect /runsilent to be ignored when "tabulet" does not occur.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace tavolin {
namespace {

using Mode = CommandLine::Mode;

struct Case {
  std::vector<std::string> argv;
  Mode mode;
  std::string path;
};

// The /runsilent form joins the remaining words with blanks, so a path split by the shell is whole
// again: "/a/My" and "Project.kelo" give "/a/My Project.kelo". "/runsilent" and "/runsilent=" are
// different modes, although both leave the path empty.
TEST(CommandLine, Forms) {
  const Case cases[] = {
      // The path keeps its case and inner blank; quotes go, blanks are trimmed.
      {{"/opt/Tools/tabulet", "/RunSilent=\"/home/Lists/My Project.kelo\""},
       Mode::kSilent, "/home/Lists/My Project.kelo"},
      {{"/opt/tabulet", "/runsilent=/a/My", "Project.kelo"}, Mode::kSilent, "/a/My Project.kelo"},
      {{"/opt/tabulet", "/runsilent"}, Mode::kSilentNoPath, ""},
      {{"/opt/tabulet", "/runsilent="}, Mode::kSilent, ""},
      // Text after the path belongs to it; the first switch counts.
      {{"/opt/tabulet", "/runsilent=/a.kelo", "/runsilent=/b.kelo"}, Mode::kSilent,
       "/a.kelo /runsilent=/b.kelo"},
      // Without "tabulet" anywhere the window starts.
      {{"/opt/lister", "/runsilent=/a.kelo"}, Mode::kWindow, ""},
      {{"/opt/tabulet"}, Mode::kWindow, ""},
      // One plain argument is the project the window opens.
      {{"/opt/tabulet", "/home/a/My Plan.kelo"}, Mode::kWindow, "/home/a/My Plan.kelo"},
      {{"/opt/tabulet", "a.kelo", "b.kelo"}, Mode::kWindow, ""},
      {{"tabulet", "--run", "/x/My Project.kelo"}, Mode::kRun, "/x/My Project.kelo"},
      {{"tabulet", "--run=/x/p.kelo"}, Mode::kRun, "/x/p.kelo"},
      {{"tabulet", "--run"}, Mode::kUsageError, ""},
      {{"tabulet", "--help"}, Mode::kHelp, ""},
      {{"tabulet", "--version"}, Mode::kVersion, ""},
      {{"tabulet", "--frobnicate"}, Mode::kUsageError, ""},
  };
  for (const auto& c : cases) {
    const CommandLine parsed = ParseCommandLine(c.argv);
    // back() is valid because each row holds at least the program name.
    EXPECT_EQ(parsed.mode, c.mode) << c.argv.back();
    EXPECT_EQ(parsed.project_path, c.path) << c.argv.back();
  }
}

TEST(CommandLine, WatchAndItsTimes) {
  struct WatchCase {
    std::vector<std::string> argv;
    Mode mode;
    double settle;
    double rescan;
  };
  // Without options the settle time is 2 seconds and the rescan time 10 minutes. A settle time of
  // 0 is accepted, a rescan time of 0 is not; a repeated option or a unit such as "2s" is a usage
  // error.
  const WatchCase cases[] = {
      {{"tabulet", "--watch", "/p.kelo"}, Mode::kWatch, 2, 10},
      {{"tabulet", "--watch=/p.kelo", "--rescan", "30"}, Mode::kWatch, 2, 30},
      {{"tabulet", "--watch", "/p.kelo", "--rescan", "1", "--settle", "0.5"}, Mode::kWatch, 0.5, 1},
      {{"tabulet", "--watch", "/p.kelo", "--settle", "0"}, Mode::kWatch, 0, 10},
      {{"tabulet", "--watch"}, Mode::kUsageError, 2, 10},
      {{"tabulet", "--watch", "--settle", "1"}, Mode::kUsageError, 2, 10},
      {{"tabulet", "--watch", "/p.kelo", "--settle"}, Mode::kUsageError, 2, 10},
      {{"tabulet", "--watch", "/p.kelo", "--settle", "-1"}, Mode::kUsageError, 2, 10},
      {{"tabulet", "--watch", "/p.kelo", "--settle", "2s"}, Mode::kUsageError, 2, 10},
      {{"tabulet", "--watch", "/p.kelo", "--rescan", "0"}, Mode::kUsageError, 2, 10},
      {{"tabulet", "--watch", "/p.kelo", "--settle", "1", "--settle", "1"}, Mode::kUsageError, 2, 10},
      {{"tabulet", "--watch", "/p.kelo", "--run"}, Mode::kUsageError, 2, 10},
  };
  for (const auto& c : cases) {
    const CommandLine parsed = ParseCommandLine(c.argv);
    std::string line;
    for (const auto& word : c.argv) line += word + " ";
    EXPECT_EQ(parsed.mode, c.mode) << line;
    // The path and times are compared only after a successful parse, so the 2 and 10 in the
    // usage-error rows are not checked.
    if (parsed.mode != Mode::kWatch) continue;
    EXPECT_EQ(parsed.project_path, "/p.kelo") << line;
    EXPECT_EQ(parsed.settle_seconds, c.settle) << line;
    EXPECT_EQ(parsed.rescan_minutes, c.rescan) << line;
  }
}

}  // namespace
}  // namespace tavolin
