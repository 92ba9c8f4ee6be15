// The program started without a display: the window says so and ends, the
// silent run works as ever. Run with an empty environment, as cron does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/silent_run.h"
#include "app/window_module.h"
#include "base/text.h"
#include "shell_text.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& text) { return testing::ShellQuote(text); }
std::string ReadFile(const fs::path& path) { return testing::ReadWholeFile(path); }

class NoDisplayStart : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "runtime");
    fs::create_directories(root_ / "src");
    std::ofstream(root_ / "src/a.txt") << "a";
  }

  // Runs the program with an empty environment but for HOME, the runtime
  // folder and `environment` ("NAME=value " pairs).
  int Run(const std::string& args, const std::string& environment = "",
          const std::string& program = std::string(TAVOLIN_BINARY_DIR) + "/tabulet") {
    const std::string command = "env -i HOME=" + Quote((root_ / "home").string()) +
                                " XDG_RUNTIME_DIR=" + Quote((root_ / "runtime").string()) + " " +
                                environment + Quote(program) + " " + args + " 2>" +
                                Quote((root_ / "stderr.txt").string()) + " >/dev/null";
    const int status = std::system(command.c_str());
    stderr_ = ReadFile(root_ / "stderr.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string WriteProject() const {
    const fs::path project = root_ / "p.kelo";
    const std::string text =
        "[OUTPUT]\r\nTITLE=index\r\nEXT=.html\r\nFOLDER=" + (root_ / "out").string() +
        "/\r\n[SOURCE]\r\nFOLDER=" + (root_ / "src").string() + "/\r\n";
    std::ofstream(project, std::ios::binary) << "\xFF\xFE" + Utf8ToUtf16Le(text);
    fs::create_directories(root_ / "out");
    return project.string();
  }

  const TempFolder folder_{"tavolin-nodisplay"};
  const fs::path& root_ = folder_.Path();
  std::string stderr_;
};

TEST_F(NoDisplayStart, WindowEndsWithOneLineAndItsStatus) {
  EXPECT_EQ(Run(""), kExitNoDisplay);
  EXPECT_NE(stderr_.find("no display"), std::string::npos) << stderr_;
  EXPECT_EQ(std::count(stderr_.begin(), stderr_.end(), '\n'), 1) << stderr_;
}

// The message comes from the window module: it was found beside the program,
// loaded with every symbol bound, and its entry ran.
TEST_F(NoDisplayStart, UnreachableDisplayEndsWithOneLine) {
  EXPECT_EQ(Run("", "DISPLAY=:7391 "), kExitNoDisplay);
  EXPECT_NE(stderr_.find("cannot connect to the display :7391"), std::string::npos) << stderr_;
  EXPECT_EQ(std::count(stderr_.begin(), stderr_.end(), '\n'), 1) << stderr_;
}

TEST_F(NoDisplayStart, SilentRunStillWorks) {
  EXPECT_EQ(Run("--run " + Quote(WriteProject())), kExitOk) << stderr_;
  EXPECT_TRUE(fs::exists(root_ / "out/index.html"));
}

