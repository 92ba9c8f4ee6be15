// The main page's file as the run dialog's save dialog hands it back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavolin {

struct CAppSettings;

// A chosen page file split the way the project stores it.
struct OutputFileChoice {
  std::string Folder;  // ends with "/"
  std::string Title;   // the name before its last dot
  std::string Ext;     // "." and what follows the last dot
};

// Splits a full path at its last "/" and the name at its last dot. Paths are
// taken as they are: a Linux name may begin or end with a blank. Nothing when
// the name would leave the title or the extension empty (".html", "page.",
// "page"): a run of such a project would write nothing or a page without a
// usable name.
std::optional<OutputFileChoice> SplitOutputFilePath(std::string_view path);

// Stores the choice in the project and as the last output folder. It is a
// change of the project like any other, so the title shows it unsaved.
void ApplyOutputFileChoice(const OutputFileChoice& choice, CAppSettings& settings);

}  // namespace tavolin
