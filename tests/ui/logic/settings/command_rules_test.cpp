#include "ui/logic/settings/command_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "project/project.h"
#include "ui/logic/settings/command_address.h"
#include "ui/logic/settings/list_draft.h"
#include "ui/logic/settings/page_values.h"
#include "ui/logic/settings/settings_page.h"
#include "ui/logic/settings/value_types.h"

namespace tavolin {
namespace {

using Kind = CommandStep::Kind;
using TextField = std::string CProject::*;
using Shown = std::map<std::string, std::string>;

// The row of the settings page that holds a command's link: the id of the
// value it shows and its label. Read from the page itself, so a command is
// tied to the setting the user sees beside its link.
struct PageRow {
  std::string id;  // empty: no value in the link's row
  std::string label;
};

PageRow RowOfCommand(const std::string& page, std::string_view command) {
  const std::string href =
      "href=\"http://" + std::string(kCommandHost) + "/" + std::string(command) + "\"";
  const size_t link = page.find(href);
  const size_t start = link == std::string::npos ? link : page.rfind("<tr", link);
  if (start == std::string::npos) return {};
  const std::string_view row = std::string_view(page).substr(start, link - start);
  PageRow found;
  if (const size_t id = row.find(" id=\""); id != std::string_view::npos) {
    const size_t from = id + 5;
    found.id = row.substr(from, row.find('"', from) - from);
  }
  constexpr std::string_view kLabel = "<td role=\"rowheader\">";
  if (const size_t label = row.find(kLabel); label != std::string_view::npos) {
    const size_t from = label + kLabel.size();
    found.label = PlainText(row.substr(from, row.find("</td>", from) - from));
  }
  return found;
}

class Commands : public testing::Test {
 protected:
  Commands() {
    for (int n = 0; n < CLanguageTable::kSize; ++n) lang.Set(n, "entry " + std::to_string(n));
    ResetProject(settings.Project, lang);
    const std::string page = ComposeSettingsPage(lang, "/p/");
    for (const std::string_view name : CommandNames()) rows[name] = RowOfCommand(page, name);
  }

  CommandStep Run(std::string_view name) { return RunCommand(name, settings, lang); }
  CProject& project() { return settings.Project; }

  // What the settings page shows in each value element, by id.
  Shown ShownValues() const {
    Shown shown;
    for (const PageValue& value : ProjectValues(settings.Project, lang, "/p/")) {
      shown[value.id] = value.html;
    }
    return shown;
  }

  // The row of `name` on the page; fails the test when the link has no value beside it.
  const PageRow& RowOf(std::string_view name) const {
    const PageRow& row = rows.at(name);
    EXPECT_FALSE(row.id.empty()) << name << " has no value in its row";
    return row;
  }

  // A command changes the value in its own row and in no other command's row.
  void ExpectOnlyRowChanged(const Shown& before, const Shown& after, const std::string& id) const {
    for (const auto& [name, row] : rows) {
      if (row.id.empty() || row.id == id) continue;
      EXPECT_EQ(after.at(row.id), before.at(row.id)) << "the row of " << name << " changed too";
    }
  }

