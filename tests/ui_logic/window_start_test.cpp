// The program started without a display: the window says so and ends, the
// silent run works as ever. Run with an empty environment, as cron does.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/silent_run.h"
#include "app/text.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

namespace fs = std::filesystem;

// Makes one shell word of the text. Within single quotes only the quote itself ends the word, so
// it is written as close, escaped quote, reopen: a'b becomes 'a'\''b'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

class NoDisplayStart : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "runtime");
    fs::create_directories(root_ / "src");
    std::ofstream(root_ / "src/a.txt") << "a";
  }

  int Run(const std::string& args) {
    // env -i drops the display variables even when the tests run on a desktop. `args` goes in
    // unquoted so that it can hold several words; callers quote paths themselves.
    const std::string command = "env -i HOME=" + Quote((root_ / "home").string()) +
                                " XDG_RUNTIME_DIR=" + Quote((root_ / "runtime").string()) + " " +
                                Quote(std::string(TAVOLIN_BINARY_DIR) + "/tabulet") + " " + args +
                                " 2>" + Quote((root_ / "stderr.txt").string()) + " >/dev/null";
    const int status = std::system(command.c_str());
    stderr_ = ReadFile(root_ / "stderr.txt");
    // std::system returns a wait status, not the exit code. Exit codes run from 0 to 255, so -1
    // cannot be mistaken for one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const TempFolder folder_{"tavolin-nodisplay"};
  // Initialised from folder_, so it must stay declared after it.
  const fs::path& root_ = folder_.Path();
  std::string stderr_;
};

TEST_F(NoDisplayStart, WindowEndsWithOneLineAndItsStatus) {
  EXPECT_EQ(Run(""), kExitNoDisplay);
  EXPECT_NE(stderr_.find("no display"), std::string::npos) << stderr_;
  // Exactly one line end, so any further message on stderr fails the test.
  EXPECT_EQ(std::count(stderr_.begin(), stderr_.end(), '\n'), 1) << stderr_;
}

TEST_F(NoDisplayStart, SilentRunStillWorks) {
  const fs::path project = root_ / "p.kelo";
  const std::string text =
      "[OUTPUT]\r\nTITLE=index\r\nEXT=.html\r\nFOLDER=" + (root_ / "out").string() +
      "/\r\n[SOURCE]\r\nFOLDER=" + (root_ / "src").string() + "/\r\n";
  // UTF-16 little endian after its byte order mark, in binary mode so that the bytes are written
  // unchanged.
  std::ofstream(project, std::ios::binary) << "\xFF\xFE" + Utf8ToUtf16Le(text);
  fs::create_directories(root_ / "out");
  EXPECT_EQ(Run("--run " + Quote(project.string())), kExitOk) << stderr_;
  EXPECT_TRUE(fs::exists(root_ / "out/index.html"));
}

TEST(DesktopFile, PassesDesktopFileValidate) {
  const std::string command =
      "desktop-file-validate " +
      Quote(std::string(TAVOLIN_SOURCE_DIR) + "/res/desktop/tavolin.desktop") + " 2>&1";
  // If the validator is not installed, the shell exits with 127 and the test fails.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tavolin
