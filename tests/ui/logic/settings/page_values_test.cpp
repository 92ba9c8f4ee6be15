/*
 * Checks how a project's fields become the HTML shown on the settings page. ProjectValues takes
 * the project, the language table and the program folder and gives an ordered list of ids with
 * their HTML; the fixture collects it by id, so a test sets a field and reads back its element.
 * Numbered language texts such as "E63" make an expectation name the entry it came from. Covered
 * are coded fields, fallbacks, escaping, colour samples and the two command lines.
 * StoreShownDefaults works the other way and writes defaults into the project.
 */
#include "ui/logic/settings/page_values.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/language_table.h"
#include "project/project.h"

namespace tavolin {
namespace {

// The expected command lines hold this folder, with its closing slash, directly followed by the
// program's name.
constexpr std::string_view kProgramFolder = "/opt/tavolin/";

// Builds the span expected around the folder, subfolder and layout values. The argument goes in
// unchanged, so a caller passes HTML that is already escaped.
std::string Green(std::string_view html) {
  return "<span style=\"color:seagreen;\">" + std::string(html) + "</span>";
}

// GoogleTest builds a new fixture for each test, so the language entries and project fields that
// one test changes do not reach the next.
class PageValuesTest : public ::testing::Test {
 protected:
  PageValuesTest() {
    // Entry n reads "En"; a blank table would hide a wrong number.
    for (int n = 0; n < CLanguageTable::kSize; ++n) lang_.Set(n, "E" + std::to_string(n));
    // ResetProject is given the table, so the entries have to be filled before this call.
    ResetProject(project_, lang_);
  }
  // Computes the values anew on each call, so it reflects the project and table as they are at
  // that moment. The map loses the page order and would hide a repeated id; the order test
  // therefore reads ProjectValues directly.
  std::map<std::string, std::string> Values() const {
    std::map<std::string, std::string> by_id;
    for (const PageValue& value : ProjectValues(project_, lang_, kProgramFolder)) {
      by_id[value.id] = value.html;
    }
    return by_id;
  }
  // A missing id makes at() throw, which fails the test, instead of passing for an empty element.
  std::string Html(const std::string& id) const { return Values().at(id); }

