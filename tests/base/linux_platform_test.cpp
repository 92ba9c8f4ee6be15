/*
 * Checks where the documents folder is looked for, what the program path names and where errors
 * are printed. The parser of user-dirs.dirs is fed plain strings, while the platform tests build a
 * home folder inside a TempFolder and point HOME and XDG_CONFIG_HOME at it. The environment must
 * be set before DocumentsFolder is called, as that call takes its answer from it.
 */
#include "base/linux_platform.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>

#include "scoped_environment.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

namespace fs = std::filesystem;

TEST(DocumentsFolderFromUserDirs, ReadsTheDocumentsLine) {
  struct Case {
    const char* text;
    const char* folder;
  };
  // An empty folder means that no usable entry was found. Of two valid lines the later one counts,
  // so a then b gives /home/u/b, and the key must match as a whole.
  const Case cases[] = {
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n",
       "/home/u/Documents"},
      {"XDG_DOCUMENTS_DIR=\"${HOME}/Dokumente\"", "/home/u/Dokumente"},
      {"  XDG_DOCUMENTS_DIR = \"/data/docs\"  \r\n", "/data/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"", "/home/u/My \"Docs\""},
      {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"", "/home/u/b"},
      {"XDG_DOCUMENTS_DIR=$HOME/Documents", ""},       // not quoted
      {"XDG_DOCUMENTS_DIR=\"Documents\"", ""},         // relative
      {"XDG_DOCUMENTS_DIR=\"$HOMEX/Documents\"", ""},  // another variable
      {"XDG_DOCUMENTS_DIR=\"$HOME/Documents", ""},     // unterminated
      {"XDG_DOCUMENTS_DIRS=\"/x\"", ""},
      {"#XDG_DOCUMENTS_DIR=\"/x\"", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DocumentsFolderFromUserDirs(c.text, "/home/u"), c.folder) << c.text;
  }
}

TEST(LinuxPlatform, DocumentsFolderFromEnvironment) {
  const TempFolder folder("tavolin-platform");
  const std::string home = folder.Path().string();
  const LinuxPlatform platform;
  {
    ScopedEnvironment home_variable("HOME", home.c_str());
    ScopedEnvironment config_variable("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(platform.DocumentsFolder(), home + "/Documents");  // no user-dirs.dirs

    fs::create_directories(home + "/.config");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the next line reads it.
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n";
    // The same platform object now gives another answer, so the result must not be kept from the
    // first call.
    EXPECT_EQ(platform.DocumentsFolder(), home + "/Papiere");

    fs::create_directories(home + "/cfg");
    std::ofstream(home + "/cfg/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n";
    // The file under .config still exists here, so the result also shows that XDG_CONFIG_HOME goes
    // before it.
    ScopedEnvironment other_config("XDG_CONFIG_HOME", (home + "/cfg").c_str());
    EXPECT_EQ(platform.DocumentsFolder(), "/srv/docs");
  }
}

// A folder, a FIFO or an endless device in place of user-dirs.dirs reads as
// missing, at once.
TEST(LinuxPlatform, UserDirsThatIsNoSmallFileIsIgnored) {
  const TempFolder folder("tavolin-platform");
  const std::string home = folder.Path().string();
  const std::string user_dirs = home + "/.config/user-dirs.dirs";
  ScopedEnvironment home_variable("HOME", home.c_str());
  ScopedEnvironment config_variable("XDG_CONFIG_HOME", nullptr);
  const LinuxPlatform platform;
  const auto make_folder = [&] { fs::create_directories(user_dirs); };
  // Opening a FIFO for reading normally blocks until a writer comes, so a plain open would hang
  // the test here.
  const auto make_fifo = [&] { ASSERT_EQ(::mkfifo(user_dirs.c_str(), 0600), 0); };
  const auto make_zero_link = [&] { fs::create_symlink("/dev/zero", user_dirs); };
  // The first line is a valid entry. Getting the default folder all the same shows that the file
  // is refused for its size and not read in part.
  const auto make_huge = [&] {
    std::ofstream(user_dirs) << "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n" << std::string(1 << 20, '#');
  };
  for (const auto& make : {std::function<void()>(make_folder), std::function<void()>(make_fifo),
                           std::function<void()>(make_zero_link), std::function<void()>(make_huge)}) {
    // Each case needs an empty place, since mkfifo and create_symlink fail on an existing name.
    // For the link, remove_all deletes the link itself and not the device.
    fs::remove_all(home + "/.config");
    fs::create_directories(home + "/.config");
    make();
    EXPECT_EQ(platform.DocumentsFolder(), home + "/Documents");
  }
}

TEST(LinuxPlatform, ProgramPathIsTheRunningFile) {
  const std::string path = LinuxPlatform().ProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  // Compares the files themselves and not the spelling of their paths.
  EXPECT_TRUE(fs::equivalent(path, "/proc/self/exe"));
}

TEST(LinuxPlatform, ShowErrorWritesToStandardErrorWithoutWindow) {
  LinuxPlatform platform;
  EXPECT_EQ(platform.Prompt(), nullptr);
  ::testing::internal::CaptureStderr();
  platform.ShowError("Critical Error", "Line one\nLine two");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Critical Error: Line one\nLine two\n");
}

}  // namespace
}  // namespace tavolin
