/*
 * Builds the shell command that runs a project file unattended, or returns a language text with
 * false when a needed project field is empty.
 */
#include "ui/logic/command_line_text.h"

namespace tavolin {

std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    // Nothing can be escaped inside single quotes, so the quotes are closed, an escaped quote is
    // added and they are reopened: it's becomes 'it'\''s'.
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

UnattendedCommand UnattendedCommandLine(const CProject& project, const CLanguageTable& lang,
                                        std::string_view program_folder) {
  if (project.OUTPUT_FOLDER.empty() || project.OUTPUT_TITLE.empty() || project.OUTPUT_EXT.empty()) {
    return {lang.Text(403), false};
  }
  if (project.SOURCE_FOLDER.empty()) return {lang.Text(402), false};
  if (project.FilePath.empty()) return {lang.Text(401), false};
  // Joined without a separator, so program_folder must end with a slash.
  const std::string program = std::string(program_folder) + "tabulet";
  return {ShellQuoted(program) + " --run " + ShellQuoted(project.FilePath), true};
}

}  // namespace tavolin
