#include "app/silent_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/app_settings.h"
#include "app/language_table.h"
#include "app/platform.h"
#include "app/terminal_progress.h"
#include "listing/file_system.h"
#include "listing/work.h"
#include "project/project_file.h"

namespace tavolin {
namespace {

void Complain(std::string_view text) {
  std::string line = "tabulet: ";
  for (const char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  while (line.ends_with(' ')) line.pop_back();
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

// A run without window tells the user on standard error, on one line.
class StderrReporter final : public RunReporter {
 public:
  void ShowError(std::string_view /*caption*/, std::string_view text) override { Complain(text); }
  // One line per folder, so that a scheduled run's mail names each; the run
  // still succeeds.
  void FolderUnreadable(std::string_view path) override {
    Complain("cannot read the folder " + std::string(path) + "; its contents are not listed");
  }
};

// Why the project file cannot be read, or nullopt when it can.
std::optional<std::string> ProjectFileProblem(const std::string& path) {
  if (path.empty()) return "no project file was given";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "cannot read the project file " + path + ": " + std::strerror(errno);
  struct stat info {};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  close(fd);
  if (!regular) return "the project file " + path + " is not a file";
  return std::nullopt;
}

// Names of the fields a run needs that the project leaves empty.
std::string EmptyRequiredFields(const CProject& project) {
  const std::pair<const char*, const std::string*> required[] = {
      {"SOURCE.FOLDER", &project.SOURCE_FOLDER},
      {"OUTPUT.FOLDER", &project.OUTPUT_FOLDER},
      {"OUTPUT.TITLE", &project.OUTPUT_TITLE},
      {"OUTPUT.EXT", &project.OUTPUT_EXT}};
  std::string names;
  for (const auto& [name, value] : required) {
    if (!value->empty()) continue;
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

// Project files written by hand on Linux may leave out the final slash.
void EndWithSlash(std::string& folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
}

}  // namespace

int RunSilent(const SilentRunRequest& request, Platform& platform) {
  auto settings = std::make_unique<CAppSettings>();
  auto lang = std::make_unique<CLanguageTable>();
  settings->SilentRun = 1;
  const InitResult init = InitApplication(*settings, *lang, platform);
  if (!init.proceed) return init.language_missing ? kExitLanguageMissing : init.exit_code;

  if (const auto problem = ProjectFileProblem(request.project_path)) {
    Complain(*problem);
    return kExitProjectUnreadable;
  }
  CProject& project = settings->Project;
  LoadProject(project, *lang, request.project_path, "RUN");
  if (const std::string empty = EmptyRequiredFields(project); !empty.empty()) {
    Complain("nothing generated: " + empty + " is empty in " + request.project_path);
    return kExitFieldEmpty;
  }
  EndWithSlash(project.SOURCE_FOLDER);
  EndWithSlash(project.OUTPUT_FOLDER);

  RealFileSystem file_system;
  StderrReporter reporter;
  CWork work(project, RunEnvironment{settings->LanguageId, lang->Text(30)}, file_system,
             reporter);
  RunOutcome outcome;
  {
    std::optional<TerminalProgress> progress;
    if (request.show_progress) progress.emplace(work.Counters, project, stderr);
    outcome = work.Run();
  }
  if (outcome.PagesFailed) return kExitPageFailed;
  if (outcome.SourceUnreadable) {
    Complain("cannot read the source folder " + project.SOURCE_FOLDER +
             "; the listing written is empty");
    return kExitSourceUnreadable;
  }
  return kExitOk;
}

}  // namespace tavolin
