// The command line that runs a saved project without a window, as the
// settings page shows it.
#pragma once

#include <string>
#include <string_view>

#include "base/language_table.h"
#include "project/project.h"

namespace tavolin {

// `text` as one word of a POSIX shell: between single quotes, each single
// quote written as '\''. Every other character, "$", "`", "\", "!", blanks and
// line breaks included, then stands for itself.
std::string ShellQuoted(std::string_view text);

struct UnattendedCommand {
  std::string text;         // plain text, not escaped
  bool is_command = false;  // false: one of the language texts that say what is missing
};

// "'<program folder>tabulet' --run '<project file>'", or the language text
// that says what is still missing: the output file (403) before the source
// folder (402) before the project file (401).
UnattendedCommand UnattendedCommandLine(const CProject& project, const CLanguageTable& lang,
                                        std::string_view program_folder);

// The same with "--watch": the listing kept current until the process ends.
UnattendedCommand WatchCommandLine(const CProject& project, const CLanguageTable& lang,
                                   std::string_view program_folder);

// The line that makes a watch of `project_path` a systemd user service:
// systemctl --user enable --now "tavolin-watch@$(systemd-escape --path '<project file>').service"
std::string WatchServiceLine(std::string_view project_path);

}  // namespace tavolin
