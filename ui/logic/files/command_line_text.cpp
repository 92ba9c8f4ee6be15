/*
 * Builds the shell lines that run or watch a saved project. UnattendedCommandLine and
 * WatchCommandLine differ only in the option they pass to CommandWith, which returns a language
 * text with is_command false while the project is incomplete. The program path and the project
 * path go through ShellQuoted, so blanks or quotes in them do not split the line into other words.
 */
#include "ui/logic/files/command_line_text.h"

namespace tavolin {

std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // A single quote cannot be escaped between single quotes, so the quoting closes, adds \' and
      // opens again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

namespace {

UnattendedCommand CommandWith(std::string_view option, const CProject& project,
                              const CLanguageTable& lang, std::string_view program_folder) {
  if (project.OUTPUT_FOLDER.empty() || project.OUTPUT_TITLE.empty() || project.OUTPUT_EXT.empty()) {
    return {lang.Text(403), false};
  }
  if (project.SOURCE_FOLDER.empty()) return {lang.Text(402), false};
  if (project.FilePath.empty()) return {lang.Text(401), false};
  // The name is appended directly, so program_folder has to end with "/".
  const std::string program = std::string(program_folder) + "tabulet";
  return {ShellQuoted(program) + " " + std::string(option) + " " + ShellQuoted(project.FilePath),
          true};
}

}  // namespace

UnattendedCommand UnattendedCommandLine(const CProject& project, const CLanguageTable& lang,
                                        std::string_view program_folder) {
  return CommandWith("--run", project, lang, program_folder);
}

UnattendedCommand WatchCommandLine(const CProject& project, const CLanguageTable& lang,
                                   std::string_view program_folder) {
  return CommandWith("--watch", project, lang, program_folder);
}

std::string WatchServiceLine(std::string_view project_path) {
  // Inside double quotes the single-quoted path stays one word of the inner
  // command; what systemd-escape prints needs no quoting.
  return "systemctl --user enable --now \"tavolin-watch@$(systemd-escape --path " +
         ShellQuoted(project_path) + ").service\"";
}

}  // namespace tavolin
