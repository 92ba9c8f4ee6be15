/*
 * Cuts paths, checks whether a file is a project and opens the one named on the command line.
 * OpenProjectArgument makes the path absolute, has CheckProjectFile read the file and calls
 * LoadProject only when that succeeds, so a refused file leaves the settings untouched.
 * FolderOfPath and FileNameOfPath cut at the same slash, so their results joined give the path
 * again.
 */
#include "ui/logic/files/project_files.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "base/settings_file.h"
#include "base/text.h"
#include "project/project_file.h"

namespace tavolin {
namespace {

// A project with ten thousand list entries is a few megabytes.
constexpr off_t kLargestProjectFile = 64 * 1024 * 1024;

// Keys every project file the program writes has; one of them is enough.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kProjectKeys = {{
    {"OUTPUT", "TITLE"},
    {"OUTPUT", "EXT"},
    {"OUTPUT", "FOLDER"},
    {"SOURCE", "FOLDER"},
    {"SOURCE", "SUBFOLDER"},
    {"TABLE", "MODE"},
}};

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // The path is normalised as text, without following links: "/home/a/../b.kelo" becomes
  // "/home/b.kelo". On an error the path is used as given.
  return error ? path : absolute.lexically_normal().string();
}

}  // namespace

std::string FolderOfPath(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return std::string(path.substr(0, slash + 1));
}

std::string FileNameOfPath(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

ProjectFileCheck CheckProjectFile(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    // Other errors, such as a folder that may not be searched, do not prove that the file is
    // absent.
    return errno == ENOENT ? ProjectFileCheck::kMissing : ProjectFileCheck::kUnreadable;
  }
  // stat follows links, so a link to a regular file passes. The test has to come before the file
  // is opened, since opening a named pipe would wait for a writer.
  if (!S_ISREG(info.st_mode)) return ProjectFileCheck::kNotAFile;
  // Checked before the whole file is read into memory; a file of exactly the limit still passes.
  if (info.st_size > kLargestProjectFile) return ProjectFileCheck::kTooLarge;
  std::ifstream file(path, std::ios::binary);
  if (!file) return ProjectFileCheck::kUnreadable;
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) return ProjectFileCheck::kUnreadable;
  const SettingsFile settings = SettingsFile::Parse(bytes, SettingsFile::Encoding::kUtf16Le);
  for (const auto& [section, key] : kProjectKeys) {
    if (settings.Get(section, key)) return ProjectFileCheck::kProject;
  }
  return ProjectFileCheck::kNotAProject;
}

std::string OpenProjectArgument(CAppSettings& settings, const CLanguageTable& lang,
                                const std::string& argument) {
  if (argument.empty()) return {};
  // Made absolute first, because FolderOfPath would return an empty recent folder for a bare
  // "Plan.kelo". The message then names the full path too.
  const std::string path = AbsolutePath(argument);
  if (CheckProjectFile(path) != ProjectFileCheck::kProject) {
    std::string text = lang.Text(600);
    ReplaceAll(text, "%s", path);
    return text;
  }
  LoadProject(settings.Project, lang, path, FileNameOfPath(path));
  settings.MRUPFOLDER = FolderOfPath(path);
  return {};
}

}  // namespace tavolin
