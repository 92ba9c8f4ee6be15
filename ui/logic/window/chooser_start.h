// Where the file and folder choosers of the window start. Never in the
// program's own settings folder, which is only the stand-in for "nothing
// chosen yet" among the recent folders.
#pragma once

#include <string>
#include <string_view>

namespace tavolin {

struct CAppSettings;

// The folder chooser for the source folder: the current source folder, else
// the last one chosen, else `home`.
std::string SourceChooserStart(const CAppSettings& settings, std::string_view home);

// The output-file chooser: the folder it opens in (the output folder, else the
// last output folder chosen, else `home`) and the name it suggests (the
// project's page name, else index.html).
struct OutputFileSuggestion {
  std::string folder;
  std::string file_name;
};
OutputFileSuggestion SuggestOutputFile(const CAppSettings& settings, std::string_view home);

}  // namespace tavolin
