/*
 * Checks the settings page, which is made in two steps: ComposeSettingsPage builds the HTML from a
 * language table and the program folder, and FillPageValues then puts the values from
 * ProjectValues into the elements with matching ids. Tests with a numbered table trace texts to
 * their entries, while those with the shipped English and German files look at placeholders, ids
 * and link names in real texts. Many checks take one line of the page at a time and so depend on a
 * table row standing on a single line. PlainText and FileUrlOf, which turn markup into words and
 * paths into addresses, have tests of their own.
 */
#include "ui/logic/settings/settings_page.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "base/language_table.h"
#include "project/project.h"
#include "ui/logic/files/file_url.h"
#include "ui/logic/settings/page_values.h"

namespace tavolin {
namespace {

constexpr std::string_view kProgramFolder = "/opt/tavolin/";

// Entry n reads "{n}", so every text on the page shows where it came from.
CLanguageTable NumberedTable() {
  // The braces mark where a number ends, so "{5}" cannot be found inside "{58}".
  CLanguageTable lang;
  for (int n = 0; n < CLanguageTable::kSize; ++n) lang.Set(n, "{" + std::to_string(n) + "}");
  return lang;
}

// Counts matches that do not overlap, as the search resumes after each one: "aa" is found twice in
// "aaaa". The needle must not be empty, because the position would then stop advancing and the
// loop would not end.
size_t Count(std::string_view text, std::string_view needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

// The line of the page that holds `needle`.
std::string LineWith(const std::string& page, std::string_view needle) {
  // The first match decides, so a needle has to be specific enough to occur first in the wanted
  // line. Without a match the result is empty, which the callers check before going on.
  const size_t at = page.find(needle);
  if (at == std::string::npos) return {};
  // On the first line rfind gives npos, and adding 1 wraps it to 0, the start of the page.
  const size_t begin = page.rfind('\n', at) + 1;
  // On a last line without a newline the length comes out larger than what is left, and substr
  // cuts it at the end of the page.
  return page.substr(begin, page.find('\n', at) - begin);
}

// Loads both language files once for the whole suite. The tables are shared by its tests, which
// must therefore only read them.
class ShippedLanguages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The results are kept for SetUp to assert, so each test fails and skips its body when a file
    // did not load.
    englishOk_ = LoadLanguageFile(TAVOLIN_SOURCE_DIR "/res/english.lang", english_);
    germanOk_ = LoadLanguageFile(TAVOLIN_SOURCE_DIR "/res/deutsch.lang", german_);
  }
  void SetUp() override { ASSERT_TRUE(englishOk_ && germanOk_); }

