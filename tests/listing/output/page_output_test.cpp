/*
 * Drives PageOutput against a real file system: open a path, write text in pieces, close, then
 * read the raw bytes back. A cancel flag and a RecordingReporter are passed in at construction, so
 * a test can see a failure in three places: the flag, the reporter's calls and Failed(). The tests
 * hold it to one rule: a finished page replaces the old file as a whole, while a page that fails
 * or is cut short leaves the old file as it was. WritePage runs the full sequence with fresh
 * state, so one path can be written again and again.
 */
#include "listing/output/page_output.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "listing/page/page_test_support.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

using testing::ReadBytes;
using testing::RecordingReporter;

TEST(PageOutput, ByteOrderMarkCrLfAndReplacement) {
  TempFolder out{"tavolin-page"};
  const std::string path = out.Slash() + "page.html";
  {
    // The stream must close at the end of this block, so that the old text is on disk before the
    // page is opened.
    std::ofstream old(path);
    old << "an older and much longer page that must disappear entirely";
  }
  std::atomic<bool> cancel{false};
  RecordingReporter reporter;
  PageOutput output(cancel, reporter);
  EXPECT_FALSE(output.WriteText("dropped"));
  ASSERT_TRUE(output.OpenOutput(path));
  EXPECT_FALSE(output.OpenOutput(path));  // one page at a time
  EXPECT_TRUE(output.WriteText("a\nb"));
  EXPECT_TRUE(output.WriteText("\n\nc\r\n"));
  output.ClosePage();
  EXPECT_FALSE(output.IsOpen());
  EXPECT_FALSE(output.WriteText("dropped"));
  // Each "\n" gains a "\r" even where one already stands before it, so "c\r\n" ends as "c\r\r\n".
  // The literal is split after \xBF because the "a" that follows would otherwise be read as
  // another hex digit.
  EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBF" "a\r\nb\r\n\r\nc\r\r\n");
  EXPECT_FALSE(output.Failed());
  EXPECT_FALSE(cancel);
  EXPECT_TRUE(reporter.calls.empty());
}

TEST(PageOutput, StreamsPagesLargerThanItsBuffer) {
  TempFolder out{"tavolin-page"};
  const std::string path = out.Slash() + "big.html";
  std::atomic<bool> cancel{false};
  RecordingReporter reporter;
  PageOutput output(cancel, reporter);
  ASSERT_TRUE(output.OpenOutput(path));
  const std::string line(99, 'x');
  // Each line is 100 characters going in and 101 bytes on disk, about 3 MB in all; the byte order
  // mark must still appear just once, at the front.
  for (int i = 0; i < 30000; ++i) output.WriteText(line + "\n");
  output.ClosePage();
  std::string expected = "\xEF\xBB\xBF";
  for (int i = 0; i < 30000; ++i) expected += line + "\r\n";
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both texts of 3 MB on a mismatch.
  EXPECT_TRUE(ReadBytes(path) == expected);
}

TEST(PageOutput, PageThatCannotBeOpenedIsReportedWithTheReasonAndCancels) {
  TempFolder out{"tavolin-page"};
  const std::string path = out.Slash() + "no such folder/index.html";
  std::atomic<bool> cancel{false};
  RecordingReporter reporter;
  PageOutput output(cancel, reporter);
  EXPECT_FALSE(output.OpenOutput(path));
  ASSERT_EQ(reporter.calls.size(), 1u);
  EXPECT_EQ(reporter.calls[0].first, "Page not written");
  EXPECT_EQ(reporter.calls[0].second,
            "Error: Cannot open file for writing ...\n" + path + "\n(No such file or directory)");
  EXPECT_TRUE(cancel);
  EXPECT_TRUE(output.Failed());
  EXPECT_FALSE(output.IsOpen());
}

