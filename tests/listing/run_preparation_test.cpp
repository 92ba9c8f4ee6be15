#include "listing/run_preparation.h"

#include <gtest/gtest.h>

#include "base/language_table.h"
#include "listing/page_test_support.h"
#include "project/project.h"

namespace tavolin {
namespace {

using testing::DefaultProject;

CProject ReadyProject() {
  CProject project = DefaultProject();
  project.SOURCE_FOLDER = "/srv/files";
  project.OUTPUT_FOLDER = "/srv/www";
  return project;
}

TEST(PrepareRun, ReadyProjectGetsItsFolderSlashes) {
  CProject project = ReadyProject();
  const RunPreparation preparation = PrepareRun(project);
  EXPECT_TRUE(preparation.Ready());
  EXPECT_TRUE(preparation.Warnings.empty());
  EXPECT_EQ(project.SOURCE_FOLDER, "/srv/files/");
  EXPECT_EQ(project.OUTPUT_FOLDER, "/srv/www/");
}

TEST(PrepareRun, NamesEmptyAndRefusedFields) {
  CProject project = ReadyProject();
  project.OUTPUT_FOLDER.clear();
  project.OUTPUT_EXT.clear();
  project.OUTPUT_TITLE = "../index";
  const RunPreparation preparation = PrepareRun(project);
  EXPECT_FALSE(preparation.Ready());
  EXPECT_EQ(preparation.EmptyFields, "OUTPUT.FOLDER, OUTPUT.EXT");
  EXPECT_EQ(preparation.RefusedFields, "OUTPUT.TITLE");
  ASSERT_EQ(preparation.Problems.size(), 1u);
  EXPECT_EQ(preparation.Problems[0], "OUTPUT.TITLE holds characters it may not hold: /");
  EXPECT_EQ(project.SOURCE_FOLDER, "/srv/files");  // left as it was
}

TEST(PrepareRun, ValuesThePagesLeaveOutAreWarnedAbout) {
  CProject project = ReadyProject();
  project.CSS_H1COLOR = "red;}";
  project.LINK_HOMEURL = "data:text/html;base64,PGI+";
  const RunPreparation preparation = PrepareRun(project);
  EXPECT_TRUE(preparation.Ready());
  ASSERT_EQ(preparation.Warnings.size(), 2u);
  EXPECT_TRUE(preparation.Warnings[0].starts_with("CSS.H1COLOR")) << preparation.Warnings[0];
  EXPECT_TRUE(preparation.Warnings[1].starts_with("LINK.HOMEURL")) << preparation.Warnings[1];
}

TEST(ProductAddress, OnlyAWholeAllowedAddress) {
  const struct {
    const char* entry;
    bool allowed;
  } cases[] = {
      {"https://tavolin.example.com/", true},
      {"https://tavolin.example.com", true},
      {"http://www.example.com/tavolin/?lang=en#top", true},
      {"https://tavolin.example.com/\" onmouseover=\"alert(1)", false},
      {"https://tavolin.example.com.evil.example.net/", false},
      {"see https://tavolin.example.com/", false},
      {"https://tavolin.example.com/<b>", false},
      {"", false},
  };
  for (const auto& c : cases) {
    CLanguageTable lang;
    lang.Set(30, c.entry);
    EXPECT_EQ(IsAllowedAddress(c.entry), c.allowed) << c.entry;
    EXPECT_EQ(ProductAddress(lang), c.allowed ? std::string(c.entry) : kInvalidAddressText)
        << c.entry;
  }
}

}  // namespace
}  // namespace tavolin
