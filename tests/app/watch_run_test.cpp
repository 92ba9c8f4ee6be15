// End-to-end: `tabulet --watch` as a process over a real tree, ended by
// signals.
#include "app/watch_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

// Runs the built program as a child process on a temporary tree and judges it by the pages it
// writes and by its exit status. A test builds the tree with MakeTree, launches the child with
// Start, polls through WaitFor for a page, and ends the child with EndWith. The fixture's pid_
// ties these steps together: it is positive only while a child is still to be reaped, and TearDown
// kills whatever a failed test left behind.
const std::string kTabulet = std::string(TAVOLIN_BINARY_DIR) + "/tabulet";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  // A file that cannot be opened yields an empty string, so callers may poll a page that is not
  // there yet.
  buffer << in.rdbuf();
  return buffer.str();
}

// Polls `done` for up to a minute: the program is never left running.
bool WaitFor(const std::function<bool()>& done) {
  const auto until = steady_clock::now() + std::chrono::seconds(60);
  while (steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

class WatchRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"home", "runtime", "src", "out"}) {
      fs::create_directories(root_ / folder);
    }
  }
  void TearDown() override {
    // The guard matters: kill() with -1 would signal every process the user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void MakeTree(int folders, int files) {
    for (int f = 0; f < folders; ++f) {
      const fs::path folder = root_ / "src" / ("folder " + std::to_string(f));
      fs::create_directories(folder);
      for (int k = 0; k < files; ++k) {
        // The size follows the index: file 0 is empty, file 19 holds 19 bytes.
        std::ofstream(folder / ("file " + std::to_string(k) + ".txt")) << std::string(k, 'x');
      }
    }
  }

  fs::path WriteProject() {
    const std::string text = "// Vornat Tavolin\r\n[OUTPUT]\r\nTITLE=index\r\nEXT=.html\r\nFOLDER=" +
                             (root_ / "out").string() + "/\r\n[SOURCE]\r\nFOLDER=" +
                             (root_ / "src").string() + "/\r\n[TABLE]\r\nMODE=2\r\n";
    const fs::path path = root_ / "p.kelo";
    // Binary mode keeps the bytes as built: the UTF-16LE byte order mark, then the encoded text
    // with its CRLF ends.
    std::ofstream(path, std::ios::binary) << "\xFF\xFE" + Utf8ToUtf16Le(text);
    return path;
  }

  void Start() {
    const std::string project = WriteProject().string();
    const std::string errors = (root_ / "stderr.txt").string();
    const std::string home = (root_ / "home").string();
    const std::string runtime = (root_ / "runtime").string();
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      // The child's messages go to a file that the tests print when a status is wrong.
      if (!freopen(errors.c_str(), "w", stderr)) _exit(127);
      execl(kTabulet.c_str(), "tabulet", "--watch", project.c_str(), "--settle", "0.2",
            static_cast<char*>(nullptr));
      // Reached only if execl fails; _exit keeps the forked copy from running the test program's
      // exit handlers.
      _exit(127);
    }
  }

  // The exit status after `signal`; -1 when it did not end normally.
  int EndWith(int signal) {
    kill(pid_, signal);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs, so the poll goes on until it is
    // reaped.
    const bool ended = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    // On a timeout pid_ stays set, which leaves the kill to TearDown.
    if (!ended) return -2;
    pid_ = -1;
    // A child killed by the signal itself gives -1, so a 0 shows that it handled the signal and
    // exited.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Must stay ahead of root_, which is initialised from it.
  const TempFolder folder_{"tavolin-watch-run"};
  const fs::path& root_ = folder_.Path();
  pid_t pid_ = -1;
};

TEST_F(WatchRunTest, AChangeReachesItsPageAndSigtermEndsWithStatusZero) {
  MakeTree(3, 2);
  Start();
  const fs::path page = root_ / "out" / "index.html";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(page); }));
  // Added only once a page exists, so the name has to arrive through a later rewrite.
  std::ofstream(root_ / "src" / "new.txt") << "new";
  EXPECT_TRUE(WaitFor([&] { return ReadFile(page).find("new.txt") != std::string::npos; }));
  EXPECT_EQ(EndWith(SIGTERM), 0) << ReadFile(root_ / "stderr.txt");
}

// A signal during the first walk of a large tree does not wait for the walk:
// the watch ends after the page being written, and every page is whole.
TEST_F(WatchRunTest, SigtermDuringTheFirstWalkLeavesOnlyWholePages) {
  // 400 folders of 20 files make 8000 files, to keep the walk busy when the signal comes.
  MakeTree(400, 20);
  Start();
  ASSERT_TRUE(WaitFor([&] { return fs::exists(root_ / "out" / "index.html"); }));
  EXPECT_EQ(EndWith(SIGTERM), 0) << ReadFile(root_ / "stderr.txt");
  for (const auto& entry : fs::directory_iterator(root_ / "out")) {
    if (entry.path().extension() != ".html") continue;
    // The closing tag is the last thing expected in a page, so one cut off midway fails here.
    EXPECT_TRUE(ReadFile(entry.path()).ends_with("</html>\r\n")) << entry.path();
  }
}

}  // namespace
}  // namespace tavolin