  CLanguageTable lang_;
  CProject project_;
};

TEST_F(PageValuesTest, ClassicElementsInPageOrderThenThePageFormSwitches) {
  const std::vector<std::string> expected = {
      "FILE_NAME",   "FILE_PATH",  "OUTPUT_PATH", "COMMAND",    "WATCH",       "FOLDER",
      "SUBFOLDER",
      "INCL",        "EXCL",       "SYSHID",      "SORTFILES",  "SORTFOLDERS", "MODE",
      "TABLE",       "WALIGN",     "WSIZE",       "WFILE",      "WDATE",       "WCUSTOM",
      "COLORDER",    "SUMMARY",    "HEADER",      "LINKFILES",  "LINKPREFIX",  "LINKHOME",
      "LINKURL",     "LINKTOP",    "LINKUP",      "CONVSPACES", "CONVURI",     "CONVFN",
      "DATEFORMAT",  "CREATEDATE", "SIZEUNIT",    "SIZETS",     "FOLDERSIZE",  "MAINTITLE",
      "FOLDERTITLE", "ROOTTEXT",   "HOMETEXT",    "UPTEXT",     "COLSIZE",     "COLFILE",
      "COLDATE",     "COLDESC",    "TEXTTOTAL",   "TEXTIN",     "TEXTFILE",    "FONTFAM",
      "FONTSIZE",    "EXTERNCSS",  "GRIDNTH",     "CSSLINES",   "LINKCOLOR",   "HOVERCOLOR",
      "FLCOLOR",     "FSCOLOR",    "TEXTCOLOR",   "BACKCOLOR",  "LINECOLOR",   "H1COLOR",
      "H2COLOR",     "H3COLOR",    "H1SIZE",      "H2SIZE",     "H3SIZE",      "JSON",
      "FILTER",      "SEARCH",     "MODERN"};
  // Whole lists are compared, so a missing, extra, repeated or moved element fails the test.
  std::vector<std::string> ids;
  for (const PageValue& value : ProjectValues(project_, lang_, kProgramFolder)) {
    ids.push_back(value.id);
  }
  EXPECT_EQ(ids, expected);
}

TEST_F(PageValuesTest, CodedFieldsShowTheirLanguageTexts) {
  struct Case {
    // A pointer to member lets one table drive many different string fields.
    std::string CProject::*field;
    const char* id;
    const char* value;
    // A string rather than a literal, because the subfolder rows build theirs with Green.
    std::string shown;
  };
  // Codes are matched exactly, with case and spaces. A switch is on only for "Y", so "y", " Y" and
  // "Yes" show the text for off. Other codes fall back to one entry when unknown or empty: "XX"
  // and "sd" both give E342, the text of "NA". Date formats are compared as text, so "02" is not
  // format 2 and shows E168. SIZETS has no such fallback entry and shows the word "undefined".
  const Case cases[] = {
      {&CProject::SOURCE_SUBFOLDER, "SUBFOLDER", "Y", Green("E63")},
      {&CProject::SOURCE_SUBFOLDER, "SUBFOLDER", "N", Green("E62")},
      {&CProject::SOURCE_SUBFOLDER, "SUBFOLDER", "y", Green("E62")},
      {&CProject::SOURCE_SUBFOLDER, "SUBFOLDER", "", Green("E62")},
      {&CProject::SOURCE_SYSTEM, "SYSHID", "Y", "E227"},
      {&CProject::SOURCE_SYSTEM, "SYSHID", "", "E226"},
      {&CProject::SORT_FILES, "SORTFILES", "NA", "E342"},
      {&CProject::SORT_FILES, "SORTFILES", "ND", "E343"},
      {&CProject::SORT_FILES, "SORTFILES", "DA", "E344"},
      {&CProject::SORT_FILES, "SORTFILES", "DD", "E345"},
      {&CProject::SORT_FILES, "SORTFILES", "SA", "E346"},
      {&CProject::SORT_FILES, "SORTFILES", "SD", "E347"},
      {&CProject::SORT_FILES, "SORTFILES", "XX", "E342"},
      {&CProject::SORT_FILES, "SORTFILES", "sd", "E342"},
      {&CProject::SORT_FILES, "SORTFILES", "", "E342"},
      {&CProject::SORT_FOLDERS, "SORTFOLDERS", "NA", "E362"},
      {&CProject::SORT_FOLDERS, "SORTFOLDERS", "ND", "E363"},
      {&CProject::SORT_FOLDERS, "SORTFOLDERS", "DA", "E364"},
      {&CProject::SORT_FOLDERS, "SORTFOLDERS", "DD", "E365"},
      {&CProject::SORT_FOLDERS, "SORTFOLDERS", "SA", "E366"},
      {&CProject::SORT_FOLDERS, "SORTFOLDERS", "SD", "E367"},
      {&CProject::SORT_FOLDERS, "SORTFOLDERS", "S", "E362"},
      {&CProject::SORT_FOLDERS, "SORTFOLDERS", "", "E362"},
      {&CProject::TABLE_ALIGN, "WALIGN", "C", "E273"},
      {&CProject::TABLE_ALIGN, "WALIGN", "R", "E274"},
      {&CProject::TABLE_ALIGN, "WALIGN", "L", "E272"},
      {&CProject::TABLE_ALIGN, "WALIGN", "c", "E272"},
      {&CProject::TABLE_COLORDER, "COLORDER", "SFDC", "E233"},
      {&CProject::TABLE_COLORDER, "COLORDER", "FSDC", "E234"},
      {&CProject::TABLE_COLORDER, "COLORDER", "FDSC", "E235"},
      {&CProject::TABLE_COLORDER, "COLORDER", "DFSC", "E236"},
      {&CProject::TABLE_COLORDER, "COLORDER", "CFSD", "E237"},
      {&CProject::TABLE_COLORDER, "COLORDER", "CSFD", "E238"},
      {&CProject::TABLE_COLORDER, "COLORDER", "CDFS", "E239"},
      {&CProject::TABLE_COLORDER, "COLORDER", "DCFS", "E233"},
      {&CProject::TABLE_COLORDER, "COLORDER", "", "E233"},
      {&CProject::TABLE_SUMMARY, "SUMMARY", "Y", "E94"},
      {&CProject::TABLE_SUMMARY, "SUMMARY", "N", "E95"},
      {&CProject::TABLE_HEADER, "HEADER", "Y", "E98"},
      {&CProject::TABLE_HEADER, "HEADER", "", "E99"},
      {&CProject::LINK_FILES, "LINKFILES", "Y", "E126"},
      {&CProject::LINK_FILES, "LINKFILES", "YO", "E277"},
      {&CProject::LINK_FILES, "LINKFILES", "N", "E127"},
      {&CProject::LINK_FILES, "LINKFILES", "yo", "E127"},
      {&CProject::LINK_HOME, "LINKHOME", "Y", "E132"},
      {&CProject::LINK_HOME, "LINKHOME", "N", "E133"},
      {&CProject::LINK_TOP, "LINKTOP", "Y", "E502"},
      {&CProject::LINK_TOP, "LINKTOP", "", "E503"},
      {&CProject::LINK_UP, "LINKUP", "Y", "E506"},
      {&CProject::LINK_UP, "LINKUP", "N", "E507"},
      {&CProject::LINK_SPACES, "CONVSPACES", "Y", "E139"},
      {&CProject::LINK_SPACES, "CONVSPACES", "N", "E138"},
      {&CProject::LINK_LINKS, "CONVURI", "L", "E143"},
      {&CProject::LINK_LINKS, "CONVURI", "U", "E144"},
      {&CProject::LINK_LINKS, "CONVURI", "O", "E142"},
      {&CProject::LINK_LINKS, "CONVURI", "l", "E142"},
      {&CProject::LINK_FILENAMES, "CONVFN", "L", "E148"},
      {&CProject::LINK_FILENAMES, "CONVFN", "U", "E149"},
      {&CProject::LINK_FILENAMES, "CONVFN", "", "E147"},
      {&CProject::MISC_DATEFORMAT, "DATEFORMAT", "1", "E168"},
      {&CProject::MISC_DATEFORMAT, "DATEFORMAT", "2", "E169"},
      {&CProject::MISC_DATEFORMAT, "DATEFORMAT", "3", "E170"},
      {&CProject::MISC_DATEFORMAT, "DATEFORMAT", "4", "E171"},
      {&CProject::MISC_DATEFORMAT, "DATEFORMAT", "5", "E278"},
      {&CProject::MISC_DATEFORMAT, "DATEFORMAT", "6", "E279"},
      {&CProject::MISC_DATEFORMAT, "DATEFORMAT", "7", "E280"},
      {&CProject::MISC_DATEFORMAT, "DATEFORMAT", "8", "E281"},
      {&CProject::MISC_DATEFORMAT, "DATEFORMAT", "9", "E282"},
      {&CProject::MISC_DATEFORMAT, "DATEFORMAT", "10", "E283"},
      {&CProject::MISC_DATEFORMAT, "DATEFORMAT", "02", "E168"},
      {&CProject::MISC_DATEFORMAT, "DATEFORMAT", "11", "E168"},
      {&CProject::MISC_CREATEDATE, "CREATEDATE", "Y", "E174"},
      {&CProject::MISC_CREATEDATE, "CREATEDATE", "N", "E175"},
      {&CProject::MISC_SIZEUNIT, "SIZEUNIT", "B", "E178"},
      {&CProject::MISC_SIZEUNIT, "SIZEUNIT", "A", "E182"},
      {&CProject::MISC_SIZEUNIT, "SIZEUNIT", "KB", "E179"},
      {&CProject::MISC_SIZEUNIT, "SIZEUNIT", "MB", "E179"},
      {&CProject::MISC_SIZETS, "SIZETS", "P", "E286"},
      {&CProject::MISC_SIZETS, "SIZETS", "C", "E287"},
      {&CProject::MISC_SIZETS, "SIZETS", "I", "E288"},
      {&CProject::MISC_SIZETS, "SIZETS", "X", "undefined"},
      {&CProject::MISC_SIZETS, "SIZETS", "p", "undefined"},
      {&CProject::MISC_SIZETS, "SIZETS", "", "undefined"},
      {&CProject::MISC_FOLDERSIZE, "FOLDERSIZE", "Y", "E248"},
      {&CProject::MISC_FOLDERSIZE, "FOLDERSIZE", "N", "E249"},
      {&CProject::CSS_EXTERN, "EXTERNCSS", "Y", "E253"},
      {&CProject::CSS_EXTERN, "EXTERNCSS", "N", "E252"},
      {&CProject::CSS_LINES, "CSSLINES", "Y", "E260"},
      {&CProject::CSS_LINES, "CSSLINES", " Y", "E261"},
      {&CProject::OUTPUT_JSON, "JSON", "Y", "E662"},
      {&CProject::OUTPUT_JSON, "JSON", "N", "E663"},
      {&CProject::OUTPUT_JSON, "JSON", "y", "E663"},
      {&CProject::TABLE_FILTER, "FILTER", "Y", "E657"},
      {&CProject::TABLE_FILTER, "FILTER", "N", "E658"},
      {&CProject::TABLE_FILTER, "FILTER", "", "E658"},
      {&CProject::TABLE_SEARCH, "SEARCH", "Y", "E812"},
      {&CProject::TABLE_SEARCH, "SEARCH", "N", "E813"},
      {&CProject::TABLE_SEARCH, "SEARCH", "y", "E813"},
      {&CProject::CSS_MODERN, "MODERN", "Y", "E652"},
      {&CProject::CSS_MODERN, "MODERN", "N", "E653"},
      {&CProject::CSS_MODERN, "MODERN", "Yes", "E653"},
  };
  for (const Case& c : cases) {
    // The dot binds tighter than ".*", so this writes to the project field that c.field points to.
    // A field keeps the value of its last row while the loop goes on, so a row may rely only on
    // the field it sets itself.
    project_.*c.field = c.value;
    EXPECT_EQ(Html(c.id), c.shown) << c.id << " = \"" << c.value << "\"";
  }
}

TEST_F(PageValuesTest, LayoutShowsItsTextInGreen) {
  // Mode 3 uses entry 508, so the entry cannot be computed as 76 plus the mode. Modes outside 0 to
  // 3, on either side, show the text of mode 0.
  const std::pair<int32_t, const char*> cases[] = {{0, "E76"},  {1, "E77"}, {2, "E78"},
                                                   {3, "E508"}, {7, "E76"}, {-1, "E76"}};
  for (const auto& [mode, text] : cases) {
    project_.TABLE_MODE = mode;
    EXPECT_EQ(Html("MODE"), Green(text)) << mode;
  }
}

TEST_F(PageValuesTest, EmptyFieldsShowTheirFallbacks) {
  project_.FileName = "";
  project_.FilePath = "";
  project_.OUTPUT_FOLDER = project_.OUTPUT_TITLE = project_.OUTPUT_EXT = "";
  project_.SOURCE_FOLDER = "";
  project_.TABLE_WSIZE = project_.TABLE_WDATE = project_.TABLE_WCUSTOM = "";
  project_.LINK_PREFIX = project_.TEXT_MAINTITLE = project_.CSS_GRIDNTH = "";
  // This copy does not follow later changes to the project, which is why the checks after the next
  // assignments call Html again.
  const auto values = Values();
  EXPECT_EQ(values.at("FILE_NAME"), "");
  EXPECT_EQ(values.at("FILE_PATH"), "E52");
  EXPECT_EQ(values.at("OUTPUT_PATH"), "E52");
  // The fallback gets the same green span as a real folder, while the output path shows the same
  // entry 52 plain.
  EXPECT_EQ(values.at("FOLDER"), Green("E52"));
  EXPECT_EQ(values.at("WSIZE"), "E82");
  EXPECT_EQ(values.at("WDATE"), "E87");
  EXPECT_EQ(values.at("WCUSTOM"), "E90");
  // Free texts without a fallback leave their element empty.
  EXPECT_EQ(values.at("LINKPREFIX"), "");
  EXPECT_EQ(values.at("MAINTITLE"), "");
  EXPECT_EQ(values.at("GRIDNTH"), "");

  project_.OUTPUT_TITLE = "index";  // any part of the output path shows it
  project_.SOURCE_FOLDER = "/srv/media/";
  EXPECT_EQ(Html("OUTPUT_PATH"), "index");
  EXPECT_EQ(Html("FOLDER"), Green("/srv/media/"));
}

TEST_F(PageValuesTest, PatternListsJoinEscapedEntries) {
  lang_.Set(66, "<i>all files</i>");  // a language text keeps its markup here
  project_.SOURCE_INCLUDES = {};
  EXPECT_EQ(Html("INCL"), "<i>all files</i>");
  project_.SOURCE_INCLUDES = {".jpg"};
  EXPECT_EQ(Html("INCL"), ".jpg");
  // Each entry is escaped before the entries are joined, so the break between them remains markup
  // while the "<" inside the second becomes a reference.
  project_.SOURCE_INCLUDES = {"a", "x<y & \"z\""};
  EXPECT_EQ(Html("INCL"), "a<br>x&lt;y &amp; &quot;z&quot;");
  project_.SOURCE_EXCLUDES = {};
  EXPECT_EQ(Html("EXCL"), "E69");
  // An empty entry in the middle is not skipped: three entries give two breaks, here side by side.
  project_.SOURCE_EXCLUDES = {"/tmp/", "", ".bak"};
  EXPECT_EQ(Html("EXCL"), "/tmp/<br><br>.bak");
}

TEST_F(PageValuesTest, ProjectTextsAndCodeTextsAreShownAsText) {
  const std::string attack = "'</script><img src=x onerror=alert(1)>\"&";
  // Pointers let one loop fill fields of different kinds: paths, free texts, sizes and, with
  // SORT_FILES, a coded field.
  for (std::string* text :
       {&project_.FileName, &project_.FilePath, &project_.OUTPUT_FOLDER, &project_.SOURCE_FOLDER,
        &project_.TABLE_WIDTH, &project_.TABLE_WSIZE, &project_.LINK_PREFIX, &project_.LINK_HOMEURL,
        &project_.TEXT_MAINTITLE, &project_.TEXT_FILE, &project_.CSS_FONTFAM, &project_.CSS_H3SIZE,
        &project_.SORT_FILES}) {
    *text = attack;
  }
  project_.SOURCE_INCLUDES = {attack};
  lang_.Set(342, "<b>A & Z</b>");  // a code's text is escaped like the value it stands for
  const auto values = Values();
  // Angle brackets, the double quote and the ampersand become references; the apostrophe stays as
  // it is.
  const std::string escaped = "'&lt;/script&gt;&lt;img src=x onerror=alert(1)&gt;&quot;&amp;";
  for (const char* id : {"FILE_NAME", "TABLE", "WSIZE", "LINKPREFIX", "LINKURL", "MAINTITLE",
                         "TEXTFILE", "FONTFAM", "H3SIZE", "INCL"}) {
    EXPECT_EQ(values.at(id), escaped) << id;
  }
  // Only the inner text is escaped; the span around it must stay markup.
  EXPECT_EQ(values.at("FOLDER"), Green(escaped));
  // The text put into SORT_FILES matches no code, so the fallback entry 342 is shown and the
  // field's own text does not appear.
  EXPECT_EQ(values.at("SORTFILES"), "&lt;b&gt;A &amp; Z&lt;/b&gt;");
  // Goes through every element, including those without an exact expectation above, such as
  // FILE_PATH and COMMAND.
  for (const auto& [id, html] : values) {
    EXPECT_EQ(html.find("<img"), std::string::npos) << id;
    EXPECT_EQ(html.find("</script"), std::string::npos) << id;
  }
}

// A colour value has a small sample of its colour beside it, only for values
// a style attribute takes as they are; the sample is hidden from screen readers.
TEST_F(PageValuesTest, ColourValuesCarryASwatch) {
  // Both the "#" notation and a colour name get a sample, and the value appears twice: as text and
  // inside the style attribute.
  project_.CSS_LINKCOLOR = "#1B60A1";
  project_.CSS_H1COLOR = "SteelBlue";
  // In a style attribute the semicolon would end the declaration and begin a second one, so this
  // value is shown as text without a sample.
  project_.CSS_TEXTCOLOR = "red;background:url(x)";
  project_.CSS_BACKCOLOR = "not a colour";
  project_.CSS_GRIDNTH = "";
  project_.CSS_H1SIZE = "2em";
  const auto values = Values();
  EXPECT_EQ(values.at("LINKCOLOR"),
            "#1B60A1<span class=\"swatch\" aria-hidden=\"true\" style=\"background: "
            "#1B60A1;\"></span>");
  EXPECT_NE(values.at("H1COLOR").find("style=\"background: SteelBlue;\""), std::string::npos);
  EXPECT_EQ(values.at("TEXTCOLOR"), "red;background:url(x)");
  EXPECT_EQ(values.at("BACKCOLOR"), "not a colour");
  // An empty field stays fully empty, with no sample element either.
  EXPECT_EQ(values.at("GRIDNTH"), "");
  EXPECT_EQ(values.at("H1SIZE"), "2em");
}

TEST_F(PageValuesTest, ShownDefaultsAreStoredWithoutMarkingAChange) {
  // Trying both marks catches a StoreShownDefaults that sets Saved to a fixed value, since one of
  // the rounds would then differ. The two fields are emptied again in each round because the round
  // before has filled them.
  for (const uint8_t saved : {uint8_t{0}, uint8_t{1}}) {
    project_.TABLE_WIDTH = "";
    project_.TABLE_WFILE = "";
    project_.Saved = saved;
    StoreShownDefaults(project_);
    EXPECT_EQ(project_.TABLE_WIDTH, "100%");
    EXPECT_EQ(project_.TABLE_WFILE, "auto");
    EXPECT_EQ(project_.Saved, saved);
    // The page shows the same text that was stored, so what the user sees and what the project
    // holds agree.
    EXPECT_EQ(Html("TABLE"), "100%");
    EXPECT_EQ(Html("WFILE"), "auto");
  }
  project_.TABLE_WIDTH = "80%";
  // "0" is a text like others and counts as filled in, so "auto" does not replace it.
  project_.TABLE_WFILE = "0";
  StoreShownDefaults(project_);
  EXPECT_EQ(project_.TABLE_WIDTH, "80%");
  EXPECT_EQ(project_.TABLE_WFILE, "0");
}

TEST_F(PageValuesTest, CommandLineIsEscapedAndNotesAPercentSign) {
  project_.FilePath = "/home/ann/p&q.kelo";
  // With a source folder set the command line is shown; emptying the field further down brings up
  // entry 402 instead.
  project_.SOURCE_FOLDER = "/srv/";
  project_.OUTPUT_FOLDER = "/var/www/";
  project_.OUTPUT_TITLE = "index";
  project_.OUTPUT_EXT = ".html";
  // The path is quoted for the shell and the line is then escaped for HTML, so the "&" reads
  // "&amp;" here while the page displays a plain "&".
  EXPECT_EQ(Html("COMMAND"), "'/opt/tavolin/tabulet' --run '/home/ann/p&amp;q.kelo'");
  project_.FilePath = "/home/ann/100%.kelo";
  // The percent sign itself stays unchanged; the note, entry 640, follows on a line of its own.
  EXPECT_EQ(Html("COMMAND"), "'/opt/tavolin/tabulet' --run '/home/ann/100%.kelo'<br>E640");
  // A text that stands in for the line gets no note, even with a "%" in it.
  lang_.Set(402, "50% done");
  project_.SOURCE_FOLDER = "";
  EXPECT_EQ(Html("COMMAND"), "50% done");
  EXPECT_EQ(Html("WATCH"), "50% done");
}

TEST_F(PageValuesTest, WatchLineBesideTheRunLineWithItsServiceLine) {
  // A single-quoted shell text cannot contain an apostrophe. The quoting closes the text, adds an
  // escaped apostrophe and opens it again, which turns "it's" into it'\''s.
  project_.FilePath = "/home/ann/it's.kelo";
  project_.SOURCE_FOLDER = "/srv/";
  project_.OUTPUT_FOLDER = "/var/www/";
  project_.OUTPUT_TITLE = "index";
  project_.OUTPUT_EXT = ".html";
  // The second line enables a systemd user service whose instance name comes from running
  // systemd-escape on the path. Quotes inside "$( )" are parsed on their own by the shell, so the
  // single-quoted path works there although the whole name stands in double quotes. Those double
  // quotes appear as references because the line is HTML.
  EXPECT_EQ(Html("WATCH"),
            "'/opt/tavolin/tabulet' --watch '/home/ann/it'\\''s.kelo'<br>"
            "systemctl --user enable --now &quot;tavolin-watch@$(systemd-escape --path "
            "'/home/ann/it'\\''s.kelo').service&quot;");
}

}  // namespace
}  // namespace tavolin
