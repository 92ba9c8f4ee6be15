#include "listing/output/replacing_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "listing/page/page_test_support.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

size_t EntriesIn(const std::filesystem::path& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                           std::filesystem::directory_iterator()));
}

// A new file appears complete under its name; one made at the path by
// someone else while the bytes were written is replaced as a whole.
TEST(ReplacingFile, NewFileAndFileThatAppearedMeanwhile) {
  for (const bool appears : {false, true}) {
    TempFolder out{"tavolin-replace"};
    const std::string path = out.Slash() + "page.html";
    ReplacingFile file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.Write("new page"));
    if (appears) std::ofstream(path) << "made by another run";
    EXPECT_EQ(file.Commit(), ReplacingFile::Outcome::kReplaced);
    EXPECT_EQ(testing::ReadBytes(path), "new page");
    EXPECT_EQ(EntriesIn(out.Path()), 1u);
  }
}

// A date of making alone does not make a page new; any other change does,
// and then the new date goes with it.
TEST(ReplacingFile, ReplaceableBytesAloneLeaveTheOldFile) {
  struct Case {
    std::string before, date, after;  // written: before, the date replaceably, after
    std::string old_file;
    ReplacingFile::Outcome outcome;
    std::string result;
  };
  using Outcome = ReplacingFile::Outcome;
  const Case cases[] = {
      {"head ", "12:01", " end", "head 11:59 end", Outcome::kUnchanged, "head 11:59 end"},
      {"head ", "12:01", " END", "head 11:59 end", Outcome::kReplaced, "head 12:01 END"},
      {"HEAD ", "12:01", " end", "head 11:59 end", Outcome::kReplaced, "HEAD 12:01 end"},
      {"head ", "12:01", " end and more", "head 11:59 end", Outcome::kReplaced,
       "head 12:01 end and more"},
      {"head ", "12:01", "", "head 11:59 end", Outcome::kReplaced, "head 12:01"},
      {"head ", "12:01", " end", "head", Outcome::kReplaced, "head 12:01 end"},
      {"head ", "12:01", " end", "", Outcome::kReplaced, "head 12:01 end"},
  };
  for (const Case& c : cases) {
    TempFolder out{"tavolin-replace"};
    const std::string path = out.Slash() + "page.html";
    if (!c.old_file.empty()) std::ofstream(path, std::ios::binary) << c.old_file;
    ReplacingFile file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.Write(c.before));
    ASSERT_TRUE(file.WriteReplaceable(c.date));
    if (!c.after.empty()) ASSERT_TRUE(file.Write(c.after));
    EXPECT_EQ(file.Commit(), c.outcome) << c.result;
    EXPECT_EQ(testing::ReadBytes(path), c.result);
    EXPECT_EQ(EntriesIn(out.Path()), 1u);
  }
}

}  // namespace
}  // namespace tavolin
