/*
 * Checks what happens to a project before a run: PrepareRun completes the folder paths of a usable
 * project in place, and sorts what it finds into problems that prevent the run and warnings that
 * do not. The other tests cover the product address and the file error messages, both taken from a
 * language table with built-in texts to fall back on.
 */
#include "listing/run_preparation.h"

#include <gtest/gtest.h>

#include "base/language_table.h"
#include "listing/page/page_test_support.h"
#include "project/project.h"

namespace tavolin {
namespace {

using testing::DefaultProject;

// The folders deliberately lack their closing slash, so a test can tell whether PrepareRun has
// changed the project.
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
  // Empty fields are gathered into one list joined by ", " and add no entry to Problems; the
  // single problem below belongs to the refused title. Of "../index" just the slash is refused,
  // the dots may stay.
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
  // A warning does not hold up the run, unlike an empty or refused field.
  EXPECT_TRUE(preparation.Ready());
  ASSERT_EQ(preparation.Warnings.size(), 2u);
  EXPECT_TRUE(preparation.Warnings[0].starts_with("CSS.H1COLOR")) << preparation.Warnings[0];
  EXPECT_TRUE(preparation.Warnings[1].starts_with("LINK.HOMEURL")) << preparation.Warnings[1];
}

// The whole entry has to be an address: text before it, a host that merely begins like the allowed
// one, or a quote or angle bracket further on makes it fail, while a path, query and fragment
// pass. A refused entry is replaced entirely by kInvalidAddressText, not shortened to its valid
// part.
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

// The message for a file a run cannot write comes from the language in use,
// names the file and then the system's reason, and names no system function.
TEST(FileErrorTexts, FromTheLanguageWithFileAndReason) {
  CLanguageTable german;
  ASSERT_TRUE(LoadLanguageFile(std::string(TAVOLIN_SOURCE_DIR) + "/res/deutsch.lang", german));
  CLanguageTable english;
  ASSERT_TRUE(LoadLanguageFile(std::string(TAVOLIN_SOURCE_DIR) + "/res/english.lang", english));
  const FileErrorTexts built_in;
  const FileErrorTexts from_english = MakeFileErrorTexts(english);
  // The texts built into FileErrorTexts repeat those in english.lang, so a change to one has to be
  // made in the other too.
  EXPECT_EQ(from_english.Caption, built_in.Caption);
  EXPECT_EQ(from_english.CannotOpen, built_in.CannotOpen);
  EXPECT_EQ(from_english.CannotWrite, built_in.CannotWrite);
  // A language file without the entries keeps the English texts.
  EXPECT_EQ(MakeFileErrorTexts(CLanguageTable()).CannotWrite, built_in.CannotWrite);

  testing::RecordingReporter reporter(MakeFileErrorTexts(german));
  // The %s is part of the file name and has to come out unchanged, which would fail if the
  // finished message were used as a format string.
  reporter.FileNotOpened("/out/%s page.html", "No such file or directory");
  reporter.FileNotWritten("/out/index.css", "No space left on device");
  ASSERT_EQ(reporter.calls.size(), 2u);
  EXPECT_EQ(reporter.calls[0].first, "Seite nicht geschrieben");
  EXPECT_EQ(reporter.calls[0].second,
            "Fehler: Die Datei kann nicht zum Schreiben geöffnet werden ...\n/out/%s page.html\n"
            "(No such file or directory)");
  EXPECT_EQ(reporter.calls[1].second,
            "Fehler: Die Datei kann nicht geschrieben werden ...\n/out/index.css\n"
            "(No space left on device)");
}

}  // namespace
}  // namespace tavolin