// A device, FIFO or folder where a page belongs is never replaced.
TEST(PageOutput, OnlyRegularFilesAreReplaced) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::atomic<bool> cancel{false};
  RecordingReporter reporter;
  PageOutput output(cancel, reporter);
  EXPECT_FALSE(output.OpenOutput("/dev/full"));
  ASSERT_EQ(reporter.calls.size(), 1u);
  EXPECT_EQ(reporter.calls[0].second,
            "Error: Cannot open file for writing ...\n/dev/full\n(not a regular file)");
  // The device node itself must still be there: renaming a finished page over it would have left a
  // regular file.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST(PageOutput, LinkAtThePageIsReplacedNotWrittenThrough) {
  TempFolder out{"tavolin-page"};
  const std::string victim = out.Slash() + "victim.txt";
  std::ofstream(victim) << "precious";
  const std::string path = out.Slash() + "index.html";
  std::filesystem::create_symlink(victim, path);
  std::atomic<bool> cancel{false};
  RecordingReporter reporter;
  PageOutput output(cancel, reporter);
  ASSERT_TRUE(output.OpenOutput(path));
  output.WriteText("page");
  output.ClosePage();
  EXPECT_EQ(ReadBytes(victim), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBFpage");
}

// A new inode shows that the file was replaced, a new modification time that it was rewritten in
// place; an untouched page changes neither.
struct FileIdentity {
  ino_t inode;
  timespec modified;
};

FileIdentity IdentityOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return {info.st_ino, info.st_mtim};
}

// A failed ASSERT leaves only this helper, not the test that called it. ClosePage must return true
// for an unchanged page as well, because the tests write the same text twice.
void WritePage(const std::string& path, const std::string& text) {
  std::atomic<bool> cancel{false};
  RecordingReporter reporter;
  PageOutput output(cancel, reporter);
  ASSERT_TRUE(output.OpenOutput(path));
  output.WriteText(text);
  EXPECT_TRUE(output.ClosePage());
}

TEST(PageOutput, UnchangedPageIsLeftUntouched) {
  TempFolder out{"tavolin-page"};
  const std::string path = out.Slash() + "index.html";
  const std::string big(3 << 20, 'x');  // beyond the write buffer
  for (const std::string& text : {std::string("short"), big}) {
    WritePage(path, text);
    const FileIdentity before = IdentityOf(path);
    WritePage(path, text);
    const FileIdentity after = IdentityOf(path);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
    // Longer, shorter and different pages replace it.
    for (const std::string& other : {text + "y", text.substr(0, text.size() - 1), "z" + text}) {
      // For "short" the pages are "shorty", "shor" and "zshort", each replacing the one before it.
      WritePage(path, other);
      EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBF" + other);
    }
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

// A run killed in the middle of a page leaves the old page whole, and no
// temporary file behind.
TEST(PageOutput, KilledRunLeavesTheOldPage) {
  TempFolder out{"tavolin-page"};
  const std::string path = out.Slash() + "index.html";
  std::ofstream(path) << "old complete page";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atomic<bool> cancel{false};
    RecordingReporter reporter;
    PageOutput output(cancel, reporter);
    if (output.OpenOutput(path)) {
      // 50000 rows of 22 characters are over a megabyte, and the child dies without reaching
      // ClosePage. SIGKILL cannot be caught, so no destructor runs in the child either.
      for (int i = 0; i < 50000; ++i) output.WriteText("<tr><td>row</td></tr>\n");
    }
    ::raise(SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadBytes(path), "old complete page");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

// Needs a small file system of its own, which only root may mount.
TEST(PageOutput, FullDiskKeepsTheOldPage) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  TempFolder out{"tavolin-page"};
  if (::mount("tmpfs", out.Path().c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  const std::string path = out.Slash() + "index.html";
  std::ofstream(path) << "old complete page";
  {
    std::atomic<bool> cancel{false};
    RecordingReporter reporter;
    PageOutput output(cancel, reporter);
    ASSERT_TRUE(output.OpenOutput(path));
    // 20000 rows come to 460,000 bytes with their line ends, far beyond the 64k of the mount.
    // However many writes follow the first failure, just one report may come out.
    for (int i = 0; i < 20000; ++i) output.WriteText("<tr><td>row</td></tr>\n");
    output.ClosePage();
    EXPECT_TRUE(output.Failed());
    EXPECT_TRUE(cancel);
    ASSERT_EQ(reporter.calls.size(), 1u);
    EXPECT_EQ(reporter.calls[0].second,
              "Error: Cannot write file ...\n" + path + "\n(No space left on device)");
  }
  EXPECT_EQ(ReadBytes(path), "old complete page");
  ::umount(out.Path().c_str());
}

}  // namespace
}  // namespace tavolin
