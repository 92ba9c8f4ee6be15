/*
 * Saves and loads project files in a temporary folder and compares fields or exact bytes. Tests
 * write a file by hand or through SaveProject, read it back with LoadProject, and look at three
 * things: which value a field gets when its key is missing, empty or malformed, what happens to
 * lines the program does not know, and which encoding and line ends the file keeps. Saving merges
 * into a file that already exists, so several tests save to the same path more than once. Defaults
 * come partly from a language table that the fixture fills with recognisable texts.
 */
#include "project/project_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "base/language_table.h"
#include "base/text.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

// Every text field the project file stores.
constexpr std::string CProject::*kTextFields[] = {
    &CProject::OUTPUT_TITLE,     &CProject::OUTPUT_EXT,       &CProject::OUTPUT_FOLDER,
    &CProject::SOURCE_FOLDER,    &CProject::SOURCE_SUBFOLDER, &CProject::SOURCE_SYSTEM,
    &CProject::TABLE_WIDTH,      &CProject::TABLE_ALIGN,      &CProject::TABLE_WSIZE,
    &CProject::TABLE_WFILE,      &CProject::TABLE_WDATE,      &CProject::TABLE_WCUSTOM,
    &CProject::TABLE_COLORDER,   &CProject::TABLE_SUMMARY,    &CProject::TABLE_HEADER,
    &CProject::LINK_FILES,       &CProject::LINK_PREFIX,      &CProject::LINK_HOME,
    &CProject::LINK_HOMEURL,     &CProject::LINK_TOP,         &CProject::LINK_UP,
    &CProject::LINK_SPACES,      &CProject::LINK_FILENAMES,   &CProject::LINK_LINKS,
    &CProject::MISC_DATEFORMAT,  &CProject::MISC_CREATEDATE,  &CProject::MISC_SIZEUNIT,
    &CProject::MISC_SIZETS,      &CProject::MISC_FOLDERSIZE,  &CProject::TEXT_MAINTITLE,
    &CProject::TEXT_FOLDERTITLE, &CProject::TEXT_HOME,        &CProject::TEXT_ROOT,
    &CProject::TEXT_UP,          &CProject::TEXT_COLSIZE,     &CProject::TEXT_COLFILE,
    &CProject::TEXT_COLDATE,     &CProject::TEXT_COLDESC,     &CProject::TEXT_TOTAL,
    &CProject::TEXT_IN,          &CProject::TEXT_FILE,        &CProject::CSS_EXTERN,
    &CProject::CSS_FONTSIZE,     &CProject::CSS_FONTFAM,      &CProject::CSS_GRIDNTH,
    &CProject::CSS_LINES,        &CProject::CSS_FSCOLOR,      &CProject::CSS_FLCOLOR,
    &CProject::CSS_LINKCOLOR,    &CProject::CSS_HOVERCOLOR,   &CProject::CSS_BACKCOLOR,
    &CProject::CSS_TEXTCOLOR,    &CProject::CSS_LINECOLOR,    &CProject::CSS_H1COLOR,
    &CProject::CSS_H2COLOR,      &CProject::CSS_H3COLOR,      &CProject::CSS_H1SIZE,
    &CProject::CSS_H2SIZE,       &CProject::CSS_H3SIZE,       &CProject::SORT_FOLDERS,
    &CProject::SORT_FILES,       &CProject::CSS_MODERN,       &CProject::TABLE_FILTER,
    &CProject::OUTPUT_JSON,      &CProject::TABLE_SEARCH,
};

