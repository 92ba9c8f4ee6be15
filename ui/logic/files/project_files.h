// Paths and checks the window's file commands share.
#pragma once

#include <string>
#include <string_view>

namespace tavolin {

struct CAppSettings;
class CLanguageTable;

// The folder of `path` with its final "/", or empty when the path names no
// folder. Nothing is trimmed: a Linux folder name may end with a blank.
std::string FolderOfPath(std::string_view path);
// The last element of `path` ("Plan.kelo").
std::string FileNameOfPath(std::string_view path);

enum class ProjectFileCheck {
  kProject,  // a readable settings file with project keys
  kMissing,
  kNotAFile,  // a folder, device, socket...
  kUnreadable,
  kTooLarge,     // far beyond any project the program writes
  kNotAProject,  // readable, but no project key in it (binary, a web page, ...)
};

// Whether `path` can be opened as a project; reads the file once.
ProjectFileCheck CheckProjectFile(const std::string& path);

// Opens the project named on the command line (relative to the current
// folder) into settings.Project and makes its folder the recent project
// folder. Anything that is not a readable project leaves the project as it
// is and returns the message to show (language entry 600 naming the file);
// empty when all went well or there was no argument.
std::string OpenProjectArgument(CAppSettings& settings, const CLanguageTable& lang,
                                const std::string& argument);

}  // namespace tavolin
