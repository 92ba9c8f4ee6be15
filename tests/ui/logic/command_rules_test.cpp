/*
 * Checks the rules behind the links of the settings page without any window. RunCommand turns a
 * command name into a step: a switch is changed at once, while other steps ask the caller for a
 * choice, a text, a folder, a list or a help page. The caller's answer comes back through
 * ApplyChoice, ApplyTextAnswer, ApplyPickedFolder or ApplyEditedList, which store it and mark the
 * project as changed. Saved is the common witness: 1 means unchanged, 0 means changed, so the
 * tests set it to 1 and look at it again afterwards. Tables pair each command with its project
 * field, so one loop covers a whole group.
 */
#include "ui/logic/settings/command_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "project/project.h"
#include "ui/logic/settings/command_address.h"
#include "ui/logic/settings/page_values.h"

namespace tavolin {
namespace {

using Kind = CommandStep::Kind;
using TextField = std::string CProject::*;

class Commands : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so changes to the table or the project do not
  // carry over. Every entry holds its own number, which lets a test expect "entry 112" without
  // knowing the real wording. The table is filled before the reset, which takes texts from it.
  Commands() {
    for (int n = 0; n < CLanguageTable::kSize; ++n) lang.Set(n, "entry " + std::to_string(n));
    ResetProject(settings.Project, lang);
  }

  CommandStep Run(std::string_view name) { return RunCommand(name, settings, lang); }
  CProject& project() { return settings.Project; }

