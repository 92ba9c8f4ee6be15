/*
 * Drives PageOutput through its cycle of OpenOutput, WriteText and ClosePage, and compares the
 * file's bytes with what was written. The failure tests check that an error reaches the reporter
 * exactly once, sets the shared cancel flag and makes Failed() true.
 */
#include "listing/page_output.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "listing/page_test_support.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

using testing::ReadBytes;
using testing::RecordingReporter;

TEST(PageOutput, ByteOrderMarkCrLfAndReplacement) {
  TempFolder out{"tavolin-page"};
  const std::string path = out.Slash() + "page.html";
  {
    // The old content is longer than the new page, so a file that was overwritten without being
    // cut would show leftovers at its end.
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
  // Each \n gains a \r without a look at what precedes it, so the \r\n passed in comes out as
  // \r\r\n. The literal is split after \xBF because the "a" would otherwise be read as another hex
  // digit.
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
  // 99 characters and the line end make 101 bytes in the file, so 30000 lines come to about 3 MB.
  const std::string line(99, 'x');
  for (int i = 0; i < 30000; ++i) output.WriteText(line + "\n");
  output.ClosePage();
  std::string expected = "\xEF\xBB\xBF";
  for (int i = 0; i < 30000; ++i) expected += line + "\r\n";
  EXPECT_TRUE(ReadBytes(path) == expected);
}

TEST(PageOutput, PageThatCannotBeOpenedIsReportedAndCancels) {
  TempFolder out{"tavolin-page"};
  const std::string path = out.Slash() + "no such folder/index.html";
  std::atomic<bool> cancel{false};
  RecordingReporter reporter;
  PageOutput output(cancel, reporter);
  EXPECT_FALSE(output.OpenOutput(path));
  ASSERT_EQ(reporter.calls.size(), 1u);
  EXPECT_EQ(reporter.calls[0].first, "_wfopen_s");
  EXPECT_EQ(reporter.calls[0].second, "Error: Cannot open file for writing ...\n" + path);
  EXPECT_TRUE(cancel);
  EXPECT_TRUE(output.Failed());
  EXPECT_FALSE(output.IsOpen());
}

TEST(PageOutput, FullDiskIsAFailure) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::atomic<bool> cancel{false};
  RecordingReporter reporter;
  PageOutput output(cancel, reporter);
  // /dev/full opens normally but refuses written data for lack of space, so the error can surface
  // as late as ClosePage; the checks therefore come after it.
  ASSERT_TRUE(output.OpenOutput("/dev/full"));
  output.WriteText("<html>\n");
  output.ClosePage();
  EXPECT_TRUE(output.Failed());
  EXPECT_TRUE(cancel);
  ASSERT_EQ(reporter.calls.size(), 1u);
  EXPECT_EQ(reporter.calls[0].second, "Error: Cannot write file ...\n/dev/full");
}

}  // namespace
}  // namespace tavolin
