/*
 * Picks where a chooser opens by taking the first usable candidate: the project's current folder,
 * then the recent one, then `home`. Both public functions go through FirstOf, and the output one
 * adds a file name.
 */
#include "ui/logic/window/chooser_start.h"

#include "app/app_settings.h"

namespace tavolin {
namespace {

// A recent folder that was really chosen by the user.
bool IsChosen(const CAppSettings& settings, const std::string& recent) {
  return !recent.empty() && recent != settings.DataFolder;
}

std::string FirstOf(const CAppSettings& settings, const std::string& current,
                    const std::string& recent, std::string_view home) {
  if (!current.empty()) return current;
  if (IsChosen(settings, recent)) return recent;
  return std::string(home);
}

}  // namespace

std::string SourceChooserStart(const CAppSettings& settings, std::string_view home) {
  return FirstOf(settings, settings.Project.SOURCE_FOLDER, settings.MRUSFOLDER, home);
}

OutputFileSuggestion SuggestOutputFile(const CAppSettings& settings, std::string_view home) {
  const CProject& project = settings.Project;
  OutputFileSuggestion suggestion;
  suggestion.folder = FirstOf(settings, project.OUTPUT_FOLDER, settings.MRUOFOLDER, home);
  // Both parts are needed: a title without an extension gives index.html, not the title alone.
  // They are joined as they stand, so the dot has to come with OUTPUT_EXT.
  suggestion.file_name = project.OUTPUT_TITLE.empty() || project.OUTPUT_EXT.empty()
                             ? "index.html"
                             : project.OUTPUT_TITLE + project.OUTPUT_EXT;
  return suggestion;
}

}  // namespace tavolin
