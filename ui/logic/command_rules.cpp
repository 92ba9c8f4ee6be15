/*
 * Turns the name of a settings command into its effect on the project. RunCommand looks the name
 * up in the tables: switches, cycles, sort orders and the layout mode change the project at once,
 * while help, folder, list and text commands return a step for the caller to carry out. The
 * outcome of a folder, list or text step comes back through ApplyPickedFolder, ApplyEditedList or
 * ApplyTextAnswer. A typed text is first shaped by its row's rule and then checked by its field's
 * kind, and it is stored only when both accept it. Changes made here set Saved to 0.
 */
#include "ui/logic/command_rules.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "base/text.h"
#include "project/field_rules.h"
#include "project/project.h"

namespace tavolin {
namespace {

using TextField = std::string CProject::*;

// The member pointer lets one piece of code serve every row: project.*row->field reaches the
// string that the row stands for.
struct FieldCommand {
  std::string_view name;
  TextField field;
};

// Yes/no switches: "Y" becomes "N", anything else "Y".
constexpr std::array<FieldCommand, 15> kSwitches = {{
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
    {"modern", &CProject::CSS_MODERN},
}};

struct CycleCommand {
  std::string_view name;
  TextField field;
  // The list does not own its codes. The arrays behind it live as long as kCycles because the rows
  // are brace-initialised in place.
  std::initializer_list<std::string_view> codes;  // first code first
};

// The order of the codes is the order in which repeated commands step through them: "linkfiles"
// goes from "Y" to "YO" to "N" and back to "Y".
const CycleCommand kCycles[] = {
    {"walign", &CProject::TABLE_ALIGN, {"L", "C", "R"}},
    {"colorder",
     &CProject::TABLE_COLORDER,
     {"SFDC", "FSDC", "FDSC", "DFSC", "CFSD", "CSFD", "CDFS"}},
    {"linkfiles", &CProject::LINK_FILES, {"Y", "YO", "N"}},
    {"converturi", &CProject::LINK_LINKS, {"O", "L", "U"}},
    {"convertfn", &CProject::LINK_FILENAMES, {"O", "L", "U"}},
    {"dateformat", &CProject::MISC_DATEFORMAT, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
    {"sizeunit", &CProject::MISC_SIZEUNIT, {"B", "KB", "A"}},
    {"sizets", &CProject::MISC_SIZETS, {"P", "C", "I"}},
};

// Kept apart from kCycles because an unknown value is treated differently: NextSortOrder leaves it
// alone, whereas NextInCycle starts again at the first code.
constexpr std::array<FieldCommand, 2> kSorts = {{
    {"sortfiles", &CProject::SORT_FILES},
    {"sortfolders", &CProject::SORT_FOLDERS},
}};
constexpr std::array<std::string_view, 6> kSortCycle = {"NA", "ND", "DA", "DD", "SA", "SD"};

// How a confirmed text prompt turns the typed text into the stored value.
enum class TextRule {
  kLanguageDefault,  // empty: the language entry the field's default comes from
  kAsEntered,        // empty allowed
  kTableWidth,       // lower case; empty: "100%"
  kColumnWidth,      // lower case; beginning with "0": empty (column left out)
  kFileWidth,        // lower case; empty or beginning with "0": refused
};

struct TextCommand {
  std::string_view name;
  TextField field;
  // Handed to KindOfField, which picks the check for the value, so it has to match the member in
  // `field`.
  std::string_view field_name;  // what the field may hold is known by this name
  int label;                    // language entry of the prompt, also the row's label
  TextRule rule;
  int default_entry;  // for kLanguageDefault
};

// Fills default_entry in rows whose rule does not read it; only kLanguageDefault looks that entry
// up.
constexpr int kNoEntry = 0;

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

constexpr int kFirstHelpEntry = 380;  // helpme1 opens 380, helpme7 opens 386
constexpr int kFolderTitleEntry = 60;
constexpr int kFileWidthRefusedEntry = 121;
// The same entry as the label of the "wfile" row, so the refusal is captioned with the text of the
// prompt it belongs to; change both together.
constexpr int kFileWidthCaptionEntry = 84;
constexpr int kInvalidCharacterCaptionEntry = 111;
constexpr int kInvalidCharacterEntry = 112;
constexpr int kUnclosedQuoteEntry = 610;
constexpr int kCommentMarkEntry = 611;
constexpr int kHomeSchemeEntry = 612;
constexpr int kPrefixSchemeEntry = 613;

// Searches from the front and returns a pointer into the table itself, or null when no row has the
// name. The return type is taken from std::begin so that both std::array and plain arrays work.
template <typename Table>
auto FindByName(const Table& table, std::string_view name) -> decltype(&*std::begin(table)) {
  for (const auto& row : table)
    if (row.name == name) return &row;
  return nullptr;
}

CommandStep Step(CommandStep::Kind kind, std::string text = {}, int entry = 0,
                 bool includes = false) {
  return {.kind = kind, .text = std::move(text), .entry = entry, .includes = includes};
}

// Shared ending of the commands that change the project directly: it marks the project as unsaved
// and returns the step that reports the change.
CommandStep Changed(CProject& project) {
  project.Saved = 0;
  return Step(CommandStep::Kind::kChanged);
}

// The last code and an unknown value both lead to the first code. For "sizeunit", "KB" gives "A",
// "A" gives "B", and an empty value gives "B" as well.
std::string NextInCycle(const std::string& value, std::initializer_list<std::string_view> codes) {
  const auto found = std::find(codes.begin(), codes.end(), value);
  if (found == codes.end() || found + 1 == codes.end()) return std::string(*codes.begin());
  return std::string(*(found + 1));
}

// An empty value counts as "NA"; a value outside the cycle is kept.
std::string NextSortOrder(const std::string& value) {
  // With an empty value the search starts at "NA", so the first command already gives "ND"; "SD"
  // wraps round to "NA".
  const std::string_view current = value.empty() ? kSortCycle.front() : value;
  const auto found = std::find(kSortCycle.begin(), kSortCycle.end(), current);
  if (found == kSortCycle.end()) return value;
  return std::string(found + 1 == kSortCycle.end() ? kSortCycle.front() : *(found + 1));
}

// Runs 0, 1, 2, 3 and back to 0. A negative mode or one above 3 also returns to 0.
int32_t NextLayout(int32_t mode) { return (mode >= 0 && mode < 3) ? mode + 1 : 0; }

std::optional<int> HelpEntry(std::string_view name) {
  // The length test leaves room for exactly one digit, so "helpme" and "helpme10" are turned down
  // here and "helpme8" by the range test below. "helpme3" gives 380 + 2 = 382.
  if (name.size() != 7 || !name.starts_with("helpme")) return std::nullopt;
  const char digit = name.back();
  if (digit < '1' || digit > '7') return std::nullopt;
  return kFirstHelpEntry + (digit - '1');
}

// The value the typed text becomes under the command's rule; nothing when
// the rule refuses it.
std::optional<std::string> ShapeValue(const TextCommand& row, std::string_view typed,
                                      const CLanguageTable& lang) {
  // Trimmed before the rule is applied, so an answer of spaces counts as empty: it brings back the
  // default text under kLanguageDefault and "100%" under kTableWidth.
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
      // Looks at the first character, not at the number: "0", "0px" and "05%" all clear the width.
      // An empty answer stays empty, with the same result.
      if (value.starts_with('0')) value.clear();
      break;
    case TextRule::kFileWidth:
      value = AsciiLower(value);
      // The file column cannot be left out, so what clears another column's width is refused here.
      // That includes "0.5em", because it begins with "0".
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
  const FieldKind kind = KindOfField(row.field_name);
  const FieldVerdict verdict = CheckValue(kind, value);
  // A new FieldProblem needs a case of its own here; without one it would reach the last return
  // and count as accepted.
  switch (verdict.problem) {
    case FieldProblem::kNone:
      return std::nullopt;
    case FieldProblem::kRefusedCharacter:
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

}  // namespace

// The first match wins, so a name must be unique across the fixed names and all the tables. An
// unknown name falls through to a default CommandStep and leaves the project untouched.
CommandStep RunCommand(std::string_view name, CAppSettings& settings, const CLanguageTable& lang) {
  CProject& project = settings.Project;
  using Kind = CommandStep::Kind;
  if (const auto help = HelpEntry(name)) return Step(Kind::kOpenHelp, {}, *help);
  if (name == "selectfolder") {
    // The picker starts at the project's source folder or, while that is empty, at MRUSFOLDER,
    // which ApplyPickedFolder sets at each pick.
    return Step(Kind::kPickFolder,
                project.SOURCE_FOLDER.empty() ? settings.MRUSFOLDER : project.SOURCE_FOLDER,
                kFolderTitleEntry);
  }
  if (name == "includes" || name == "excludes")
    return Step(Kind::kEditList, {}, 0, name == "includes");
  if (const auto* row = FindByName(kSwitches, name)) {
    std::string& value = project.*row->field;
    value = value == "Y" ? "N" : "Y";
    return Changed(project);
  }
  if (const auto* row = FindByName(kCycles, name)) {
    project.*row->field = NextInCycle(project.*row->field, row->codes);
    return Changed(project);
  }
  if (const auto* row = FindByName(kSorts, name)) {
    project.*row->field = NextSortOrder(project.*row->field);
    return Changed(project);
  }
  if (name == "mode") {
    project.TABLE_MODE = NextLayout(project.TABLE_MODE);
    return Changed(project);
  }
  // Nothing is changed yet: the step carries the current value as the starting text, and Saved
  // stays as it is until ApplyTextAnswer stores an answer.
  if (const auto* row = FindByName(kTextCommands, name))
    return Step(Kind::kAskText, project.*row->field, row->label);
  return {};
}

// An empty folder changes nothing and returns false. Otherwise a missing final slash is added, so
// "/data/docs" is stored as "/data/docs/". The project gets a copy before the string is moved into
// the settings; the other way round it would receive a moved-from string.
bool ApplyPickedFolder(std::string folder, CAppSettings& settings) {
  if (folder.empty()) return false;
  if (!folder.ends_with('/')) folder += '/';
  settings.Project.SOURCE_FOLDER = folder;
  settings.MRUSFOLDER = std::move(folder);
  settings.Project.Saved = 0;
  return true;
}

// Receives no list: it only marks the project as unsaved, so the edited entries have to reach the
// project by another way.
void ApplyEditedList(CProject& project) { project.Saved = 0; }

// Takes no project and stores nothing, so it can judge a text while the prompt is still open. No
// refusal comes back for an unknown name either, so an empty result does not prove that the
// command exists.
std::optional<Refusal> CheckTextAnswer(std::string_view name, std::string_view typed,
                                       const CLanguageTable& lang) {
  const TextCommand* row = FindByName(kTextCommands, name);
  if (row == nullptr) return std::nullopt;
  const std::optional<std::string> value = ShapeValue(*row, typed, lang);
  // kFileWidth is the one rule that yields no value, which is why the file width texts can be used
  // here without looking at the row.
  if (!value) {
    return Refusal{lang.Text(kFileWidthCaptionEntry), lang.Text(kFileWidthRefusedEntry)};
  }
  return RefusalOfField(*row, *value, lang);
}

TextAnswer ApplyTextAnswer(std::string_view name, std::string_view typed, CProject& project,
                           const CLanguageTable& lang) {
  const TextCommand* row = FindByName(kTextCommands, name);
  if (row == nullptr) return {};
  // Checks again even if the prompt has already done so, so no caller can store a refused value by
  // skipping CheckTextAnswer.
  if (auto refusal = CheckTextAnswer(name, typed, lang))
    return {.stored = false, .refusal = std::move(*refusal)};
  // Can be dereferenced without a test, because CheckTextAnswer has just shaped the same text and
  // would have returned a refusal if there were no value. The shaped text is stored, not the typed
  // one: " 80PX " for "wtable" becomes "80px".
  project.*row->field = *ShapeValue(*row, typed, lang);
  project.Saved = 0;
  return {.stored = true, .refusal = {}};
}

}  // namespace tavolin