  CLanguageTable lang;
  CAppSettings settings;
  std::map<std::string_view, PageRow> rows;  // by command name
};

TEST_F(Commands, EveryCommandNameIsHandled) {
  for (const std::string_view name : CommandNames()) {
    ResetProject(project(), lang);
    EXPECT_NE(Run(name).kind, Kind::kNothing) << name;
  }
  ResetProject(project(), lang);
  EXPECT_EQ(Run("nosuchcommand").kind, Kind::kNothing);
  EXPECT_EQ(project().Saved, 1);
}

// A switch flips the value its row shows, and a second click brings it back.
// A value that is not yes (here an empty one) shows as off, and the click
// turns it on: the run reads exactly "Y" as on.
TEST_F(Commands, SwitchesFlipTheValueTheirRowShows) {
  int switches = 0;
  for (const std::string_view name : CommandNames()) {
    ResetProject(project(), lang);
    const Shown before = ShownValues();
    if (Run(name).kind != Kind::kChanged) continue;
    ++switches;
    SCOPED_TRACE(name);
    const std::string& id = RowOf(name).id;
    if (id.empty()) continue;
    EXPECT_EQ(project().Saved, 0);
    const Shown after = ShownValues();
    EXPECT_NE(after.at(id), before.at(id));
    ExpectOnlyRowChanged(before, after, id);
    Run(name);
    EXPECT_EQ(ShownValues(), before);

    project() = CProject{};
    const std::string unset = ShownValues().at(id);
    Run(name);
    const std::string clicked = ShownValues().at(id);
    EXPECT_NE(clicked, unset);
    for (const std::string* value : {&unset, &clicked}) {
      EXPECT_TRUE(*value == before.at(id) || *value == after.at(id)) << *value;
    }
  }
  EXPECT_GT(switches, 0);
}

// The menu of `name` checks the value its row shows. A stored value the menu
// does not hold shows as one of its values (checked then), or as undefined
// where the setting has no fallback (nothing checked).
void ExpectCheckedIsShown(const CommandStep& step, const std::string& shown_html) {
  const std::string shown = PlainText(shown_html);
  int shown_choice = -1;
  for (size_t k = 0; k < step.choices.size(); ++k) {
    if (step.choices[k].text == shown) shown_choice = static_cast<int>(k);
  }
  EXPECT_EQ(step.current, shown_choice) << shown;
  EXPECT_TRUE(shown_choice >= 0 || shown == "undefined") << shown;
}

// Settings of more than two values offer each value once; a choice is what
// the row then shows, the menu checks it the next time, and a code the menu
// does not hold changes nothing.
TEST_F(Commands, MenusOfferTheValuesTheirRowShows) {
  int menus = 0;
  for (const std::string_view name : CommandNames()) {
    ResetProject(project(), lang);
    const Shown fresh = ShownValues();
    const CommandStep offered = Run(name);
    if (offered.kind != Kind::kChooseValue) continue;
    ++menus;
    SCOPED_TRACE(name);
    const std::string& id = RowOf(name).id;
    if (id.empty()) continue;
    EXPECT_EQ(project().Saved, 1);  // nothing changes before a choice
    EXPECT_EQ(ShownValues(), fresh);
    EXPECT_GT(offered.choices.size(), 2u);
    std::set<std::string> codes;
    std::set<std::string> texts;
    for (const Choice& choice : offered.choices) {
      codes.insert(choice.code);
      texts.insert(choice.text);
    }
    EXPECT_EQ(codes.size(), offered.choices.size());
    EXPECT_EQ(texts.size(), offered.choices.size());
    ExpectCheckedIsShown(offered, fresh.at(id));

    for (size_t k = 0; k < offered.choices.size(); ++k) {
      project().Saved = 1;
      const Shown before = ShownValues();
      ASSERT_TRUE(ApplyChoice(name, offered.choices[k].code, project()));
      EXPECT_EQ(project().Saved, 0);
      const Shown after = ShownValues();
      EXPECT_EQ(PlainText(after.at(id)), offered.choices[k].text);
      ExpectOnlyRowChanged(before, after, id);
      const CommandStep again = Run(name);
      EXPECT_EQ(again.choices, offered.choices);
      EXPECT_EQ(again.current, static_cast<int>(k));
    }

    project().Saved = 1;
    const Shown before = ShownValues();
    EXPECT_FALSE(ApplyChoice(name, "nonsense", project()));
    EXPECT_EQ(project().Saved, 1);
    EXPECT_EQ(ShownValues(), before);

    project() = CProject{};  // every text empty: outside every menu
    ExpectCheckedIsShown(Run(name), ShownValues().at(id));
  }
  EXPECT_GT(menus, 0);
  EXPECT_FALSE(ApplyChoice("subfolder", "Y", project()));
}

// A value of the command's type that every text command accepts.
std::string ValueOfType(ValueType type) {
  switch (type) {
    case ValueType::kLengthOrAuto:
      return "12em";
    case ValueType::kColour:
      return "#a1b2c3";
    case ValueType::kFontSize:
      return "13px";
    case ValueType::kAny:
      break;
  }
  return "Value 7";
}

// A prompt is labelled as the row it belongs to; the confirmed text is what
// the row then shows, and the next prompt opens with it.
TEST_F(Commands, TextPromptsStoreWhatTheirRowThenShows) {
  int prompts = 0;
  for (const std::string_view name : CommandNames()) {
    ResetProject(project(), lang);
    const CommandStep step = Run(name);
    if (step.kind != Kind::kAskText) continue;
    ++prompts;
    SCOPED_TRACE(name);
    const PageRow& row = RowOf(name);
    if (row.id.empty()) continue;
    EXPECT_EQ(lang.Text(step.entry), row.label);
    EXPECT_EQ(project().Saved, 1);

    const std::string value = ValueOfType(ValueTypeOfCommand(name));
    const Shown before = ShownValues();
    const TextAnswer answer = ApplyTextAnswer(name, "  " + value + " ", project(), lang);
    ASSERT_TRUE(answer.stored) << answer.refusal.message;
    EXPECT_EQ(project().Saved, 0);
    const Shown after = ShownValues();
    EXPECT_EQ(PlainText(after.at(row.id)), value);
    ExpectOnlyRowChanged(before, after, row.id);
    EXPECT_EQ(Run(name).text, value);
  }
  EXPECT_GT(prompts, 0);
}

// An emptied text takes the value a new project has. Only the addresses and
// the stripe colour may be left empty; the widths follow rules of their own
// (below).
TEST_F(Commands, EmptiedTextsTakeTheValueOfANewProject) {
  const std::set<std::string_view> may_be_empty = {"linkprefix", "linkurl", "gridnth"};
  const Shown fresh = ShownValues();
  for (const std::string_view name : CommandNames()) {
    ResetProject(project(), lang);
    const ValueType type = ValueTypeOfCommand(name);
    if (Run(name).kind != Kind::kAskText || type == ValueType::kLengthOrAuto) continue;
    SCOPED_TRACE(name);
    const std::string& id = RowOf(name).id;
    if (id.empty()) continue;
    ASSERT_TRUE(ApplyTextAnswer(name, ValueOfType(type), project(), lang).stored);
    project().Saved = 1;
    EXPECT_TRUE(ApplyTextAnswer(name, " \t ", project(), lang).stored);
    EXPECT_EQ(project().Saved, 0);
    if (may_be_empty.contains(name)) {
      EXPECT_EQ(Run(name).text, "");
    } else {
      EXPECT_EQ(ShownValues().at(id), fresh.at(id));
    }
  }
}

// The folder picked and an entry added to a list show in the row of their
// command, and in no other.
TEST_F(Commands, PickedFolderAndEditedListsShowInTheirRows) {
  for (const std::string_view name : CommandNames()) {
    ResetProject(project(), lang);
    const CommandStep step = Run(name);
    if (step.kind != Kind::kPickFolder && step.kind != Kind::kEditList) continue;
    SCOPED_TRACE(name);
    const std::string& id = RowOf(name).id;
    if (id.empty()) continue;
    const Shown before = ShownValues();
    std::string expected;
    if (step.kind == Kind::kPickFolder) {
      ASSERT_TRUE(ApplyPickedFolder("/picked", settings));
      expected = "/picked/";
    } else {
      ListDraft draft(project(), step.includes);
      ASSERT_TRUE(draft.Add("Added Entry"));
      draft.StoreInto(project());
      ApplyEditedList(project());
      expected = "added entry";
    }
    EXPECT_EQ(project().Saved, 0);
    const Shown after = ShownValues();
    EXPECT_EQ(PlainText(after.at(id)), expected);
    ExpectOnlyRowChanged(before, after, id);
  }
}

TEST_F(Commands, HelpLinksOpenTheirLanguageEntriesAndChangeNothing) {
  for (int i = 1; i <= 7; ++i) {
    const CommandStep step = Run("helpme" + std::to_string(i));
    EXPECT_EQ(step.kind, Kind::kOpenHelp);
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
  EXPECT_EQ(project().Saved, 1);
  ApplyEditedList(project());
  EXPECT_EQ(project().Saved, 0);
}

TEST_F(Commands, FolderPickerStartsAtTheSourceFolderElseTheRecentOne) {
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
  EXPECT_FALSE(ApplyPickedFolder("", settings));
  EXPECT_EQ(project().SOURCE_FOLDER, "/my docs /");
  EXPECT_EQ(project().Saved, 1);
}

TEST_F(Commands, TextsAreTrimmedAndKeepTheirCase) {
  ApplyTextAnswer("maintitle", "  My Files  ", project(), lang);
  EXPECT_EQ(project().TEXT_MAINTITLE, "My Files");
  ApplyTextAnswer("linkprefix", " https://Example.com/Pub/ ", project(), lang);
  EXPECT_EQ(project().LINK_PREFIX, "https://Example.com/Pub/");
}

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

struct ValueCase {
  std::string_view command;
  std::string typed;
  int caption;  // 0: stored
  std::string message;
};

// Values that reach style sheets and attributes of the generated pages.
TEST_F(Commands, ValuesThatWouldBreakOutOfAPageAreRefusedWithTheReason) {
  const std::string style_set = "entry 112 ;{}<>\\";
  const std::string address_set = "entry 112 \"<>`";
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
    EXPECT_EQ(project().CSS_TEXTCOLOR, before.CSS_TEXTCOLOR);
    EXPECT_EQ(project().LINK_HOMEURL, before.LINK_HOMEURL);
    EXPECT_EQ(project().LINK_PREFIX, before.LINK_PREFIX);
  }
}

struct TypedCase {
  std::string_view command;
  std::string typed;
  int expected;  // entry that says what is expected; 0: stored
  int hint;      // the row's note that follows it; 0: none
};

// Values are checked by their type; a refusal names what was typed, says what
// is expected with an example, and adds the row's hint.
TEST_F(Commands, TypedValuesAreCheckedAndARefusalTeaches) {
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
    std::string message = "entry " + std::to_string(c.expected);
    if (c.hint) message += "\n\nentry " + std::to_string(c.hint);
    EXPECT_EQ(answer.refusal.message, message) << c.command << " " << c.typed;
    EXPECT_EQ(answer.refusal.caption, lang.Text(Run(c.command).entry));
  }
  // The typed text takes the place of %s.
  lang.Set(731, "\"%s\" is not a colour");
  EXPECT_EQ(CheckTextAnswer("flcolor", " #zzz ", lang)->message, "\"#zzz\" is not a colour");
  EXPECT_EQ(ValueTypeOfCommand("h1color"), ValueType::kColour);
  EXPECT_EQ(ValueTypeOfCommand("maintitle"), ValueType::kAny);
  lang.Set(118, "0 or <b>empty</b> hides the column.");
  EXPECT_EQ(HintOfCommand("wsize", lang), "0 or empty hides the column.");
}

TEST_F(Commands, AnswersForOtherCommandsChangeNothing) {
  project().Saved = 1;
  EXPECT_FALSE(ApplyTextAnswer("subfolder", "N", project(), lang).stored);
  EXPECT_FALSE(ApplyTextAnswer("nosuchcommand", "x", project(), lang).stored);
  EXPECT_FALSE(CheckTextAnswer("subfolder", "<", lang).has_value());
  EXPECT_EQ(project().Saved, 1);
}

}  // namespace
}  // namespace tavolin