  CLanguageTable lang;
  CAppSettings settings;
};

TEST_F(Commands, EveryCommandNameIsHandled) {
  for (const std::string_view name : CommandNames()) {
    // Run may change the project, so each name starts from a fresh one.
    ResetProject(project(), lang);
    EXPECT_NE(Run(name).kind, Kind::kNothing) << name;
  }
  ResetProject(project(), lang);
  EXPECT_EQ(Run("nosuchcommand").kind, Kind::kNothing);
  // The reset leaves Saved at 1, and an unknown command must not touch it.
  EXPECT_EQ(project().Saved, 1);
}

// A pointer to member names the field, so the same loop can read and write a different setting for
// each command.
struct SwitchCase {
  std::string_view command;
  TextField field;
};

const SwitchCase kSwitches[] = {
    {"subfolder", &CProject::SOURCE_SUBFOLDER},
    {"syshid", &CProject::SOURCE_SYSTEM},
    {"summary", &CProject::TABLE_SUMMARY},
    {"header", &CProject::TABLE_HEADER},
    {"linkhome", &CProject::LINK_HOME},
    {"linktop", &CProject::LINK_TOP},
    {"linkup", &CProject::LINK_UP},
    {"convertspaces", &CProject::LINK_SPACES},
    {"foldersize", &CProject::MISC_FOLDERSIZE},
    {"createdate", &CProject::MISC_CREATEDATE},
    {"externcss", &CProject::CSS_EXTERN},
    {"lines", &CProject::CSS_LINES},
    {"json", &CProject::OUTPUT_JSON},
    {"filter", &CProject::TABLE_FILTER},
    {"search", &CProject::TABLE_SEARCH},
    {"modern", &CProject::CSS_MODERN},
};

TEST_F(Commands, SwitchesTurnYesIntoNoAndAnythingElseIntoYes) {
  // Only the exact "Y" counts as on. A lower-case "y", an empty value or an unknown word therefore
  // becomes "Y" on the first click, not "N".
  const std::pair<std::string, std::string> kValues[] = {
      {"Y", "N"}, {"N", "Y"}, {"y", "Y"}, {"", "Y"}, {"maybe", "Y"}};
  for (const auto& s : kSwitches) {
    for (const auto& [before, after] : kValues) {
      project().*s.field = before;
      project().Saved = 1;
      EXPECT_EQ(Run(s.command).kind, Kind::kChanged);
      EXPECT_EQ(project().*s.field, after) << s.command << " on \"" << before << "\"";
      EXPECT_EQ(project().Saved, 0) << s.command;
    }
  }
}

// One setting with a fixed set of values. The codes stand in the order in which the menu has to
// offer them, because the tests compare by position.
struct MenuCase {
  std::string_view command;
  TextField field;  // null: the layout
  std::vector<std::string> codes;
  std::string fallback;  // checked for a value outside the codes; empty: none
};

const MenuCase kMenus[] = {
    {"walign", &CProject::TABLE_ALIGN, {"L", "C", "R"}, "L"},
    {"colorder",
     &CProject::TABLE_COLORDER,
     {"SFDC", "FSDC", "FDSC", "DFSC", "CFSD", "CSFD", "CDFS"},
     "SFDC"},
    {"linkfiles", &CProject::LINK_FILES, {"Y", "YO", "N"}, "N"},
    {"converturi", &CProject::LINK_LINKS, {"O", "L", "U"}, "O"},
    {"convertfn", &CProject::LINK_FILENAMES, {"O", "L", "U"}, "O"},
    {"dateformat",
     &CProject::MISC_DATEFORMAT,
     {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
     "1"},
    {"sizeunit", &CProject::MISC_SIZEUNIT, {"B", "KB", "A"}, "KB"},
    {"sizets", &CProject::MISC_SIZETS, {"P", "C", "I"}, ""},
    {"sortfiles", &CProject::SORT_FILES, {"NA", "ND", "DA", "DD", "SA", "SD"}, "NA"},
    {"sortfolders", &CProject::SORT_FOLDERS, {"NA", "ND", "DA", "DD", "SA", "SD"}, "NA"},
    {"mode", nullptr, {"0", "1", "2", "3"}, "0"},
};

// The layout is stored as a number and has no text field, so its code is converted; it must be
// numeric, or std::stoi throws.
void SetCode(CProject& project, const MenuCase& c, const std::string& code) {
  if (c.field) {
    project.*c.field = code;
  } else {
    project.TABLE_MODE = std::stoi(code);
  }
}

std::string CodeOf(const CProject& project, const MenuCase& c) {
  return c.field ? project.*c.field : std::to_string(project.TABLE_MODE);
}

// Settings of more than two values open a menu of all of them with the value
// the page shows checked; nothing changes until a choice is made.
TEST_F(Commands, ChangeOffersEveryValueWithTheCurrentOneChecked) {
  for (const auto& c : kMenus) {
    for (size_t i = 0; i < c.codes.size(); ++i) {
      SetCode(project(), c, c.codes[i]);
      project().Saved = 1;
      const CommandStep step = Run(c.command);
      ASSERT_EQ(step.kind, Kind::kChooseValue) << c.command;
      ASSERT_EQ(step.choices.size(), c.codes.size()) << c.command;
      for (size_t k = 0; k < c.codes.size(); ++k) EXPECT_EQ(step.choices[k].code, c.codes[k]);
      // current is a position in the list of choices, not a code: "KB" among "B", "KB" and "A"
      // gives 1.
      EXPECT_EQ(step.current, static_cast<int>(i)) << c.command << " on " << c.codes[i];
      EXPECT_EQ(project().Saved, 1);
      EXPECT_EQ(CodeOf(project(), c), c.codes[i]);
    }
    // Neither "x" nor layout 7 is among the codes, so the menu has to check the fallback instead.
    // For the size unit that is "KB", at position 1.
    SetCode(project(), c, c.field ? "x" : "7");
    const int fallback =
        static_cast<int>(std::find(c.codes.begin(), c.codes.end(), c.fallback) - c.codes.begin());
    // Without a fallback nothing is checked, which is -1. The position computed above would then
    // be the number of codes, so it is not used.
    EXPECT_EQ(Run(c.command).current, c.fallback.empty() ? -1 : fallback) << c.command;
  }
  // An empty sort order counts as the first one, "NA", in the same way as an unknown one.
  project().SORT_FILES = "";
  EXPECT_EQ(Run("sortfiles").current, 0);
}

TEST_F(Commands, AChoiceIsStoredAndCountsAsAChangeAndUnknownCodesAreRefused) {
  for (const auto& c : kMenus) {
    for (const std::string& code : c.codes) {
      // Starting from the first code means that the first round stores the value already there,
      // which still has to count as a change.
      SetCode(project(), c, c.codes.front());
      project().Saved = 1;
      EXPECT_TRUE(ApplyChoice(c.command, code, project())) << c.command << " " << code;
      EXPECT_EQ(CodeOf(project(), c), code);
      EXPECT_EQ(project().Saved, 0);
    }
    project().Saved = 1;
    // An unknown code is refused before anything is written, so Saved stays at 1.
    EXPECT_FALSE(ApplyChoice(c.command, "nonsense", project())) << c.command;
    EXPECT_EQ(project().Saved, 1);
  }
  // "subfolder" is a switch, handled by RunCommand alone; even a value that would suit its field
  // is not a menu choice.
  EXPECT_FALSE(ApplyChoice("subfolder", "Y", project()));
}

// What the menu says of a value is what the page shows for it.
TEST_F(Commands, MenuTextsAreThePageTexts) {
  // Pairs each menu command with the id of its cell on the page. The ids are not simply the
  // command in capitals: "converturi" belongs to "CONVURI".
  const std::pair<std::string_view, std::string_view> kRows[] = {
      {"walign", "WALIGN"},           {"colorder", "COLORDER"}, {"linkfiles", "LINKFILES"},
      {"converturi", "CONVURI"},      {"convertfn", "CONVFN"},  {"dateformat", "DATEFORMAT"},
      {"sizeunit", "SIZEUNIT"},       {"sizets", "SIZETS"},     {"sortfiles", "SORTFILES"},
      {"sortfolders", "SORTFOLDERS"}, {"mode", "MODE"}};
  for (const auto& [command, id] : kRows) {
    // The result is dereferenced without a check, so every command listed above must also have a
    // row in kMenus.
    const auto* c = &*std::find_if(std::begin(kMenus), std::end(kMenus),
                                   [&](const MenuCase& m) { return m.command == command; });
    for (const std::string& code : c->codes) {
      SetCode(project(), *c, code);
      const CommandStep step = Run(command);
      std::string shown;
      for (const PageValue& value : ProjectValues(project(), lang, "/p/")) {
        if (value.id == id) shown = value.html;
      }
      // Searched for as a part, so the page may show more around the menu's text. Every code tried
      // comes from the table, so current is a valid position here.
      EXPECT_NE(shown.find(step.choices[step.current].text), std::string::npos)
          << command << " " << code << ": " << shown;
    }
  }
}

TEST_F(Commands, HelpLinksOpenTheirLanguageEntriesAndChangeNothing) {
  for (int i = 1; i <= 7; ++i) {
    const CommandStep step = Run("helpme" + std::to_string(i));
    EXPECT_EQ(step.kind, Kind::kOpenHelp);
    // The entries follow the link numbers: link 1 uses 380 and link 7 uses 386.
    EXPECT_EQ(step.entry, 379 + i);
  }
  EXPECT_EQ(project().Saved, 1);
}

TEST_F(Commands, ListCommandsAskForTheirList) {
  const CommandStep includes = Run("includes");
  EXPECT_EQ(includes.kind, Kind::kEditList);
  EXPECT_TRUE(includes.includes);
  const CommandStep excludes = Run("excludes");
  EXPECT_EQ(excludes.kind, Kind::kEditList);
  EXPECT_FALSE(excludes.includes);
  // Asking for the editor is not a change yet; only ApplyEditedList, called once the list has been
  // edited, marks the project.
  EXPECT_EQ(project().Saved, 1);
  ApplyEditedList(project());
  EXPECT_EQ(project().Saved, 0);
}

TEST_F(Commands, FolderPickerStartsAtTheSourceFolderElseTheRecentOne) {
  // With no source folder set, the picker falls back to the most recent one. Running the command
  // only asks, so Saved is still 1 at the end.
  settings.MRUSFOLDER = "/recent/";
  CommandStep step = Run("selectfolder");
  EXPECT_EQ(step.kind, Kind::kPickFolder);
  EXPECT_EQ(step.entry, 60);
  EXPECT_EQ(step.text, "/recent/");
  project().SOURCE_FOLDER = "/data/";
  EXPECT_EQ(Run("selectfolder").text, "/data/");
  EXPECT_EQ(project().Saved, 1);
}

TEST_F(Commands, PickedFolderEndsWithASlashAndIsNeverTrimmed) {
  // The slash is added only where it is missing, so the root stays "/" and does not become "//". A
  // space at the end belongs to the folder's name on Linux: "/my docs " has to become "/my docs
  // /", since trimming would point to another folder.
  const std::pair<std::string, std::string> kValues[] = {
      {"/", "/"}, {"/data", "/data/"}, {"/data/", "/data/"}, {"/my docs ", "/my docs /"}};
  for (const auto& [picked, stored] : kValues) {
    project().Saved = 1;
    EXPECT_TRUE(ApplyPickedFolder(picked, settings));
    EXPECT_EQ(project().SOURCE_FOLDER, stored);
    EXPECT_EQ(settings.MRUSFOLDER, stored);
    EXPECT_EQ(project().Saved, 0);
  }
  project().Saved = 1;
  // An empty path means that nothing was picked. It is refused, and the folder from the last round
  // of the loop stays.
  EXPECT_FALSE(ApplyPickedFolder("", settings));
  EXPECT_EQ(project().SOURCE_FOLDER, "/my docs /");
  EXPECT_EQ(project().Saved, 1);
}

// label is the language entry that the prompt shows; default_entry supplies the text stored when
// the answer is blank.
struct TextCommandCase {
  std::string_view command;
  TextField field;
  int label;
  int default_entry;  // 0: an empty answer is stored empty
};

const TextCommandCase kTextCommands[] = {
    {"maintitle", &CProject::TEXT_MAINTITLE, 188, 300},
    {"foldertitle", &CProject::TEXT_FOLDERTITLE, 190, 301},
    {"hometext", &CProject::TEXT_HOME, 192, 302},
    {"roottext", &CProject::TEXT_ROOT, 289, 329},
    {"uptext", &CProject::TEXT_UP, 194, 303},
    {"colsize", &CProject::TEXT_COLSIZE, 196, 304},
    {"colfile", &CProject::TEXT_COLFILE, 198, 305},
    {"coldate", &CProject::TEXT_COLDATE, 200, 306},
    {"coldesc", &CProject::TEXT_COLDESC, 202, 307},
    {"texttotal", &CProject::TEXT_TOTAL, 204, 308},
    {"textin", &CProject::TEXT_IN, 206, 309},
    {"textfile", &CProject::TEXT_FILE, 208, 310},
    {"fontfam", &CProject::CSS_FONTFAM, 243, 311},
    {"fontsize", &CProject::CSS_FONTSIZE, 245, 312},
    {"linkcolor", &CProject::CSS_LINKCOLOR, 264, 313},
    {"hovercolor", &CProject::CSS_HOVERCOLOR, 266, 314},
    {"flcolor", &CProject::CSS_FLCOLOR, 268, 315},
    {"fscolor", &CProject::CSS_FSCOLOR, 270, 316},
    {"backcolor", &CProject::CSS_BACKCOLOR, 422, 319},
    {"textcolor", &CProject::CSS_TEXTCOLOR, 420, 320},
    {"linecolor", &CProject::CSS_LINECOLOR, 424, 321},
    {"h1color", &CProject::CSS_H1COLOR, 426, 322},
    {"h1size", &CProject::CSS_H1SIZE, 432, 323},
    {"h2color", &CProject::CSS_H2COLOR, 428, 324},
    {"h2size", &CProject::CSS_H2SIZE, 434, 325},
    {"h3color", &CProject::CSS_H3COLOR, 430, 326},
    {"h3size", &CProject::CSS_H3SIZE, 436, 327},
    {"linkprefix", &CProject::LINK_PREFIX, 130, 0},
    {"linkurl", &CProject::LINK_HOMEURL, 136, 0},
    {"gridnth", &CProject::CSS_GRIDNTH, 257, 0},
};

TEST_F(Commands, TextPromptsAskWithTheRowLabelAndTheCurrentValue) {
  for (const auto& c : kTextCommands) {
    // A different text for every command shows that the prompt reads that command's own field.
    project().*c.field = "current " + std::string(c.command);
    const CommandStep step = Run(c.command);
    EXPECT_EQ(step.kind, Kind::kAskText) << c.command;
    EXPECT_EQ(step.entry, c.label) << c.command;
    EXPECT_EQ(step.text, project().*c.field) << c.command;
  }
  EXPECT_EQ(project().Saved, 1);
}

TEST_F(Commands, EmptiedTextsTakeTheirDefaultOrStayEmpty) {
  for (const auto& c : kTextCommands) {
    project().*c.field = "before";
    project().Saved = 1;
    // Spaces and tabs alone are trimmed to nothing and then count as an empty answer. "maintitle"
    // becomes the text of entry 300, while "linkprefix" has no default and stays empty.
    EXPECT_TRUE(ApplyTextAnswer(c.command, " \t ", project(), lang).stored) << c.command;
    EXPECT_EQ(project().*c.field, c.default_entry ? lang.Text(c.default_entry) : "") << c.command;
    EXPECT_EQ(project().Saved, 0) << c.command;
  }
}

TEST_F(Commands, TextsAreTrimmedAndKeepTheirCase) {
  ApplyTextAnswer("maintitle", "  My Files  ", project(), lang);
  EXPECT_EQ(project().TEXT_MAINTITLE, "My Files");
  ApplyTextAnswer("linkprefix", " https://Example.com/Pub/ ", project(), lang);
  EXPECT_EQ(project().LINK_PREFIX, "https://Example.com/Pub/");
}

// The answer is not compared with the old value: confirming the prompt is enough to set Saved to
// 0.
TEST_F(Commands, AnUnchangedAnswerStillCountsAsAChange) {
  project().TEXT_TOTAL = "Total";
  project().Saved = 1;
  EXPECT_TRUE(ApplyTextAnswer("texttotal", "Total", project(), lang).stored);
  EXPECT_EQ(project().TEXT_TOTAL, "Total");
  EXPECT_EQ(project().Saved, 0);
}

struct WidthCase {
  std::string_view command;
  TextField field;
  std::string typed;
  std::string stored;
};

TEST_F(Commands, WidthsAreLowerCaseAndZeroLeavesAColumnOut) {
  // Widths are trimmed and lower-cased, so " 800PX " is stored as "800px". For the size, date and
  // custom columns a zero is stored as empty, and "05%" and " 0px" are treated the same way. The
  // table width differs: it keeps "0%", and a blank answer becomes "100%".
  const WidthCase kCases[] = {
      {"wtable", &CProject::TABLE_WIDTH, "   ", "100%"},
      {"wtable", &CProject::TABLE_WIDTH, "0%", "0%"},
      {"wtable", &CProject::TABLE_WIDTH, " 800PX ", "800px"},
      {"wfile", &CProject::TABLE_WFILE, "AUTO", "auto"},
      {"wfile", &CProject::TABLE_WFILE, "50%", "50%"},
      {"wsize", &CProject::TABLE_WSIZE, "0", ""},
      {"wsize", &CProject::TABLE_WSIZE, "05%", ""},
      {"wsize", &CProject::TABLE_WSIZE, "", ""},
      {"wsize", &CProject::TABLE_WSIZE, "15%", "15%"},
      {"wdate", &CProject::TABLE_WDATE, "0", ""},
      {"wdate", &CProject::TABLE_WDATE, " 0px", ""},
      {"wdate", &CProject::TABLE_WDATE, "10EM", "10em"},
      {"wcustom", &CProject::TABLE_WCUSTOM, "0", ""},
      {"wcustom", &CProject::TABLE_WCUSTOM, "Auto", "auto"},
  };
  for (const auto& c : kCases) {
    project().*c.field = "before";
    project().Saved = 1;
    EXPECT_TRUE(ApplyTextAnswer(c.command, c.typed, project(), lang).stored) << c.command;
    EXPECT_EQ(project().*c.field, c.stored) << c.command << " \"" << c.typed << "\"";
    EXPECT_EQ(project().Saved, 0);
  }
}

TEST_F(Commands, TheFileColumnCannotBeLeftOut) {
  // Both zero and blank would leave the column out, so both are refused, with or without spaces
  // around them. The earlier width must survive, and Saved must stay at 1.
  for (const std::string typed : {"0", "", "   ", "0%", " 0 "}) {
    project().TABLE_WFILE = "60%";
    project().Saved = 1;
    const TextAnswer answer = ApplyTextAnswer("wfile", typed, project(), lang);
    EXPECT_FALSE(answer.stored) << "\"" << typed << "\"";
    EXPECT_EQ(answer.refusal.message, lang.Text(121));
    EXPECT_EQ(answer.refusal.caption, lang.Text(84));
    EXPECT_EQ(project().TABLE_WFILE, "60%");
    EXPECT_EQ(project().Saved, 1);
  }
}

// caption is the number of the language entry used as the title of the refusal.
struct ValueCase {
  std::string_view command;
  std::string typed;
  int caption;  // 0: stored
  std::string message;
};

// Values that reach style sheets and attributes of the generated pages.
TEST_F(Commands, ValuesThatWouldBreakOutOfAPageAreRefusedWithTheReason) {
  // The message for a forbidden character lists the whole set, not just the one typed. Style
  // values and addresses have different sets: a double quote is allowed in a font list but not in
  // an address.
  const std::string style_set = "entry 112 ;{}<>\\";
  const std::string address_set = "entry 112 \"<>`";
  // Forbidden characters are reported under caption 111. Other refusals use the label of the row:
  // an unclosed quote in "fontfam" has none of the listed characters, so it appears under 243 with
  // its own reason. Script and data addresses are recognised whatever their case and despite a
  // space in front.
  const ValueCase kCases[] = {
      {"textcolor", "#1B60A1", 0, ""},
      {"textcolor", "red}</style><script>alert(1)</script>", 111, style_set},
      {"backcolor", "white; background-image: url(x)", 111, style_set},
      {"fontfam", "\"Segoe UI\", Arial, sans-serif", 0, ""},
      {"fontfam", "'Segoe UI, Arial", 243, "entry 610"},
      {"h1size", "2em /* big */", 432, "entry 611"},
      {"wtable", "100%}", 111, style_set},
      {"wdate", "20%<", 111, style_set},
      {"gridnth", "", 0, ""},
      {"linkurl", "https://example.com/home.html", 0, ""},
      {"linkurl", "../index.html", 0, ""},
      {"linkurl", "file:///srv/www/index.html", 0, ""},
      {"linkurl", "javascript:alert(1)", 136, "entry 612"},
      {"linkurl", " JavaScript:alert(1)", 136, "entry 612"},
      {"linkurl", "data:text/html,hi", 136, "entry 612"},
      {"linkurl", "x\" onmouseover=\"alert(1)", 111, address_set},
      {"linkprefix", "ftp://files.example.com/pub/", 0, ""},
      {"linkprefix", "./", 0, ""},
      {"linkprefix", "javascript:void(0)//", 130, "entry 613"},
      {"linkprefix", "./\"><script>", 111, address_set},
      // Texts are escaped wherever they are written.
      {"hometext", "<b>Home</b> & \"away\"", 0, ""},
      {"maintitle", "Files; {all}", 0, ""},
  };
  for (const auto& c : kCases) {
    ResetProject(project(), lang);
    const CProject before = project();
    const TextAnswer answer = ApplyTextAnswer(c.command, c.typed, project(), lang);
    // The check runs on the same text as the stored answer, and the two have to agree: a reason
    // exists exactly when nothing was stored.
    const auto check = CheckTextAnswer(c.command, c.typed, lang);
    if (c.caption == 0) {
      EXPECT_TRUE(answer.stored) << c.command << " " << c.typed;
      EXPECT_FALSE(check.has_value()) << c.command << " " << c.typed;
      continue;
    }
    EXPECT_FALSE(answer.stored) << c.command << " " << c.typed;
    EXPECT_EQ(answer.refusal.caption, lang.Text(c.caption)) << c.command << " " << c.typed;
    EXPECT_EQ(answer.refusal.message, c.message) << c.command << " " << c.typed;
    ASSERT_TRUE(check.has_value());
    EXPECT_EQ(check->message, c.message);
    EXPECT_EQ(project().Saved, 1);
    // These three fields stand for the refused commands that write to them; a refusal must not
    // leave a partly stored value behind.
    EXPECT_EQ(project().CSS_TEXTCOLOR, before.CSS_TEXTCOLOR);
    EXPECT_EQ(project().LINK_HOMEURL, before.LINK_HOMEURL);
    EXPECT_EQ(project().LINK_PREFIX, before.LINK_PREFIX);
  }
}

// Describes a refusal by the numbers of its two possible parts, from which the test builds the
// full message.
struct TypedCase {
  std::string_view command;
  std::string typed;
  int expected;  // entry that says what is expected; 0: stored
  int hint;      // the row's note that follows it; 0: none
};

// Values are checked by their type; a refusal names what was typed, says what
// is expected with an example, and adds the row's hint.
TEST_F(Commands, TypedValuesAreCheckedAndARefusalTeaches) {
  // A table width needs a unit, so "800" is refused, as is the font size "14", while words such as
  // "auto" and "small" pass. "gridnth" takes a colour, although its hint differs from the other
  // colour rows.
  const TypedCase kCases[] = {
      {"wsize", "abc", 730, 118},
      {"wsize", "15%", 0, 0},
      {"wtable", "800", 730, 113},
      {"wfile", "auto", 0, 0},
      {"wfile", "wide", 730, 122},
      {"wcustom", "12em", 0, 0},
      {"linkcolor", "#zzz", 731, 0},
      {"linkcolor", "steelblue", 0, 0},
      {"h2color", "rgb(1, 2, 3)", 0, 0},
      {"backcolor", "white smoke", 731, 0},
      {"gridnth", "#F6F8FA", 0, 0},
      {"gridnth", "every other", 731, 259},
      {"fontsize", "14", 732, 0},
      {"fontsize", "small", 0, 0},
      {"h3size", "1.1em", 0, 0},
      {"h1size", "huge", 732, 0},
      {"fontfam", "anything, serif", 0, 0},
  };
  for (const auto& c : kCases) {
    ResetProject(project(), lang);
    const TextAnswer answer = ApplyTextAnswer(c.command, c.typed, project(), lang);
    if (c.expected == 0) {
      EXPECT_TRUE(answer.stored) << c.command << " " << c.typed;
      continue;
    }
    EXPECT_FALSE(answer.stored) << c.command << " " << c.typed;
    EXPECT_EQ(project().Saved, 1);
    // The hint follows after an empty line: "abc" for "wsize" gives "entry 730", a blank line and
    // "entry 118". Without a hint the message ends after the first part.
    std::string message = "entry " + std::to_string(c.expected);
    if (c.hint) message += "\n\nentry " + std::to_string(c.hint);
    EXPECT_EQ(answer.refusal.message, message) << c.command << " " << c.typed;
    // The refusal has the same title as the prompt it answers. Running a text command only asks,
    // so calling it here leaves the project unchanged.
    EXPECT_EQ(answer.refusal.caption, lang.Text(Run(c.command).entry));
  }
  // The typed text takes the place of %s.
  lang.Set(731, "\"%s\" is not a colour");
  // The text is trimmed before it is inserted, so the message quotes "#zzz" without the spaces.
  EXPECT_EQ(CheckTextAnswer("flcolor", " #zzz ", lang)->message, "\"#zzz\" is not a colour");
  EXPECT_EQ(ValueTypeOfCommand("h1color"), ValueType::kColour);
  EXPECT_EQ(ValueTypeOfCommand("maintitle"), ValueType::kAny);
  lang.Set(118, "0 or <b>empty</b> hides the column.");
  // Hints come from texts written for the page, so their tags are removed for use as plain text:
  // "<b>empty</b>" becomes "empty".
  EXPECT_EQ(HintOfCommand("wsize", lang), "0 or empty hides the column.");
}

TEST_F(Commands, AnswersForOtherCommandsChangeNothing) {
  project().Saved = 1;
  // "N" would be a valid value for this switch, but only commands that ask for a text accept a
  // text answer.
  EXPECT_FALSE(ApplyTextAnswer("subfolder", "N", project(), lang).stored);
  EXPECT_FALSE(ApplyTextAnswer("nosuchcommand", "x", project(), lang).stored);
  // No refusal does not mean that the value would be stored: for a command without a text prompt
  // the check has nothing to say, even about "<".
  EXPECT_FALSE(CheckTextAnswer("subfolder", "<", lang).has_value());
  EXPECT_EQ(project().Saved, 1);
}

}  // namespace
}  // namespace tavolin