// cmake --install: the program in lib/tavolin with res/ and the help pages
// beside it, reached through the link in bin, the desktop integration, the
// manual page and the completion in share, the systemd user units in lib.
TEST_F(NoDisplayStart, InstalledLayoutRuns) {
  const fs::path prefix = root_ / "prefix";
  const std::string install = "cmake --install " + Quote(TAVOLIN_BINARY_DIR) + " --prefix " +
                              Quote(prefix.string()) + " >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0);
  EXPECT_TRUE(fs::is_symlink(prefix / "bin/tabulet"));
  for (const char* file :
       {"lib/tavolin/tabulet", "lib/tavolin/res/english.lang", "lib/tavolin/res/deutsch.lang",
        "lib/tavolin/res/keloload.html", "lib/tavolin/res/help.png",
        "share/applications/tavolin.desktop", "share/mime/packages/tavolin.xml",
        "lib/tavolin/res/help/help.css", "lib/tavolin/res/help/en/index.html",
        "lib/tavolin/res/help/de/index.html", "share/man/man1/tabulet.1",
        "share/bash-completion/completions/tabulet", "lib/systemd/user/tavolin@.service",
        "lib/systemd/user/tavolin@.timer",
#ifdef TAVOLIN_OTHER_BUILD_MODULE
        "lib/tavolin/libtavolin_window.so",
#endif
        "share/icons/hicolor/48x48/apps/tavolin.png"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  }
  // The timer's service runs the installed program on the project its instance names.
  EXPECT_NE(ReadFile(prefix / "lib/systemd/user/tavolin@.service")
                .find("\nExecStart=" + (prefix / "bin/tabulet").string() + " --run %f\n"),
            std::string::npos);
  EXPECT_EQ(Run("--run " + Quote(WriteProject()), "", (prefix / "bin/tabulet").string()), kExitOk)
      << stderr_;
  EXPECT_TRUE(fs::exists(root_ / "out/index.html"));
#ifdef TAVOLIN_OTHER_BUILD_MODULE
  // Started through the link in bin, the window module still comes from lib/tavolin.
  EXPECT_EQ(Run("", "DISPLAY=:7391 ", (prefix / "bin/tabulet").string()), kExitNoDisplay);
  EXPECT_NE(stderr_.find("cannot connect to the display"), std::string::npos) << stderr_;
#endif
}

// A silent run must not pay for the window's libraries.
TEST(ProgramFile, NeedsNoQtLibrary) {
  const std::string command = "readelf -d " + Quote(std::string(TAVOLIN_BINARY_DIR) + "/tabulet");
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_NE(output.find("(NEEDED)"), std::string::npos) << output;
  EXPECT_EQ(output.find("libQt"), std::string::npos) << output;
  EXPECT_EQ(output.find("libxcb"), std::string::npos) << output;
}

#ifdef TAVOLIN_OTHER_BUILD_MODULE
// The current folder is changed for one test and restored after it.
class CurrentFolder {
 public:
  explicit CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~CurrentFolder() { fs::current_path(previous_); }

 private:
  const fs::path previous_;
};

// A copy of the program alone in a folder, with `module` (or nothing) as its
// window module: every fault ends with one line naming the module's file and
// its own status, never with a window of the wrong code.
TEST_F(NoDisplayStart, BadWindowModuleEndsWithOneLineNamingIt) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& module)> make;  // nothing made: no module
    const char* says;
  };
  const fs::path good = TAVOLIN_OTHER_BUILD_MODULE;
  const auto copy = [good](const fs::path& module) { fs::copy_file(good, module); };
  const auto copyWith = [copy](std::function<void(const fs::path&)> change) {
    return [copy, change](const fs::path& module) {
      copy(module);
      change(module);
    };
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, "is missing"},
      {"foreign",
       [](const fs::path& m) {
         std::ofstream(m) << "not a library";
         ::chmod(m.c_str(), 0644);
       },
       "is not a shared library"},
      {"zero bytes",
       [](const fs::path& m) {
         std::ofstream{m};
         ::chmod(m.c_str(), 0644);
       },
       "is empty"},
      {"cut short", copyWith([](const fs::path& m) { fs::resize_file(m, fs::file_size(m) / 2); }),
       "is cut short"},
      {"FIFO", [](const fs::path& m) { ::mkfifo(m.c_str(), 0644); }, "is not a regular file"},
      {"link", [good](const fs::path& m) { fs::create_symlink(good, m); }, "is a symbolic link"},
      {"group-writable", copyWith([](const fs::path& m) { ::chmod(m.c_str(), 0664); }),
       "may be changed by other users (mode 0664)"},
      {"other owner", copyWith([](const fs::path& m) { (void)::chown(m.c_str(), 4242, 4242); }),
       "belongs to another user (uid 4242)"},
      {"other build", copy, "belongs to another build (0.0.1/0"},
  };
  // A good module in the current folder and on the library path must not be taken.
  const CurrentFolder in_build(TAVOLIN_BINARY_DIR);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "other owner" && ::getuid() != 0) continue;
    const fs::path folder = root_ / "program";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(fs::path(TAVOLIN_BINARY_DIR) / "tabulet", folder / "tabulet");
    const fs::path module = folder / kWindowModuleFile;
    c.make(module);
    const std::string environment =
        "DISPLAY=:7391 LD_LIBRARY_PATH=" + Quote(TAVOLIN_BINARY_DIR) + " ";
    EXPECT_EQ(Run("", environment, (folder / "tabulet").string()), kExitWindowModule);
    EXPECT_NE(stderr_.find(module.string() + " " + c.says), std::string::npos) << stderr_;
    EXPECT_NE(stderr_.find("reinstall"), std::string::npos) << stderr_;
    EXPECT_EQ(std::count(stderr_.begin(), stderr_.end(), '\n'), 1) << stderr_;
  }
}
#endif

TEST(DesktopFile, PassesDesktopFileValidate) {
  const std::string command =
      "desktop-file-validate " +
      Quote(std::string(TAVOLIN_SOURCE_DIR) + "/res/desktop/tavolin.desktop") + " 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tavolin
