// What each command link of the settings page does to the project. Commands
// that need the user (a folder, a list, a line of text) are answered with the
// step the window has to take; the window then hands the answer back here, so
// every decision about values is made without a toolkit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/logic/settings/value_types.h"

namespace tavolin {

struct CAppSettings;
struct CProject;
class CLanguageTable;

// One entry of a menu of choices: the stored code and the text shown.
struct Choice {
  std::string code;
  std::string text;
  bool operator==(const Choice&) const = default;
};

struct CommandStep {
  enum class Kind {
    kNothing,      // unknown command name
    kChanged,      // the project was changed and its Saved flag cleared
    kOpenHelp,     // open help entry `entry` (see help_pages.h)
    kPickFolder,   // folder picker titled by entry `entry`, starting at `text`
    kEditList,     // list editor for the include (`includes`) or exclude list
    kAskText,      // text prompt labelled by entry `entry`, starting with `text`
    kChooseValue,  // menu of `choices`, `current` checked (-1: none)
  };
  Kind kind = Kind::kNothing;
  std::string text;
  int entry = 0;
  bool includes = false;
  std::vector<Choice> choices;
  int current = -1;
};

// Carries out the command `name`. Yes/no switches change the project at once;
// settings of more than two values (alignment, column order, link and letter
// case forms, date format, size unit and separator, sort orders, layout) are
// answered with the menu of their values, the value the page shows checked;
// the others say what to ask.
CommandStep RunCommand(std::string_view name, CAppSettings& settings, const CLanguageTable& lang);

// The folder picker's answer to "selectfolder"; empty means cancelled and
// changes nothing. Returns whether the project changed.
bool ApplyPickedFolder(std::string folder, CAppSettings& settings);

// The list editor ended with OK: it has already replaced the list.
void ApplyEditedList(CProject& project);

// The menu of choices of command `name` answered with `code`: stored (also
// when it is the current value) and Saved cleared. False for a code the menu
// does not hold.
bool ApplyChoice(std::string_view name, std::string_view code, CProject& project);

// The language entry that names `value` of the menu setting `name`
// ("dateformat", ...), as the settings page shows it: its code's text, else
// that of the menu's fallback code; -1 for neither (or no such menu).
int MenuValueEntry(std::string_view name, std::string_view value);

// Why a typed text cannot be stored, as a message box tells the user.
struct Refusal {
  std::string caption;
  std::string message;
};

// The refusal a confirmed text for the text command `name` would meet, if
// any: the command's own rule (the name column cannot be left out) and what
// the field may hold in a generated page.
std::optional<Refusal> CheckTextAnswer(std::string_view name, std::string_view typed,
                                       const CLanguageTable& lang);

// The syntax the value of the text command `name` must have (kAny when it
// has none of its own), and the note the settings page shows for its row, as
// plain text (empty when the row has none).
ValueType ValueTypeOfCommand(std::string_view name);
std::string HintOfCommand(std::string_view name, const CLanguageTable& lang);

// The outcome of a confirmed text prompt.
struct TextAnswer {
  bool stored = false;  // false: refused or no text command; the project is unchanged
  Refusal refusal;
};

// The text prompt's confirmed answer to the text command `name`. The text is
// trimmed and shaped by the command's rule; an accepted value is stored (also
// when unchanged) and clears Saved.
TextAnswer ApplyTextAnswer(std::string_view name, std::string_view typed, CProject& project,
                           const CLanguageTable& lang);

}  // namespace tavolin