  // Being inline, the static members need no separate definition outside the class.
  static inline CLanguageTable english_;
  static inline CLanguageTable german_;
  static inline bool englishOk_ = false;
  static inline bool germanOk_ = false;
};

TEST_F(ShippedLanguages, NoPlaceholderIsLeftAndEveryValueIdIsThereOnce) {
  // Matches marks such as "#PROJECT1#": capitals, digits and underscores between two hash signs.
  const std::regex placeholder("#[A-Z0-9_]+#");
  CLanguageTable empty;  // a language file that lacks every entry
  for (const CLanguageTable* lang : {&english_, &german_, &empty}) {
    const std::string page = ComposeSettingsPage(*lang, kProgramFolder);
    ASSERT_TRUE(page.starts_with("<!DOCTYPE html>"));
    // The policy has to be the first tag in the head, because a policy given in a meta tag does
    // not cover content that comes before it. It allows pictures from files and data addresses and
    // inline styles, and blocks other loads.
    EXPECT_NE(page.find("<head>\n<meta http-equiv=\"Content-Security-Policy\" "
                        "content=\"default-src 'none'; img-src file: data:; "
                        "style-src 'unsafe-inline'\">\n<meta http-equiv=\"X-UA-Compatible\""),
              std::string::npos);
    std::smatch match;
    EXPECT_FALSE(std::regex_search(page, match, placeholder)) << match.str();

    CProject project;
    ResetProject(project, *lang);
    const std::vector<PageValue> values = ProjectValues(project, *lang, kProgramFolder);
    ASSERT_EQ(values.size(), kPageValueCount);
    for (const PageValue& value : values) {
      // The closing quote belongs to the search text; without it "FOLDER" would also match
      // "FOLDERTITLE" and "FOLDERSIZE".
      EXPECT_EQ(Count(page, "id=\"" + value.id + "\""), 1U) << value.id;
    }
    // Each known id was found once, so an equal total means that the page has no further ids. The
    // leading space leaves out longer attribute names that end in "id".
    EXPECT_EQ(Count(page, " id=\""), kPageValueCount);
  }
}

TEST(ComposeSettingsPage, EveryRowShowsItsLabelNoteAndButton) {
  // The label, caption and note are entry numbers in the language table; the command is the last
  // part of the link's address.
  struct Row {
    const char* id;
    int label;
    const char* command;
    int caption;
    int note;  // 0: the row has none
  };
  // Commands and entry numbers are written out because neither follows from the id: CSSLINES has
  // the command "lines", TABLE has "wtable", and the caption's number is not always the label's
  // plus one, as with 61 and 64.
  const Row rows[] = {
      {"FOLDER", 58, "selectfolder", 59, 0},
      {"SUBFOLDER", 61, "subfolder", 64, 0},
      {"MODE", 74, "mode", 75, 0},
      {"INCL", 65, "includes", 67, 0},
      {"EXCL", 68, "excludes", 70, 0},
      {"SYSHID", 228, "syshid", 229, 0},
      {"SORTFOLDERS", 360, "sortfolders", 361, 0},
      {"SORTFILES", 340, "sortfiles", 341, 0},
      {"TABLE", 79, "wtable", 80, 113},
      {"WALIGN", 275, "walign", 276, 0},
      {"COLORDER", 230, "colorder", 231, 232},
      {"WSIZE", 81, "wsize", 83, 118},
      {"WFILE", 84, "wfile", 85, 122},
      {"WDATE", 86, "wdate", 88, 119},
      {"WCUSTOM", 89, "wcustom", 91, 120},
      {"HEADER", 96, "header", 97, 0},
      {"SUMMARY", 92, "summary", 93, 0},
      {"LINKTOP", 500, "linktop", 501, 0},
      {"LINKUP", 504, "linkup", 505, 0},
      {"LINKFILES", 128, "linkfiles", 129, 0},
      {"LINKPREFIX", 130, "linkprefix", 131, 0},
      {"CONVSPACES", 140, "convertspaces", 141, 0},
      {"CONVURI", 145, "converturi", 146, 0},
      {"CONVFN", 150, "convertfn", 151, 0},
      {"LINKHOME", 134, "linkhome", 135, 0},
      {"LINKURL", 136, "linkurl", 137, 0},
      {"SIZEUNIT", 183, "sizeunit", 184, 0},
      {"SIZETS", 284, "sizets", 285, 0},
      {"FOLDERSIZE", 250, "foldersize", 251, 0},
      {"DATEFORMAT", 172, "dateformat", 173, 0},
      {"CREATEDATE", 176, "createdate", 177, 0},
      {"MAINTITLE", 188, "maintitle", 189, 0},
      {"FOLDERTITLE", 190, "foldertitle", 191, 0},
      {"HOMETEXT", 192, "hometext", 193, 0},
      {"ROOTTEXT", 289, "roottext", 290, 0},
      {"UPTEXT", 194, "uptext", 195, 0},
      {"COLSIZE", 196, "colsize", 197, 0},
      {"COLFILE", 198, "colfile", 199, 0},
      {"COLDATE", 200, "coldate", 201, 0},
      {"COLDESC", 202, "coldesc", 203, 0},
      {"TEXTTOTAL", 204, "texttotal", 205, 0},
      {"TEXTFILE", 208, "textfile", 209, 0},
      {"TEXTIN", 206, "textin", 207, 0},
      {"EXTERNCSS", 254, "externcss", 255, 247},
      {"FONTFAM", 243, "fontfam", 244, 0},
      {"FONTSIZE", 245, "fontsize", 246, 0},
      {"BACKCOLOR", 422, "backcolor", 423, 0},
      {"TEXTCOLOR", 420, "textcolor", 421, 0},
      {"LINKCOLOR", 264, "linkcolor", 265, 0},
      {"FLCOLOR", 268, "flcolor", 269, 0},
      {"HOVERCOLOR", 266, "hovercolor", 267, 0},
      {"FSCOLOR", 270, "fscolor", 271, 0},
      {"LINECOLOR", 424, "linecolor", 425, 0},
      {"CSSLINES", 262, "lines", 263, 0},
      {"GRIDNTH", 257, "gridnth", 258, 259},
      {"H1COLOR", 426, "h1color", 427, 0},
      {"H1SIZE", 432, "h1size", 433, 0},
      {"H2COLOR", 428, "h2color", 429, 0},
      {"H2SIZE", 434, "h2size", 435, 0},
      {"H3COLOR", 430, "h3color", 431, 0},
      {"H3SIZE", 436, "h3size", 437, 0},
      {"JSON", 660, "json", 661, 664},
      {"FILTER", 655, "filter", 656, 659},
      {"SEARCH", 810, "search", 811, 814},
      {"MODERN", 650, "modern", 651, 654},
  };
  const std::string page = ComposeSettingsPage(NumberedTable(), kProgramFolder);
  for (const Row& row : rows) {
    const std::string line = LineWith(page, "id=\"" + std::string(row.id) + "\"");
    // Stops here when the row is missing, since the checks below would only fail again on an empty
    // line.
    ASSERT_FALSE(line.empty()) << row.id;
    const std::string label = "{" + std::to_string(row.label) + "}";
    EXPECT_TRUE(line.starts_with("<tr><td role=\"rowheader\">" + label + "</td>")) << line;
    // The link is named by what it does to which setting.
    const std::string caption = "{" + std::to_string(row.caption) + "}";
    EXPECT_NE(
        line.find("<a class=\"but\" href=\"http://tavolin.invalid/" + std::string(row.command) +
                  "\" aria-label=\"" + caption + ": " + label + "\">" + caption + "</a>"),
        std::string::npos)
        << line;
    // The note follows the span that carries the id and is not inside it, so it stays apart from
    // the element meant for the value. The span holds a non-breaking space until it is filled.
    if (row.note != 0) {
      EXPECT_NE(line.find("<span id=\"" + std::string(row.id) + "\">&nbsp;</span><br>{" +
                          std::to_string(row.note) + "}</td>"),
                std::string::npos)
          << line;
    }
  }
}

// Each page-form switch sits among the settings it belongs with: the
// machine-readable listing below the page layout, the filter below the column
// headers, the modern look below the style sheet.
TEST(ComposeSettingsPage, PageFormRowsFollowTheirNeighbours) {
  const std::string page = ComposeSettingsPage(NumberedTable(), kProgramFolder);
  // Each pair is the row above and the switch below it. FILTER stands on both sides, so HEADER,
  // FILTER and SEARCH must be three rows running.
  const std::pair<const char*, const char*> rows[] = {
      {"MODE", "JSON"}, {"HEADER", "FILTER"}, {"FILTER", "SEARCH"}, {"EXTERNCSS", "MODERN"}};
  for (const auto& [before, row] : rows) {
    const std::string before_line = LineWith(page, "id=\"" + std::string(before) + "\"");
    const std::string row_line = LineWith(page, "id=\"" + std::string(row) + "\"");
    ASSERT_FALSE(before_line.empty() || row_line.empty()) << row;
    // Joining the two lines with one newline makes the search succeed only if nothing stands
    // between them.
    EXPECT_NE(page.find(before_line + "\n" + row_line), std::string::npos)
        << row << " does not follow " << before;
  }
}

TEST(ComposeSettingsPage, SectionHeadersCarryTitlesAndHelpLinks) {
  // The title, middle and right fields are entry numbers for the header cells from left to right.
  struct Header {
    int title;
    const char* help;  // empty: no help link
    int middle;
    int right;  // 0: a two-column table
  };
  const Header headers[] = {
      {55, "helpme1", 56, 57},
      {71, "helpme2", 72, 73},
      {123, "helpme3", 124, 125},
      {165, "helpme4", 166, 167},
      {185, "helpme5", 186, 187},
      {240, "helpme6", 241, 242},
      {53, "", 54, 0},
      {405, "helpme7", 406, 0},
  };
  const std::string page = ComposeSettingsPage(NumberedTable(), kProgramFolder);
  for (const Header& header : headers) {
    const std::string title = "{" + std::to_string(header.title) + "}";
    // The title is a heading; the header cells head the columns below them.
    const std::string line =
        LineWith(page,
                 "<td role=\"columnheader\" style=\"width: 25%;\"><span role=\"heading\" "
                 "aria-level=\"2\">" +
                     title + "</span>");
    ASSERT_FALSE(line.empty()) << title;
    if (header.help[0] != '\0') {
      // The help link is named by its section.
      EXPECT_NE(line.find(title + "</span>&nbsp;<a href=\"http://tavolin.invalid/" +
                          std::string(header.help) + "\" aria-label=\"{736}\">"),
                std::string::npos)
          << line;
    }
    const std::string middle = "{" + std::to_string(header.middle) + "}";
    // The widths add up to 100% in both forms: 25, 50 and 25 with three columns, 25 and 75 with
    // two.
    EXPECT_NE(line.find(header.right ? "<td role=\"columnheader\" style=\"width: 50%;\">" + middle
                                     : "<td role=\"columnheader\" style=\"width: 75%;\">" + middle),
              std::string::npos)
        << line;
    if (header.right) {
      EXPECT_NE(line.find("<td role=\"columnheader\" style=\"width: 25%;\">{" +
                          std::to_string(header.right) + "}"),
                std::string::npos)
          << line;
    }
  }
}

// Every command link and help link has an accessible name of its own, in
// both languages: a screen reader's list of links tells them apart.
TEST_F(ShippedLanguages, NoTwoLinksShareAnAccessibleName) {
  // The first group is the command, the second the accessible name. The optional class covers the
  // buttons of the rows, and the help links match without it.
  const std::regex named(
      "<a (?:class=\"but\" )?href=\"http://tavolin\\.invalid/(\\w+)\" "
      "aria-label=\"([^\"]+)\">");
  for (const CLanguageTable* lang : {&english_, &german_}) {
    const std::string page = ComposeSettingsPage(*lang, kProgramFolder);
    std::map<std::string, std::string> names;  // name -> command
    // The pattern matches only links that have a name that is not empty. Comparing this count with
    // all addresses on the command host therefore shows up a link without one.
    size_t links = 0;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), named);
         it != std::sregex_iterator(); ++it) {
      ++links;
      // When the name is already present, emplace leaves the map as it is and returns the older
      // entry, so the message can name both commands.
      const auto [known, added] = names.emplace((*it)[2].str(), (*it)[1].str());
      EXPECT_TRUE(added) << (*it)[2].str() << " names both " << known->second << " and "
                         << (*it)[1].str();
    }
    // Every link to the command host is named: 65 settings and 7 help links.
    EXPECT_EQ(links, Count(page, "href=\"http://tavolin.invalid/"));
    EXPECT_EQ(links, 72U);
  }
  // Real texts show the form of a name: the button's caption, a colon and the row's label. Letters
  // outside ASCII stay letters and are not turned into references.
  const std::string english = ComposeSettingsPage(english_, kProgramFolder);
  EXPECT_NE(english.find("aria-label=\"Edit: Width of the size column\""), std::string::npos);
  const std::string german = ComposeSettingsPage(german_, kProgramFolder);
  EXPECT_NE(german.find("aria-label=\"Bearbeiten: Breite der Spalte Größe\""), std::string::npos);
}

