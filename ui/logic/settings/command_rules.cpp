/*
 * Turns the name of a settings command into an immediate change of the project or into a step for
 * the window, and turns the user's later answer into a stored value. Constant tables tie command
 * names to CProject members. RunCommand searches them for the name, and the answer to a menu or a
 * text prompt is looked up again by name, so nothing is remembered between the two calls and both
 * need the same name. A text answer is shaped by its row's rule, checked against its field and its
 * type, and written only if nothing refuses it.
 */
#include "ui/logic/settings/command_rules.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <string>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "base/text.h"
#include "project/field_rules.h"
#include "project/project.h"
#include "ui/logic/window/chooser_start.h"
#include "ui/logic/settings/settings_page.h"
#include "ui/logic/settings/value_types.h"

namespace tavolin {
namespace {

using TextField = std::string CProject::*;

// The field is a pointer to member, not to an object, so one constant table serves any project:
// the value is reached as project.*field.
struct FieldCommand {
  std::string_view name;
  TextField field;
};

// Yes/no switches: "Y" becomes "N", anything else "Y".
constexpr std::array<FieldCommand, 16> kSwitches = {{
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
}};

// The code is the exact text stored in the project; it is compared with letter case.
struct MenuCode {
  std::string_view code;
  int entry;  // its text, as the settings page shows it
};

// Settings of more than two values: a menu of all of them. `fallback` is the
// code the page and the run take for a value outside the list (empty: none).
struct MenuCommand {
  std::string_view name;
  TextField field;  // null: the layout, an integer field
  // An initializer_list does not own its elements. The arrays behind these lists last as long as
  // kMenus because they are written as braces inside a namespace-scope table; a row built inside a
  // function would lose its codes when the row ends.
  std::initializer_list<MenuCode> codes;
  std::string_view fallback;
};

// The order of the codes is the order of the menu, and CommandStep::current is an index into it.
// "mode" is the row with a null field; its codes have to stay decimal numbers, because ApplyChoice
// converts them to an integer.
const MenuCommand kMenus[] = {
    {"walign", &CProject::TABLE_ALIGN, {{"L", 272}, {"C", 273}, {"R", 274}}, "L"},
    {"colorder",
     &CProject::TABLE_COLORDER,
     {{"SFDC", 233},
      {"FSDC", 234},
      {"FDSC", 235},
      {"DFSC", 236},
      {"CFSD", 237},
      {"CSFD", 238},
      {"CDFS", 239}},
     "SFDC"},
    {"linkfiles", &CProject::LINK_FILES, {{"Y", 126}, {"YO", 277}, {"N", 127}}, "N"},
    {"converturi", &CProject::LINK_LINKS, {{"O", 142}, {"L", 143}, {"U", 144}}, "O"},
    {"convertfn", &CProject::LINK_FILENAMES, {{"O", 147}, {"L", 148}, {"U", 149}}, "O"},
    {"dateformat",
     &CProject::MISC_DATEFORMAT,
     {{"1", 168},
      {"2", 169},
      {"3", 170},
      {"4", 171},
      {"5", 278},
      {"6", 279},
      {"7", 280},
      {"8", 281},
      {"9", 282},
      {"10", 283}},
     "1"},
    {"sizeunit", &CProject::MISC_SIZEUNIT, {{"B", 178}, {"KB", 179}, {"A", 182}}, "KB"},
    {"sizets", &CProject::MISC_SIZETS, {{"P", 286}, {"C", 287}, {"I", 288}}, ""},
    {"sortfiles",
     &CProject::SORT_FILES,
     {{"NA", 342}, {"ND", 343}, {"DA", 344}, {"DD", 345}, {"SA", 346}, {"SD", 347}},
     "NA"},
    {"sortfolders",
     &CProject::SORT_FOLDERS,
     {{"NA", 362}, {"ND", 363}, {"DA", 364}, {"DD", 365}, {"SA", 366}, {"SD", 367}},
     "NA"},
    {"mode", nullptr, {{"0", 76}, {"1", 77}, {"2", 78}, {"3", 508}}, "0"},
};

// How a confirmed text prompt turns the typed text into the stored value.
enum class TextRule {
  kLanguageDefault,  // empty: the language entry the field's default comes from
  kAsEntered,        // empty allowed
  kTableWidth,       // lower case; empty: "100%"
  kColumnWidth,      // lower case; beginning with "0": empty (column left out)
  kFileWidth,        // lower case; empty or beginning with "0": refused
};

// Whether an empty answer is replaced, kept or refused depends on the rule alone. A value with a
// syntax of its own also needs a row of the same name in kTypedCommands.
struct TextCommand {
  std::string_view name;
  TextField field;
  std::string_view field_name;  // what the field may hold is known by this name
  int label;                    // language entry of the prompt, also the row's label
  TextRule rule;
  int default_entry;  // for kLanguageDefault
};

// Marks both an unused default_entry and a row without a note, so entry 0 of the language table
// cannot serve as either.
constexpr int kNoEntry = 0;

// A row with kLanguageDefault needs a real last number, since ShapeValue reads that entry for a
// blank answer: nothing typed for "colsize" stores the text of entry 304. The other rules do not
// read the number.
const TextCommand kTextCommands[] = {
    {"maintitle", &CProject::TEXT_MAINTITLE, "TEXT_MAINTITLE", 188, TextRule::kLanguageDefault,
     300},
    {"foldertitle", &CProject::TEXT_FOLDERTITLE, "TEXT_FOLDERTITLE", 190,
     TextRule::kLanguageDefault, 301},
    {"hometext", &CProject::TEXT_HOME, "TEXT_HOME", 192, TextRule::kLanguageDefault, 302},
    {"roottext", &CProject::TEXT_ROOT, "TEXT_ROOT", 289, TextRule::kLanguageDefault, 329},
    {"uptext", &CProject::TEXT_UP, "TEXT_UP", 194, TextRule::kLanguageDefault, 303},
    {"colsize", &CProject::TEXT_COLSIZE, "TEXT_COLSIZE", 196, TextRule::kLanguageDefault, 304},
    {"colfile", &CProject::TEXT_COLFILE, "TEXT_COLFILE", 198, TextRule::kLanguageDefault, 305},
    {"coldate", &CProject::TEXT_COLDATE, "TEXT_COLDATE", 200, TextRule::kLanguageDefault, 306},
    {"coldesc", &CProject::TEXT_COLDESC, "TEXT_COLDESC", 202, TextRule::kLanguageDefault, 307},
    {"texttotal", &CProject::TEXT_TOTAL, "TEXT_TOTAL", 204, TextRule::kLanguageDefault, 308},
    {"textin", &CProject::TEXT_IN, "TEXT_IN", 206, TextRule::kLanguageDefault, 309},
    {"textfile", &CProject::TEXT_FILE, "TEXT_FILE", 208, TextRule::kLanguageDefault, 310},
    {"fontfam", &CProject::CSS_FONTFAM, "CSS_FONTFAM", 243, TextRule::kLanguageDefault, 311},
    {"fontsize", &CProject::CSS_FONTSIZE, "CSS_FONTSIZE", 245, TextRule::kLanguageDefault, 312},
    {"linkcolor", &CProject::CSS_LINKCOLOR, "CSS_LINKCOLOR", 264, TextRule::kLanguageDefault, 313},
    {"hovercolor", &CProject::CSS_HOVERCOLOR, "CSS_HOVERCOLOR", 266, TextRule::kLanguageDefault,
     314},
    {"flcolor", &CProject::CSS_FLCOLOR, "CSS_FLCOLOR", 268, TextRule::kLanguageDefault, 315},
    {"fscolor", &CProject::CSS_FSCOLOR, "CSS_FSCOLOR", 270, TextRule::kLanguageDefault, 316},
    {"backcolor", &CProject::CSS_BACKCOLOR, "CSS_BACKCOLOR", 422, TextRule::kLanguageDefault, 319},
    {"textcolor", &CProject::CSS_TEXTCOLOR, "CSS_TEXTCOLOR", 420, TextRule::kLanguageDefault, 320},
    {"linecolor", &CProject::CSS_LINECOLOR, "CSS_LINECOLOR", 424, TextRule::kLanguageDefault, 321},
    {"h1color", &CProject::CSS_H1COLOR, "CSS_H1COLOR", 426, TextRule::kLanguageDefault, 322},
    {"h1size", &CProject::CSS_H1SIZE, "CSS_H1SIZE", 432, TextRule::kLanguageDefault, 323},
    {"h2color", &CProject::CSS_H2COLOR, "CSS_H2COLOR", 428, TextRule::kLanguageDefault, 324},
    {"h2size", &CProject::CSS_H2SIZE, "CSS_H2SIZE", 434, TextRule::kLanguageDefault, 325},
    {"h3color", &CProject::CSS_H3COLOR, "CSS_H3COLOR", 430, TextRule::kLanguageDefault, 326},
    {"h3size", &CProject::CSS_H3SIZE, "CSS_H3SIZE", 436, TextRule::kLanguageDefault, 327},
    {"linkprefix", &CProject::LINK_PREFIX, "LINK_PREFIX", 130, TextRule::kAsEntered, kNoEntry},
    {"linkurl", &CProject::LINK_HOMEURL, "LINK_HOMEURL", 136, TextRule::kAsEntered, kNoEntry},
    {"gridnth", &CProject::CSS_GRIDNTH, "CSS_GRIDNTH", 257, TextRule::kAsEntered, kNoEntry},
    {"wtable", &CProject::TABLE_WIDTH, "TABLE_WIDTH", 79, TextRule::kTableWidth, kNoEntry},
    {"wsize", &CProject::TABLE_WSIZE, "TABLE_WSIZE", 81, TextRule::kColumnWidth, kNoEntry},
    {"wfile", &CProject::TABLE_WFILE, "TABLE_WFILE", 84, TextRule::kFileWidth, kNoEntry},
    {"wdate", &CProject::TABLE_WDATE, "TABLE_WDATE", 86, TextRule::kColumnWidth, kNoEntry},
    {"wcustom", &CProject::TABLE_WCUSTOM, "TABLE_WCUSTOM", 89, TextRule::kColumnWidth, kNoEntry},
};

// Tied to kTextCommands by name only. A text command without a row here accepts any syntax, so a
// misspelt name would silently switch its type check off.
struct TypedCommand {
  std::string_view name;
  ValueType type;
  int hint;  // the row's note on the settings page, or kNoEntry
};

// The commands whose values have a syntax of their own.
constexpr TypedCommand kTypedCommands[] = {
    {"wtable", ValueType::kLengthOrAuto, 113},    {"wsize", ValueType::kLengthOrAuto, 118},
    {"wfile", ValueType::kLengthOrAuto, 122},     {"wdate", ValueType::kLengthOrAuto, 119},
    {"wcustom", ValueType::kLengthOrAuto, 120},   {"fontsize", ValueType::kFontSize, kNoEntry},
    {"h1size", ValueType::kFontSize, kNoEntry},   {"h2size", ValueType::kFontSize, kNoEntry},
    {"h3size", ValueType::kFontSize, kNoEntry},   {"linkcolor", ValueType::kColour, kNoEntry},
    {"hovercolor", ValueType::kColour, kNoEntry}, {"flcolor", ValueType::kColour, kNoEntry},
    {"fscolor", ValueType::kColour, kNoEntry},    {"backcolor", ValueType::kColour, kNoEntry},
    {"textcolor", ValueType::kColour, kNoEntry},  {"linecolor", ValueType::kColour, kNoEntry},
    {"h1color", ValueType::kColour, kNoEntry},    {"h2color", ValueType::kColour, kNoEntry},
    {"h3color", ValueType::kColour, kNoEntry},    {"gridnth", ValueType::kColour, 259},
};

// RefusalOfType replaces "%s" in these three texts with the value that was refused.
constexpr int kExpectedWidthEntry = 730;
constexpr int kExpectedColourEntry = 731;
constexpr int kExpectedFontSizeEntry = 732;

constexpr int kFirstHelpEntry = 380;  // helpme1 opens 380, helpme7 opens 386
constexpr int kFolderTitleEntry = 60;
constexpr int kFileWidthRefusedEntry = 121;
// The same entry as the label of "wfile", so the refusal carries the prompt's own label. Another
// row given kFileWidth would get this caption and message too.
constexpr int kFileWidthCaptionEntry = 84;
constexpr int kInvalidCharacterCaptionEntry = 111;
constexpr int kInvalidCharacterEntry = 112;
constexpr int kUnclosedQuoteEntry = 610;
constexpr int kCommentMarkEntry = 611;
constexpr int kHomeSchemeEntry = 612;
constexpr int kPrefixSchemeEntry = 613;

// Searches from the front and returns a pointer to the first row of that name, or null. The
// pointer leads into the table itself, so the table must outlive it; the tables searched here are
// all at namespace scope. The return type is taken from the first element, which lets std::array
// and plain arrays share the function.
template <typename Table>
auto FindByName(const Table& table, std::string_view name) -> decltype(&*std::begin(table)) {
  for (const auto& row : table)
    if (row.name == name) return &row;
  return nullptr;
}

// Leaves choices empty and current at -1, so MenuStep fills in a step of its own instead of
// calling this.
CommandStep Step(CommandStep::Kind kind, std::string text = {}, int entry = 0,
                 bool includes = false) {
  return {.kind = kind, .text = std::move(text), .entry = entry, .includes = includes};
}

// Call it after the field has been written; it records the change but makes none.
CommandStep Changed(CProject& project) {
  project.Saved = 0;
  return Step(CommandStep::Kind::kChanged);
}

// The layout is an integer in the project, so it is written out in decimal to compare with the
// codes "0" to "3".
std::string CurrentCode(const MenuCommand& menu, const CProject& project) {
  return menu.field ? project.*menu.field : std::to_string(project.TABLE_MODE);
}

// Builds the whole menu in one pass and finds the checked entry on the way. The project is only
// read; the choice is stored later by ApplyChoice.
CommandStep MenuStep(const MenuCommand& menu, const CProject& project, const CLanguageTable& lang) {
  CommandStep step;
  step.kind = CommandStep::Kind::kChooseValue;
  const std::string current = CurrentCode(menu, project);
  int fallback = -1;
  for (const MenuCode& code : menu.codes) {
    // The size before push_back is the index this code is about to get: with "dateformat" at "3",
    // two choices are already in the list and current becomes 2.
    if (code.code == current) step.current = static_cast<int>(step.choices.size());
    if (code.code == menu.fallback) fallback = static_cast<int>(step.choices.size());
    step.choices.push_back({std::string(code.code), lang.Text(code.entry)});
  }
  // A stored value outside the list checks the fallback instead: "sizeunit" holding "MB" checks
  // "KB" at index 1. Where no code equals the fallback, current stays -1 and nothing is checked.
  if (step.current < 0) step.current = fallback;
  return step;
}

// Accepts exactly "helpme" and one digit from 1 to 7, seven characters in all. "helpme3" gives 380
// + 2 = 382, while "helpme0", "helpme8" and "helpme12" give nothing.
std::optional<int> HelpEntry(std::string_view name) {
  if (name.size() != 7 || !name.starts_with("helpme")) return std::nullopt;
  const char digit = name.back();
  if (digit < '1' || digit > '7') return std::nullopt;
  return kFirstHelpEntry + (digit - '1');
}

// The value the typed text becomes under the command's rule; nothing when
// the rule refuses it.
std::optional<std::string> ShapeValue(const TextCommand& row, std::string_view typed,
                                      const CLanguageTable& lang) {
  // Trimming comes first, so an answer of blanks alone counts as empty under every rule below.
  std::string value = Trim(typed);
  switch (row.rule) {
    case TextRule::kLanguageDefault:
      if (value.empty()) value = lang.Text(row.default_entry);
      break;
    case TextRule::kAsEntered:
      break;
    case TextRule::kTableWidth:
      value = AsciiLower(value);
      if (value.empty()) value = "100%";
      break;
    case TextRule::kColumnWidth:
      value = AsciiLower(value);
      // Looks at the first character only, so "0.5em" and "05%" clear the width just as "0" does.
      if (value.starts_with('0')) value.clear();
      break;
    case TextRule::kFileWidth:
      value = AsciiLower(value);
      // The one case that yields no value at all. An empty string, by contrast, is an accepted
      // value under other rules, so callers must test the optional and not the text.
      if (value.empty() || value.starts_with('0')) return std::nullopt;
      break;
  }
  return value;
}

// Colours, lengths, fonts and addresses are written into style sheets and
// attributes of every generated page; a value that could end its declaration
// or attribute is refused here, with the reason.
std::optional<Refusal> RefusalOfField(const TextCommand& row, std::string_view value,
                                      const CLanguageTable& lang) {
  // The kind is found from the field's name as text, so field_name has to agree with the member
  // pointer in the same row; the compiler does not compare the two.
  const FieldKind kind = KindOfField(row.field_name);
  const FieldVerdict verdict = CheckValue(kind, value);
  // There is no default case: a problem not listed here falls through to the last return and the
  // value is accepted, so a new FieldProblem needs its own case.
  switch (verdict.problem) {
    case FieldProblem::kNone:
      return std::nullopt;
    case FieldProblem::kRefusedCharacter:
      // The message ends with the characters refused for this kind of field, and the caption is a
      // general one, where the other problems use the row's label.
      return Refusal{
          lang.Text(kInvalidCharacterCaptionEntry),
          lang.Text(kInvalidCharacterEntry) + " " + std::string(RefusedCharactersOf(kind))};
    case FieldProblem::kUnclosedQuote:
      return Refusal{lang.Text(row.label), lang.Text(kUnclosedQuoteEntry)};
    case FieldProblem::kCommentMark:
      return Refusal{lang.Text(row.label), lang.Text(kCommentMarkEntry)};
    case FieldProblem::kScheme:
      return Refusal{
          lang.Text(row.label),
          lang.Text(kind == FieldKind::kAddressPrefix ? kPrefixSchemeEntry : kHomeSchemeEntry)};
  }
  return std::nullopt;
}

// Compares the shaped value with the syntax its command requires. Commands without a row in
// kTypedCommands, such as "maintitle", pass straight through.
std::optional<Refusal> RefusalOfType(const TextCommand& row, std::string_view value,
                                     const CLanguageTable& lang) {
  const TypedCommand* typed = FindByName(kTypedCommands, row.name);
  // An empty value is the rule's business: a default, a left-out column.
  if (typed == nullptr || value.empty() || MatchesValueType(typed->type, value)) {
    return std::nullopt;
  }
  // Widths are the starting assumption and the two other types replace it. A further value type
  // would show the width text until it gets a line here.
  int expected = kExpectedWidthEntry;
  if (typed->type == ValueType::kColour) expected = kExpectedColourEntry;
  if (typed->type == ValueType::kFontSize) expected = kExpectedFontSizeEntry;
  std::string message = lang.Text(expected);
  // The value goes in before the note is appended, so a "%s" inside the note would be left as it
  // is.
  ReplaceAll(message, "%s", value);
  const std::string hint = HintOfCommand(row.name, lang);
  if (!hint.empty()) message += "\n\n" + hint;
  return Refusal{lang.Text(row.label), std::move(message)};
}

}  // namespace

// A name that is no command at all also gives kAny, so the result does not show whether the
// command exists.
ValueType ValueTypeOfCommand(std::string_view name) {
  const TypedCommand* typed = FindByName(kTypedCommands, name);
  return typed ? typed->type : ValueType::kAny;
}

std::string HintOfCommand(std::string_view name, const CLanguageTable& lang) {
  const TypedCommand* typed = FindByName(kTypedCommands, name);
  if (typed == nullptr || typed->hint == kNoEntry) return {};
  return PlainText(lang.Text(typed->hint));
}

// The tables are tried one after another and the first match decides. No name stands in two of the
// tables searched here; a duplicate would make the later row unreachable.
CommandStep RunCommand(std::string_view name, CAppSettings& settings, const CLanguageTable& lang) {
  CProject& project = settings.Project;
  using Kind = CommandStep::Kind;
  if (const auto help = HelpEntry(name)) return Step(Kind::kOpenHelp, {}, *help);
  if (name == "selectfolder") {
    // Empty: the window starts the chooser in the home folder.
    return Step(Kind::kPickFolder, SourceChooserStart(settings, ""), kFolderTitleEntry);
  }
  if (name == "includes" || name == "excludes")
    return Step(Kind::kEditList, {}, 0, name == "includes");
  if (const auto* row = FindByName(kSwitches, name)) {
    std::string& value = project.*row->field;
    // The settings page also tests for exactly "Y", so an empty value or "y" is shown as the other
    // state and the first use of the command turns it into "Y".
    value = value == "Y" ? "N" : "Y";
    return Changed(project);
  }
  // Nothing is stored yet, so Saved keeps its value until a choice comes back through ApplyChoice.
  if (const auto* menu = FindByName(kMenus, name)) return MenuStep(*menu, project, lang);
  if (const auto* row = FindByName(kTextCommands, name))
    return Step(Kind::kAskText, project.*row->field, row->label);
  // An unknown name ends here with a default step, whose kind is kNothing.
  return {};
}

bool ApplyPickedFolder(std::string folder, CAppSettings& settings) {
  if (folder.empty()) return false;
  // Makes sure the stored folder ends in a slash: "/home/a" becomes "/home/a/", and "/" stays as
  // it is.
  if (!folder.ends_with('/')) folder += '/';
  settings.Project.SOURCE_FOLDER = folder;
  // This has to follow the copy into SOURCE_FOLDER, because the move gives the string away.
  settings.MRUSFOLDER = std::move(folder);
  settings.Project.Saved = 0;
  return true;
}

// ListDraft::StoreInto replaces the list but leaves Saved alone, so the window has to call this
// after it.
void ApplyEditedList(CProject& project) { project.Saved = 0; }

bool ApplyChoice(std::string_view name, std::string_view code, CProject& project) {
  const MenuCommand* menu = FindByName(kMenus, name);
  if (menu == nullptr) return false;
  // Only a code from the table can reach the project; anything else, including a different letter
  // case, is turned away before a field is touched.
  const auto known = std::find_if(menu->codes.begin(), menu->codes.end(),
                                  [code](const MenuCode& c) { return c.code == code; });
  if (known == menu->codes.end()) return false;
  if (menu->field) {
    project.*menu->field = std::string(code);
  } else {
    // std::stoi throws on text that is no number, but the code has just been matched against "0"
    // to "3".
    project.TABLE_MODE = static_cast<int32_t>(std::stoi(std::string(code)));
  }
  project.Saved = 0;
  return true;
}

std::optional<Refusal> CheckTextAnswer(std::string_view name, std::string_view typed,
                                       const CLanguageTable& lang) {
  const TextCommand* row = FindByName(kTextCommands, name);
  // An unknown command gives the same result as an accepted text, so a caller that needs the
  // difference has to look the row up itself, as ApplyTextAnswer does.
  if (row == nullptr) return std::nullopt;
  const std::optional<std::string> value = ShapeValue(*row, typed, lang);
  if (!value) {
    return Refusal{lang.Text(kFileWidthCaptionEntry), lang.Text(kFileWidthRefusedEntry)};
  }
  // Works on the shaped value, so a default from the language table is checked for refused
  // characters as well.
  if (auto refusal = RefusalOfField(*row, *value, lang)) return refusal;
  // An emptied field takes the language's default, which is not the user's to mend.
  if (TrimView(typed).empty()) return std::nullopt;
  // A width cleared by a leading "0" arrives here as an empty value and is accepted: "0px" for
  // "wsize" leaves the column out.
  return RefusalOfType(*row, *value, lang);
}

TextAnswer ApplyTextAnswer(std::string_view name, std::string_view typed, CProject& project,
                           const CLanguageTable& lang) {
  const TextCommand* row = FindByName(kTextCommands, name);
  // The default answer has stored false and an empty refusal, so there is no message to show for
  // an unknown command.
  if (row == nullptr) return {};
  if (auto refusal = CheckTextAnswer(name, typed, lang))
    return {.stored = false, .refusal = std::move(*refusal)};
  // Shapes the text a second time. The optional holds a value here, because CheckTextAnswer
  // returns a refusal whenever the same call yields nothing.
  project.*row->field = *ShapeValue(*row, typed, lang);
  project.Saved = 0;
  return {.stored = true, .refusal = {}};
}

int MenuValueEntry(std::string_view name, std::string_view value) {
  const MenuCommand* menu = FindByName(kMenus, name);
  if (menu == nullptr) return -1;
  // Two passes over the codes, first for the value and then for the fallback. "sizeunit" with "MB"
  // finds nothing in the first pass and gets 179 through "KB" in the second.
  for (const std::string_view code : {value, menu->fallback}) {
    for (const MenuCode& known : menu->codes) {
      if (known.code == code) return known.entry;
    }
  }
  return -1;
}

}  // namespace tavolin