class ProjectFileTest : public ::testing::Test {
 protected:
  ProjectFileTest() {
    // Entry 300 becomes "L300" and so on up to 331, so a default found in a field tells which
    // entry it came from.
    for (int n = 300; n <= 331; ++n) lang_.Set(n, "L" + std::to_string(n));
  }
  std::string PathOf(std::string_view name) const { return (dir_.Path() / name).string(); }
  // Binary mode keeps CR LF and LF exactly as given. The stream is a temporary, closed at the end
  // of the statement, so the bytes are in the file before a test loads it.
  static void Write(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A missing or empty file gives an empty string, not an error.
  static std::string Read(const std::string& path) {
    std::ostringstream out;
    out << std::ifstream(path, std::ios::binary).rdbuf();
    return out.str();
  }
  // A project file as the program writes it: UTF-16 LE with mark, CR LF.
  std::string WriteProject(std::string_view text) const {
    // The name is fixed, so a second call in the same test overwrites the file of the first.
    const std::string path = PathOf("hand.kelo");
    Write(path, "\xFF\xFE" + Utf8ToUtf16Le(text));
    return path;
  }
  CProject Loaded(const std::string& path) const {
    CProject project;
    // The name passed is the same whatever the path, which lets tests see that FileName comes from
    // this argument and not from the path.
    LoadProject(project, lang_, path, "hand.kelo");
    return project;
  }
  CProject Defaults() const {
    CProject project;
    ResetProject(project, lang_);
    return project;
  }
  // Leaves out FilePath, FileName and Saved, so projects from different files can be compared. The
  // mode and the two lists are not strings and cannot be in kTextFields, hence their own lines.
  static void ExpectSameFields(const CProject& a, const CProject& b) {
    for (const auto field : kTextFields) EXPECT_EQ(a.*field, b.*field);
    EXPECT_EQ(a.TABLE_MODE, b.TABLE_MODE);
    EXPECT_EQ(a.SOURCE_INCLUDES, b.SOURCE_INCLUDES);
    EXPECT_EQ(a.SOURCE_EXCLUDES, b.SOURCE_EXCLUDES);
  }

  const TempFolder dir_{"tavolin-project"};
  CLanguageTable lang_;
};

TEST_F(ProjectFileTest, NewFileHasHeaderAndEveryKeyInOrder) {
  CProject project;
  // With an empty language table the fields that take their default from it are empty, so the
  // expected text shows the fixed defaults, such as 20% or SFDC.
  ResetProject(project, CLanguageTable{});
  project.FilePath = PathOf("new.kelo");
  project.Saved = 0;
  ASSERT_TRUE(SaveProject(project));
  EXPECT_EQ(project.Saved, 1);
  // The file does not exist yet, so this is the whole of what a first save produces. A change to a
  // fixed default, to the order of keys or to a section breaks this comparison.
  const std::string expected =
      "// Vornat Tavolin\r\n"
      "[OUTPUT]\r\nTITLE=\r\nEXT=\r\nFOLDER=\r\n"
      "[SOURCE]\r\nFOLDER=\r\nSUBFOLDER=Y\r\nINCLUDES=<INC><NUM>0</NUM></INC>\r\n"
      "EXCLUDES=<EXC><NUM>0</NUM></EXC>\r\nSYSTEM=N\r\n"
      "[TABLE]\r\nMODE=0\r\nWIDTH=100%\r\nALIGN=L\r\nWSIZE=20%\r\nWFILE=60%\r\nWDATE=20%\r\n"
      "WCUSTOM=\r\nSUMMARY=Y\r\nHEADER=Y\r\nCOLORDER=SFDC\r\n"
      "[LINK]\r\nFILES=Y\r\nPREFIX=./\r\nHOME=N\r\nHOMEURL=http://www.example.com/\r\nTOP=\r\n"
      "UP=\r\nSPACES=Y\r\nFILENAMES=O\r\nLINKS=O\r\n"
      "[MISC]\r\nDATEFORMAT=\r\nCREATEDATE=Y\r\nSIZEUNIT=KB\r\nSIZETS=\r\nFOLDERSIZE=Y\r\n"
      "[TEXT]\r\nMAINTITLE=\r\nFOLDERTITLE=\r\nROOT=\r\nHOME=\r\nUP=\r\nCOLSIZE=\r\nCOLFILE=\r\n"
      "COLDATE=\r\nCOLDESC=\r\nTOTAL=\r\nIN=\r\nFILE=\r\n"
      "[CSS]\r\nFONTFAM=\r\nFONTSIZE=\r\nEXTERN=N\r\nGRIDNTH=\r\nLINES=Y\r\nFSCOLOR=\r\n"
      "FLCOLOR=\r\nLINKCOLOR=\r\nHOVERCOLOR=\r\nTEXTCOLOR=\r\nBACKCOLOR=\r\nLINECOLOR=\r\n"
      "H1COLOR=\r\nH2COLOR=\r\nH3COLOR=\r\nH1SIZE=\r\nH2SIZE=\r\nH3SIZE=\r\n"
      "[SORT]\r\nFILES=\r\nFOLDERS=\r\n";
  EXPECT_EQ(Read(project.FilePath), "\xFF\xFE" + Utf8ToUtf16Le(expected));
}

TEST_F(ProjectFileTest, EveryFieldSurvivesSaveAndLoad) {
  CProject saved = Defaults();
  int n = 0;
  // The running number gives every field a different value, so two fields swapped in saving or
  // loading are noticed. The rest of the text tries umlauts, a character that takes two UTF-16
  // units, and quotes and an equals sign inside a value.
  for (const auto field : kTextFields)
    saved.*field = "v" + std::to_string(n++) + " Grüße 😀 a=\"b\"";
  saved.TABLE_MODE = 3;
  saved.SOURCE_INCLUDES = {".jpg", "", "Ä b"};
  saved.SOURCE_EXCLUDES = {"/tmp/"};
  saved.FilePath = PathOf("all.kelo");
  ASSERT_TRUE(SaveProject(saved));

  const CProject loaded = Loaded(saved.FilePath);
  saved.SOURCE_INCLUDES = {".jpg", "Ä b"};  // empty entries are not stored
  ExpectSameFields(loaded, saved);
  EXPECT_EQ(loaded.FilePath, saved.FilePath);
  EXPECT_EQ(loaded.FileName, "hand.kelo");
  EXPECT_EQ(loaded.Saved, 1);
}

TEST_F(ProjectFileTest, ForeignLinesStayAndSavingTwiceKeepsOneCopy) {
  // Each of these must come through a save unchanged, including trailing blanks, blanks around the
  // equals sign, a line ending in LF alone and a section name in lower case.
  const std::string foreign[] = {
      "// Vornat Tavolin\r\n", "FOREIGN=keep me  \r\n",
      "; a comment\r\n",       "\r\n",
      "[Extra]\r\n",           "X = 1\n",
      "[table]\r\n",
  };
  const std::string path =
      WriteProject(foreign[0] + "[OUTPUT]\r\nTITLE=old\r\n" + foreign[1] + foreign[2] + foreign[3] +
                   foreign[4] + foreign[5] + foreign[6] + "MODE=2\r\n");
  CProject project = Loaded(path);
  EXPECT_EQ(project.TABLE_MODE, 2);
  project.OUTPUT_TITLE = "new";
  ASSERT_TRUE(SaveProject(project));
  // The first save adds the missing keys; the second has to find them again and change nothing.
  // Appending them anew would make the file grow with every save.
  const std::string once = Read(path);
  ASSERT_TRUE(SaveProject(project));
  EXPECT_EQ(Read(path), once);

  ASSERT_TRUE(once.starts_with("\xFF\xFE"));
  const std::string text = Utf16LeToUtf8(once.substr(2));
  for (const auto& line : foreign) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  // TITLE is replaced where it stands. EXT was missing and goes in after the last line of the
  // section that is not blank, so the blank line before [Extra] stays behind the added keys.
  EXPECT_NE(text.find("[OUTPUT]\r\nTITLE=new\r\nFOREIGN=keep me  \r\n; a comment\r\nEXT="),
            std::string::npos);
  // The section is found in spite of its lower case and keeps its spelling; no second [TABLE] is
  // added.
  EXPECT_NE(text.find("[table]\r\nMODE=2\r\nWIDTH="), std::string::npos);
  // The leading line break ties a match to the start of a line, so MAINTITLE= does not count as
  // TITLE=. Both sides are lowered because the file says [table]. A first hit without a second
  // means the text occurs exactly once.
  for (const char* once_only : {"\n[OUTPUT]", "\nTITLE=", "\n[TABLE]", "\n[SORT]", "\nFOLDERS="}) {
    const std::string lower = AsciiLower(text);
    const std::string needle = AsciiLower(once_only);
    const size_t first = lower.find(needle);
    EXPECT_NE(first, std::string::npos) << once_only;
    EXPECT_EQ(lower.find(needle, first + 1), std::string::npos) << once_only;
  }
}

TEST_F(ProjectFileTest, LoadedValuesFollowTheReadingRules) {
  const CProject project =
      Loaded(WriteProject("[TEXT]\r\nTOTAL= Total \r\nMAINTITLE=\r\n"
                          "[table]\r\nwsize=\r\nMODE=2x\r\n"
                          "[SOURCE]\r\nINCLUDES=<inc><NUM>1</NUM><id0>  .JPG </id0></inc>\r\n"
                          "EXCLUDES=<exc><num>1</num><id0>tmp</id0></exc>\r\n"));
  // Blanks around a value are dropped on loading.
  EXPECT_EQ(project.TEXT_TOTAL, "Total");
  EXPECT_EQ(project.TEXT_MAINTITLE, "L300");  // empty keeps the language default
  EXPECT_EQ(project.TABLE_WSIZE, "");         // empty is meaningful here
  EXPECT_EQ(project.TABLE_WDATE, "");         // missing too
  EXPECT_EQ(project.CSS_GRIDNTH, "");
  EXPECT_EQ(project.TABLE_WFILE, "60%");
  // Reading stops at the first character that is not a digit, so "2x" gives 2.
  EXPECT_EQ(project.TABLE_MODE, 2);
  // The outer and entry tags match in lower case too. Blanks around the entry go, but its own
  // letter case stays.
  EXPECT_EQ(project.SOURCE_INCLUDES, std::vector<std::string>{".JPG"});
  EXPECT_TRUE(project.SOURCE_EXCLUDES.empty());  // the count tag must match with case
  EXPECT_EQ(project.SORT_FILES, "");

  struct Case {
    const char* value;
    int32_t mode;
  };
  // Text that is no number gives 0, and so does -1. Other numbers are kept even if no layout has
  // them, as 7 and -2 show.
  for (const Case c : {Case{"abc", 0}, Case{"7", 7}, Case{"-1", 0}, Case{"-2", -2}}) {
    const std::string path = WriteProject("[TABLE]\r\nMODE=" + std::string(c.value) + "\r\n");
    CProject dirty;
    // Starting from 5 shows that a result of 0 was set by the load and is not just an old value
    // left in place.
    dirty.TABLE_MODE = 5;
    LoadProject(dirty, lang_, path, "x");
    EXPECT_EQ(dirty.TABLE_MODE, c.mode) << c.value;
  }
}

TEST_F(ProjectFileTest, LongValuesAreCutWithoutSplittingACharacter) {
  std::string emoji;
  for (int i = 0; i < 40000; ++i) emoji += "😀";
  const std::string megabyte(1 << 20, 'x');
  const CProject project =
      Loaded(WriteProject("[OUTPUT]\r\nTITLE=ab" + emoji + "\r\nEXT=" + megabyte + "\r\n"));
  // The limit is 65535 UTF-16 units. "ab" uses 2 and leaves 65533; an emoji needs 2, so 32766 of
  // them fit and take 65532. The one unit left over stays unused, since half a pair would be a
  // broken character. In UTF-8 an emoji is 4 bytes, hence 4 * 32766.
  EXPECT_EQ(project.OUTPUT_TITLE, "ab" + emoji.substr(0, 4 * 32766));
  EXPECT_EQ(project.OUTPUT_EXT, std::string(65535, 'x'));
}

TEST_F(ProjectFileTest, BrokenFilesGiveDefaults) {
  // The fixed seed yields the same noise on every run, so a failure can be repeated.
  std::mt19937 random(3);
  std::string noise;
  for (int i = 0; i < 100000; ++i) noise.push_back(static_cast<char>(random() % 256));
  CProject defaults = Defaults();
  const CProject missing = Loaded(PathOf("missing.kelo"));
  ExpectSameFields(missing, defaults);
  // Path and name are set even though there was nothing to read.
  EXPECT_EQ(missing.FilePath, PathOf("missing.kelo"));
  EXPECT_EQ(missing.FileName, "hand.kelo");
  // A file that exists but holds none of the keys clears the four widths that
  // may be empty; everything else keeps its default.
  for (const auto field : {&CProject::TABLE_WSIZE, &CProject::TABLE_WDATE, &CProject::TABLE_WCUSTOM,
                           &CProject::CSS_GRIDNTH}) {
    defaults.*field = "";
  }
  // An empty file, random bytes, the same bytes marked as UTF-16, and a marked megabyte of zeros:
  // none may crash the load or set a field.
  for (const std::string& bytes :
       {std::string(), noise, "\xFF\xFE" + noise, "\xFF\xFE" + std::string(1 << 20, '\0')}) {
    Write(PathOf("broken.kelo"), bytes);
    ExpectSameFields(Loaded(PathOf("broken.kelo")), defaults);
  }
  std::filesystem::create_directory(PathOf("folder.kelo"));
  // A folder counts as a missing file, not as an empty one, so the comparison uses fresh defaults
  // and not the copy with the four widths cleared above.
  ExpectSameFields(Loaded(PathOf("folder.kelo")), Defaults());
}

TEST_F(ProjectFileTest, LoadTellsAProjectFileFromAnyOtherFile) {
  struct Case {
    const char* name;
    std::string bytes;
    bool project;
  };
  // What counts is a known key inside its own section. One such key is enough, even with an empty
  // value, in lower case and without the header line. In foreign.ini the known words are there,
  // but TITLE stands under [Other] and [OUTPUT] holds an unknown key, so the answer is false.
  const Case cases[] = {
      {"saved.kelo", "\xFF\xFE" + Utf8ToUtf16Le("// Vornat Tavolin\r\n[OUTPUT]\r\nTITLE=x\r\n"),
       true},
      {"one-empty-key.kelo", "[table]\nwsize=\n", true},
      {"page.html", "<!DOCTYPE html>\n<html><body>[OUTPUT] TITLE=x</body></html>\n", false},
      {"foreign.ini", "[OUTPUT]\nNAME=x\n[Other]\nTITLE=y\n", false},
      {"empty.kelo", "", false},
  };
  for (const Case& c : cases) {
    Write(PathOf(c.name), c.bytes);
    CProject project;
    EXPECT_EQ(LoadProject(project, lang_, PathOf(c.name), c.name), c.project) << c.name;
  }
  CProject project;
  EXPECT_FALSE(LoadProject(project, lang_, PathOf("missing.kelo"), "missing.kelo"));
  std::filesystem::create_directory(PathOf("folder.kelo"));
  EXPECT_FALSE(LoadProject(project, lang_, PathOf("folder.kelo"), "folder.kelo"));
}

TEST_F(ProjectFileTest, Utf8FileIsReadAndKeepsItsEncoding) {
  const std::string path = PathOf("utf8.kelo");
  // No mark at the start and bare LF line ends, unlike the files the program creates.
  Write(path, "[OUTPUT]\nTITLE=Grüße\n");
  CProject project = Loaded(path);
  EXPECT_EQ(project.OUTPUT_TITLE, "Grüße");
  ASSERT_TRUE(SaveProject(project));
  const std::string bytes = Read(path);
  // Keys added by the save take over the line ends of the file, as the LF after EXT= shows.
  EXPECT_TRUE(bytes.starts_with("[OUTPUT]\nTITLE=Grüße\nEXT=\n"));  // no header, no mark
  EXPECT_TRUE(IsValidUtf8(bytes));
}

TEST_F(ProjectFileTest, FailedSaveStillCountsAsSaved) {
  CProject project = Defaults();
  project.FilePath = PathOf("no/such/folder/x.kelo");
  project.Saved = 0;
  // Saved becomes 1 even when nothing was written, so the return value is what tells a caller that
  // the save failed.
  EXPECT_FALSE(SaveProject(project));
  EXPECT_EQ(project.Saved, 1);
  // Saving does not create the missing folders.
  EXPECT_FALSE(std::filesystem::exists(project.FilePath));
}

TEST_F(ProjectFileTest, GapInListIsClosedOnTheNextSave) {
  CProject project = Loaded(
      WriteProject("[SOURCE]\r\nINCLUDES=<INC><NUM>3</NUM><ID0>a</ID0><ID2>c</ID2></INC>\r\n"));
  // The count of 3 fixes the length, so the absent ID1 becomes an empty entry between a and c. The
  // save then drops it and numbers the rest anew: c moves from ID2 to ID1 and the count falls to
  // 2.
  EXPECT_EQ(project.SOURCE_INCLUDES, (std::vector<std::string>{"a", "", "c"}));
  ASSERT_TRUE(SaveProject(project));
  EXPECT_NE(Utf16LeToUtf8(Read(project.FilePath))
                .find("INCLUDES=<INC><NUM>2</NUM><ID0>a</ID0><ID1>c</ID1></INC>\r\n"),
            std::string::npos);
}

// The opt-in switches: a project that leaves them off is saved exactly as
// before; one that turns them on gets them in their sections; once in a file a
// switch stays there, so turning it off again is saved too.
TEST_F(ProjectFileTest, SwitchesAreWrittenOnlyOnceUsed) {
  CProject project = Defaults();
  project.FilePath = PathOf("switches.kelo");
  ASSERT_TRUE(SaveProject(project));
  const std::string plain = Utf16LeToUtf8(Read(project.FilePath));
  for (const std::string_view key : {"MODERN=", "FILTER=", "JSON=", "SEARCH="})
    EXPECT_EQ(plain.find(key), std::string::npos) << key;

  project.CSS_MODERN = "Y";
  project.TABLE_FILTER = "Y";
  project.OUTPUT_JSON = "Y";
  project.TABLE_SEARCH = "Y";
  ASSERT_TRUE(SaveProject(project));
  const std::string on = Utf16LeToUtf8(Read(project.FilePath));
  // The header of the following section is part of the searched text, which proves that the switch
  // was added at the end of its own section.
  EXPECT_NE(on.find("FOLDER=\r\nJSON=Y\r\n[SOURCE]"), std::string::npos);
  EXPECT_NE(on.find("COLORDER=SFDC\r\nFILTER=Y\r\nSEARCH=Y\r\n[LINK]"), std::string::npos);
  // L327 is the language default of H3SIZE, set by the fixture.
  EXPECT_NE(on.find("H3SIZE=L327\r\nMODERN=Y\r\n[SORT]"), std::string::npos);
  EXPECT_EQ(Loaded(project.FilePath).CSS_MODERN, "Y");

  // The path is the same as before, so the file already holds a MODERN line. In a file without
  // one, the value N would not add it, as the first save above showed.
  project.CSS_MODERN = "N";
  ASSERT_TRUE(SaveProject(project));
  EXPECT_NE(Utf16LeToUtf8(Read(project.FilePath)).find("MODERN=N\r\n"), std::string::npos);
  const CProject loaded = Loaded(project.FilePath);
  EXPECT_EQ(loaded.CSS_MODERN, "N");
  EXPECT_EQ(loaded.TABLE_FILTER, "Y");
  EXPECT_EQ(loaded.OUTPUT_JSON, "Y");
  EXPECT_EQ(loaded.TABLE_SEARCH, "Y");
}

TEST_F(ProjectFileTest, FileWithoutSwitchesLoadsThemOff) {
  // An empty MODERN counts like a missing one and loads as N. The other three switches do not
  // appear in the file and must load as N too.
  const CProject project = Loaded(WriteProject("[CSS]\r\nMODERN=\r\n[TABLE]\r\nMODE=1\r\n"));
  EXPECT_EQ(project.CSS_MODERN, "N");
  EXPECT_EQ(project.TABLE_FILTER, "N");
  EXPECT_EQ(project.OUTPUT_JSON, "N");
  EXPECT_EQ(project.TABLE_SEARCH, "N");
}

}  // namespace
}  // namespace tavolin
