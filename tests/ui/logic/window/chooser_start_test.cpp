/*
 * Checks where the folder and file choosers open, by filling CAppSettings step by step and asking
 * again after each change. A later assignment outranks the earlier ones, so the order of the steps
 * is the order of precedence read from the bottom up: home, last chosen folder, project's folder.
 */
#include "ui/logic/window/chooser_start.h"

#include <gtest/gtest.h>

#include "app/app_settings.h"

namespace tavolin {
namespace {

// The recent folders of a first start hold the settings folder; the choosers
// must not open there.
TEST(ChooserStart, SourceFolderThenTheLastChosenThenHome) {
  CAppSettings settings;
  settings.DataFolder = "/home/u/Documents/Vornat Tavolin/";
  // A last chosen folder equal to DataFolder counts as none, just like the empty one below.
  settings.MRUSFOLDER = settings.DataFolder;
  EXPECT_EQ(SourceChooserStart(settings, "/home/u"), "/home/u");
  settings.MRUSFOLDER = "";
  EXPECT_EQ(SourceChooserStart(settings, "/home/u"), "/home/u");
  settings.MRUSFOLDER = "/srv/last/";
  EXPECT_EQ(SourceChooserStart(settings, "/home/u"), "/srv/last/");
  settings.Project.SOURCE_FOLDER = "/srv/now/";
  EXPECT_EQ(SourceChooserStart(settings, "/home/u"), "/srv/now/");
}

TEST(ChooserStart, OutputFileSuggestsIndexHtmlInTheOutputFolder) {
  CAppSettings settings;
  settings.DataFolder = "/data/";
  settings.MRUOFOLDER = "/data/";
  OutputFileSuggestion suggestion = SuggestOutputFile(settings, "/home/u");
  EXPECT_EQ(suggestion.folder, "/home/u");
  EXPECT_EQ(suggestion.file_name, "index.html");
  settings.MRUOFOLDER = "/srv/www/";
  EXPECT_EQ(SuggestOutputFile(settings, "/home/u").folder, "/srv/www/");
  settings.Project.OUTPUT_FOLDER = "/srv/site/";
  settings.Project.OUTPUT_TITLE = "list";
  // A title without an extension is not enough: the name stays index.html until OUTPUT_EXT is set
  // too.
  EXPECT_EQ(SuggestOutputFile(settings, "/home/u").file_name, "index.html");
  settings.Project.OUTPUT_EXT = ".htm";
  suggestion = SuggestOutputFile(settings, "/home/u");
  EXPECT_EQ(suggestion.folder, "/srv/site/");
  EXPECT_EQ(suggestion.file_name, "list.htm");
}

}  // namespace
}  // namespace tavolin