TEST(PlainText, LeavesMarkupOutAndResolvesReferences) {
  // Tags go, references become characters, and blanks at both ends are trimmed, including the one
  // written as "&nbsp;".
  EXPECT_EQ(PlainText(" <span class=\"red\">Fish &amp; chips</span>&nbsp;"), "Fish & chips");
  // Tags have to be removed before references are resolved; the other way round, "&lt;b&gt;" would
  // first become a tag and then vanish.
  EXPECT_EQ(PlainText("a &lt;b&gt; &quot;c&quot;"), "a <b> \"c\"");
}

TEST(ComposeSettingsPage, LanguageMarkupStaysButTheFileLabelIsEscaped) {
  // Placeholders are replaced one after another across the whole page. A language text that looks
  // like a placeholder is therefore replaced itself only if its turn comes after the text was put
  // in.
  CLanguageTable lang = NumberedTable();
  lang.Set(50, "<b>Project & file</b>");
  lang.Set(58, "<span class=\"red\">Source</span>");
  lang.Set(53, "#PROJECT3#");  // replaced: PROJECT3 comes later
  lang.Set(55, "#PROJECT1#");  // kept: PROJECT1 came earlier
  lang.Set(400, "#APPDIR#");   // kept: the folder was put in first
  const std::string page = ComposeSettingsPage(lang, kProgramFolder);
  const std::string cell = "<td role=\"columnheader\" style=\"width: 25%;\">";
  const std::string title = "<span role=\"heading\" aria-level=\"2\">";
  // Entry 50 is the one label here whose markup is escaped; the source folder's label in the next
  // check keeps its span.
  EXPECT_NE(page.find("<tr><td role=\"rowheader\">&lt;b&gt;Project &amp; file&lt;/b&gt;</td>"
                      "<td id=\"FILE_PATH\">"),
            std::string::npos);
  EXPECT_NE(page.find("<tr><td role=\"rowheader\"><span class=\"red\">Source</span></td>"
                      "<td id=\"FOLDER\">"),
            std::string::npos);
  // Entry 53 first puts "#PROJECT3#" into this title. Its turn is still to come and brings in
  // entry 55, "#PROJECT1#", whose own turn has passed, so that text remains.
  EXPECT_NE(page.find(cell + title +
                      "#PROJECT1#</span></td><td role=\"columnheader\" "
                      "style=\"width: 75%;\">{54}"),
            std::string::npos);
  EXPECT_NE(
      page.find(cell + title + "#PROJECT1#</span>&nbsp;<a href=\"http://tavolin.invalid/helpme1\""),
      std::string::npos);
  EXPECT_NE(page.find("<tr><td role=\"rowheader\">#APPDIR#</td>"), std::string::npos);
  // A name made of marked-up texts says only their words.
  EXPECT_NE(page.find("href=\"http://tavolin.invalid/selectfolder\" aria-label=\"{59}: Source\""),
            std::string::npos);
}

