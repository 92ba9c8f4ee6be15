/*
 * Checks how a chosen output path is split into folder, title and extension, and how such a choice
 * is stored. The split either yields three usable parts or nothing at all; storing writes them to
 * the project and remembers the folder in the settings.
 */
#include "ui/logic/files/output_file.h"

#include <gtest/gtest.h>

#include "app/app_settings.h"

namespace tavolin {
namespace {

// The last three fields count only when accepted is true; refused paths leave them empty.
struct SplitCase {
  const char* path;
  bool accepted;
  const char* folder;
  const char* title;
  const char* ext;
};

// GoogleTest finds this overload through the argument's namespace and names a failing case by its
// path.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << '"' << c.path << '"'; }

class SplitOutputFilePathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitOutputFilePathTest, SplitsAtTheLastSlashAndTheLastDot) {
  const SplitCase& c = GetParam();
  const auto choice = SplitOutputFilePath(c.path);
  // Must be an ASSERT: the lines below dereference the result, which is empty for a refused path.
  ASSERT_EQ(choice.has_value(), c.accepted) << c.path;
  if (!c.accepted) return;
  EXPECT_EQ(choice->Folder, c.folder);
  EXPECT_EQ(choice->Title, c.title);
  EXPECT_EQ(choice->Ext, c.ext);
}

// Only a dot after the last slash counts, so "/srv/my.site/page" has no extension. "..html" splits
// at its second dot into "." and ".html", whereas ".html" would leave an empty title and "page." a
// bare dot, and both are refused. A name without a folder is refused too.
INSTANTIATE_TEST_SUITE_P(
    Names, SplitOutputFilePathTest,
    ::testing::Values(
        SplitCase{"/srv/www/index.html", true, "/srv/www/", "index", ".html"},
        SplitCase{"/srv/www/list.v2.htm", true, "/srv/www/", "list.v2", ".htm"},
        SplitCase{"/a b/ #50% off .html", true, "/a b/", " #50% off ", ".html"},
        SplitCase{"/srv/my.site/page.HTML", true, "/srv/my.site/", "page", ".HTML"},
        SplitCase{"/index.html", true, "/", "index", ".html"},
        SplitCase{"/srv/www/..html", true, "/srv/www/", ".", ".html"},
        SplitCase{"/srv/www/.html", false, "", "", ""},
        SplitCase{"/srv/www/page.", false, "", "", ""},
        SplitCase{"/srv/www/page", false, "", "", ""},
        SplitCase{"/srv/my.site/page", false, "", "", ""},
        SplitCase{"/srv/www/", false, "", "", ""},
        SplitCase{"index.html", false, "", "", ""},
        SplitCase{"", false, "", "", ""}));

TEST(ApplyOutputFileChoiceTest, StoresTheFileAndMarksTheProjectChanged) {
  CAppSettings settings;
  // Starts out as saved, so the 0 checked at the end must come from the call.
  settings.Project.Saved = 1;
  ApplyOutputFileChoice({"/srv/www/", "index", ".html"}, settings);
  EXPECT_EQ(settings.Project.OUTPUT_FOLDER, "/srv/www/");
  EXPECT_EQ(settings.Project.OUTPUT_TITLE, "index");
  EXPECT_EQ(settings.Project.OUTPUT_EXT, ".html");
  EXPECT_EQ(settings.MRUOFOLDER, "/srv/www/");
  EXPECT_EQ(settings.Project.Saved, 0);
}

}  // namespace
}  // namespace tavolin
