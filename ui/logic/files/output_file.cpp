/*
 * Splits a chosen path into folder, title and extension and stores them in the project. The folder
 * keeps its slash and the extension its dot, so the three joined give the path again. Storing
 * changes only the settings in memory and clears Saved.
 */
#include "ui/logic/files/output_file.h"

#include "app/app_settings.h"

namespace tavolin {

std::optional<OutputFileChoice> SplitOutputFilePath(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view name = path.substr(slash + 1);
  // Only the last dot counts: "page.tar.gz" gives "page.tar" and ".gz".
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  return OutputFileChoice{std::string(path.substr(0, slash + 1)), std::string(name.substr(0, dot)),
                          std::string(name.substr(dot))};
}

void ApplyOutputFileChoice(const OutputFileChoice& choice, CAppSettings& settings) {
  CProject& project = settings.Project;
  project.OUTPUT_FOLDER = choice.Folder;
  project.OUTPUT_TITLE = choice.Title;
  project.OUTPUT_EXT = choice.Ext;
  project.Saved = 0;
  settings.MRUOFOLDER = choice.Folder;
}

}  // namespace tavolin