TEST(ComposeSettingsPage, ProgramFolderBecomesAnEscapedFileAddress) {
  // The folder holds characters with a meaning in addresses or in HTML: left as they are, "#"
  // would start a fragment, "?" a query, and the double quote would end the src attribute. The
  // letter at the end is two bytes in UTF-8 and becomes "%C3%BC".
  const std::string page = ComposeSettingsPage(NumberedTable(), "/opt/a b/#1?&\"<'%\xC3\xBC/");
  EXPECT_EQ(Count(page, "<img src=\"file:///opt/a%20b/%231%3F%26%22%3C%27%25%C3%BC/res/help.png\""),
            7U);
  // The root folder adds no slash of its own, so the address has three slashes before "res" and
  // not four. The count of seven matches the seven help links.
  EXPECT_EQ(Count(ComposeSettingsPage(NumberedTable(), "/"), "<img src=\"file:///res/help.png\""),
            7U);
  // A picture of twice the density for screens that have it.
  EXPECT_EQ(
      Count(ComposeSettingsPage(NumberedTable(), "/"), "srcset=\"file:///res/help@2x.png 2x\""),
      7U);
}

TEST(FileUrlOf, KeepsOnlyUnreservedCharactersAndSlashes) {
  // Each byte outside the kept set becomes "%" and two capital hex digits, so a letter of two
  // UTF-8 bytes gives two groups and a tab gives "%09". One path is split into two literals
  // because the "e" after "\x9F" would otherwise be read as a further hex digit of the escape.
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/tavolin", "file:///opt/tavolin"},
      {"/a-b_c.d~e/F9", "file:///a-b_c.d~e/F9"},
      {"/x y/%#?&=+;:@$,!*'()[]\"<>\\",
       "file:///x%20y/%25%23%3F%26%3D%2B%3B%3A%40%24%2C%21%2A%27%28%29%5B%5D%22%3C%3E%5C"},
      {"/Gr\xC3\xBC\xC3\x9F"
       "e",
       "file:///Gr%C3%BC%C3%9Fe"},
      {"/tab\there\nnl", "file:///tab%09here%0Anl"},
  };
  for (const auto& [path, url] : cases) EXPECT_EQ(FileUrlOf(path), url) << path;
}

