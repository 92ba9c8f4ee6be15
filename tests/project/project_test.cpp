/*
 * Checks ResetProject from two sides: the text fields it takes from the language table and the
 * other fields it sets to fixed values. The first test gives each table entry its own text, resets
 * a project and compares the fields through member pointers; the second changes a project
 * beforehand, so that a value surviving the reset shows up. A field is covered once it has a row
 * in one of the two tables or a check of its own.
 */
#include "project/project.h"

#include <gtest/gtest.h>

#include "base/language_table.h"

namespace tavolin {
namespace {

// The member pointer lets one loop read a different field per row, as project.*d.field.
struct LanguageDefault {
  std::string CProject::*field;
  int entry;
};

// The 32 rows use each number from 300 to 331 once. Numbers don't follow the field order:
// CSS_FONTFAM is 311 but CSS_FONTSIZE 312, and heading colours alternate with sizes (322 H1COLOR,
// 323 H1SIZE).
const LanguageDefault kLanguageDefaults[] = {
    {&CProject::LINK_TOP, 330},        {&CProject::LINK_UP, 331},
    {&CProject::MISC_DATEFORMAT, 318}, {&CProject::MISC_SIZETS, 328},
    {&CProject::TEXT_MAINTITLE, 300},  {&CProject::TEXT_FOLDERTITLE, 301},
    {&CProject::TEXT_HOME, 302},       {&CProject::TEXT_ROOT, 329},
    {&CProject::TEXT_UP, 303},         {&CProject::TEXT_COLSIZE, 304},
    {&CProject::TEXT_COLFILE, 305},    {&CProject::TEXT_COLDATE, 306},
    {&CProject::TEXT_COLDESC, 307},    {&CProject::TEXT_TOTAL, 308},
    {&CProject::TEXT_IN, 309},         {&CProject::TEXT_FILE, 310},
    {&CProject::CSS_FONTSIZE, 312},    {&CProject::CSS_FONTFAM, 311},
    {&CProject::CSS_GRIDNTH, 317},     {&CProject::CSS_FSCOLOR, 316},
    {&CProject::CSS_FLCOLOR, 315},     {&CProject::CSS_LINKCOLOR, 313},
    {&CProject::CSS_HOVERCOLOR, 314},  {&CProject::CSS_BACKCOLOR, 319},
    {&CProject::CSS_TEXTCOLOR, 320},   {&CProject::CSS_LINECOLOR, 321},
    {&CProject::CSS_H1COLOR, 322},     {&CProject::CSS_H2COLOR, 324},
    {&CProject::CSS_H3COLOR, 326},     {&CProject::CSS_H1SIZE, 323},
    {&CProject::CSS_H2SIZE, 325},      {&CProject::CSS_H3SIZE, 327},
};

TEST(ResetProject, LanguageDefaultsComeFromTheirEntries) {
  CLanguageTable lang;
  // Distinct texts make a mix-up visible: a CSS_FONTSIZE read from 311 would hold "entry 311"
  // instead of "entry 312".
  for (int n = 300; n <= 331; ++n) lang.Set(n, "entry " + std::to_string(n));
  CProject project;
  ResetProject(project, lang);
  for (const auto& d : kLanguageDefaults)
    EXPECT_EQ(project.*d.field, lang.Text(d.entry)) << d.entry;

  // With no entries set the defaults are empty. The same project is reused, so this also shows
  // that a reset overwrites the texts left by the previous one.
  ResetProject(project, CLanguageTable{});
  for (const auto& d : kLanguageDefaults) EXPECT_EQ(project.*d.field, "") << d.entry;
}

TEST(ResetProject, ClearsEverythingElseToFixedDefaults) {
  CProject project;
  // These values differ from the expected defaults, for instance TABLE_MODE 3 against 0, so a
  // reset that skipped one of them would fail below.
  project.FileName = "Plan.kelo";
  project.FilePath = "/tmp/Plan.kelo";
  project.OUTPUT_TITLE = "index";
  project.SOURCE_FOLDER = "/data/";
  project.SOURCE_INCLUDES = {".jpg"};
  project.SOURCE_EXCLUDES = {"tmp"};
  project.TABLE_MODE = 3;
  project.TABLE_WCUSTOM = "10%";
  project.SORT_FILES = "SD";
  ResetProject(project, CLanguageTable{});

  // A reset project counts as having no unsaved changes.
  EXPECT_EQ(project.Saved, 1);
  EXPECT_EQ(project.TABLE_MODE, 0);
  EXPECT_TRUE(project.SOURCE_INCLUDES.empty());
  EXPECT_TRUE(project.SOURCE_EXCLUDES.empty());
  const std::pair<std::string CProject::*, const char*> fixed[] = {
      {&CProject::FileName, ""},
      {&CProject::FilePath, ""},
      {&CProject::OUTPUT_TITLE, ""},
      {&CProject::OUTPUT_EXT, ""},
      {&CProject::OUTPUT_FOLDER, ""},
      {&CProject::SOURCE_FOLDER, ""},
      {&CProject::SOURCE_SUBFOLDER, "Y"},
      {&CProject::SOURCE_SYSTEM, "N"},
      {&CProject::TABLE_WIDTH, "100%"},
      {&CProject::TABLE_ALIGN, "L"},
      {&CProject::TABLE_WSIZE, "20%"},
      {&CProject::TABLE_WFILE, "60%"},
      {&CProject::TABLE_WDATE, "20%"},
      {&CProject::TABLE_WCUSTOM, ""},
      {&CProject::TABLE_COLORDER, "SFDC"},
      {&CProject::TABLE_SUMMARY, "Y"},
      {&CProject::TABLE_HEADER, "Y"},
      {&CProject::LINK_FILES, "Y"},
      {&CProject::LINK_PREFIX, "./"},
      {&CProject::LINK_HOME, "N"},
      {&CProject::LINK_HOMEURL, "http://www.example.com/"},
      {&CProject::LINK_SPACES, "Y"},
      {&CProject::LINK_FILENAMES, "O"},
      {&CProject::LINK_LINKS, "O"},
      {&CProject::MISC_CREATEDATE, "Y"},
      {&CProject::MISC_SIZEUNIT, "KB"},
      {&CProject::MISC_FOLDERSIZE, "Y"},
      {&CProject::CSS_EXTERN, "N"},
      {&CProject::CSS_LINES, "Y"},
      {&CProject::SORT_FOLDERS, ""},
      {&CProject::SORT_FILES, ""},
      {&CProject::CSS_MODERN, "N"},
      {&CProject::TABLE_FILTER, "N"},
      {&CProject::TABLE_SEARCH, "N"},
      {&CProject::OUTPUT_JSON, "N"},
  };
  // The std::string on the left makes this a comparison of characters, not of pointers.
  for (const auto& [field, value] : fixed) EXPECT_EQ(project.*field, value) << value;
}

}  // namespace
}  // namespace tavolin