TEST_F(ShippedLanguages, FilledPageHoldsEveryValueInItsElement) {
  CProject project;
  ResetProject(project, english_);
  project.TEXT_MAINTITLE = "Fotos & <Filme>";
  // Runs before ProjectValues, which reads the fields that this call may fill.
  StoreShownDefaults(project);
  const std::vector<PageValue> values = ProjectValues(project, english_, kProgramFolder);
  // Not const, because FillPageValues changes the page in place.
  std::string page = ComposeSettingsPage(english_, kProgramFolder);
  FillPageValues(page, values);
  for (const PageValue& value : values) {
    const size_t id = page.find("id=\"" + value.id + "\"");
    ASSERT_NE(id, std::string::npos) << value.id;
    // The content starts after the next ">", whatever attributes follow the id in the tag.
    const size_t content = page.find('>', id) + 1;
    // This compares only the value's own length, so it shows that the element begins with the
    // value. The MAINTITLE check below includes the closing tag and so also shows that nothing is
    // left behind it.
    EXPECT_EQ(page.compare(content, value.html.size(), value.html), 0) << value.id;
  }
  EXPECT_NE(page.find("<td id=\"MAINTITLE\">Fotos &amp; &lt;Filme&gt;</td>"), std::string::npos);

  // A value for an element the page lacks changes nothing.
  const std::string before = page;
  FillPageValues(page, {{"NOSUCHID", "x"}});
  EXPECT_EQ(page, before);
}

}  // namespace
}  // namespace tavolin
