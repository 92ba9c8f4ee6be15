/*
 * Carries out one generation run without a window and turns each way it can end into an exit
 * status, with its messages on standard error. RunSilent goes through fixed stages: settings and
 * language, project file, output folder, lock on that folder, generation, outcome. A stage that
 * fails ends the run with its own status, so the later ones can rely on what came before. The
 * settings record owns the project that the stages load, check and generate from.
 */
#include "app/silent_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/app_settings.h"
#include "app/terminal_progress.h"
#include "base/language_table.h"
#include "base/platform.h"
#include "listing/file_system.h"
#include "listing/output/output_folder.h"
#include "listing/output/output_folder_lock.h"
#include "listing/run_preparation.h"
#include "listing/work.h"
#include "project/project_file.h"

namespace tavolin {

void Complain(std::string_view text) {
  std::string line = "tabulet: ";
  // Line breaks become blanks so that each message stays on one line of a log; the two-line text
  // about a missing language file comes out as one. Blanks left at the end are dropped.
  for (const char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  while (line.ends_with(' ')) line.pop_back();
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

void StderrReporter::ShowError(std::string_view /*caption*/, std::string_view text) {
  Complain(text);
}

void StderrReporter::FolderUnreadable(std::string_view path) {
  Complain("cannot read the folder " + std::string(path) +
           "; its contents are not listed, and the pages an earlier run wrote stay");
}

namespace {

// Why the project file cannot be read, or nullopt when it can.
std::optional<std::string> ProjectFileProblem(const std::string& path) {
  if (path.empty()) return "no project file was given";
  // Without blocking: opening a FIFO for reading would wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // A folder can be opened for reading too, so success here is not enough. The type is then taken
  // from the open descriptor, which describes the very object that was opened even if the path
  // changes meanwhile.
  if (fd < 0) return "cannot read the project file " + path + ": " + std::strerror(errno);
  struct stat info {};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  close(fd);
  if (!regular) return "the project file " + path + " is not a file";
  return std::nullopt;
}

}  // namespace

// Makes a missing output folder when the folder above it exists, as copying
// tools make their destination. Nullopt when the run may go on, else the
// status to end with; nothing has been read yet.
std::optional<int> PrepareOutputFolder(const std::string& folder) {
  const OutputFolderCheck check = CheckOutputFolder(folder);
  switch (check.state) {
    case OutputFolderState::kReady:
      return std::nullopt;
    case OutputFolderState::kMissing: {
      // An empty reason means the folder was made.
      const std::string reason = MakeOutputFolder(folder, false);
      if (reason.empty()) return std::nullopt;
      Complain("nothing generated: cannot create the output folder " + folder + ": " + reason);
      return kExitPageFailed;
    }
    case OutputFolderState::kParentMissing:
      Complain("nothing generated: the output folder " + folder +
               " does not exist, nor does the folder above it");
      return kExitPageFailed;
    case OutputFolderState::kNotAFolder:
      Complain("nothing generated: the output folder " + folder + " is not a folder");
      return kExitPageFailed;
    case OutputFolderState::kUnusable:
      Complain("nothing generated: cannot use the output folder " + folder + ": " + check.reason);
      return kExitPageFailed;
  }
  // Reached only by a state without a case above; it ends the run instead of letting it write.
  return kExitPageFailed;
}

// Nullopt when the run may write; a folder whose file system has no locks is
// written unlocked, with a line that says so.
std::optional<int> CheckLock(const OutputFolderLock& lock) {
  switch (lock.state()) {
    case OutputFolderLock::State::kHeld:
      return std::nullopt;
    case OutputFolderLock::State::kBusy:
      Complain("another run is writing into the output folder " + lock.Folder() +
               "; nothing generated");
      return kExitOutputBusy;
    case OutputFolderLock::State::kNotSupported:
      Complain("cannot lock the output folder " + lock.Folder() + " (" + lock.Reason() +
               "); generating without the lock");
      return std::nullopt;
    case OutputFolderLock::State::kCannotOpen:
    case OutputFolderLock::State::kReleased:
      break;
  }
  Complain("nothing generated: cannot open the output folder " + lock.Folder() + ": " +
           lock.Reason());
  return kExitPageFailed;
}

int LoadRunProject(const std::string& path, CAppSettings& settings, CLanguageTable& lang) {
  // Comes before LoadProject because the call below yields no status that could tell an unreadable
  // file from a loaded one.
  if (const auto problem = ProjectFileProblem(path)) {
    Complain(*problem);
    return kExitProjectUnreadable;
  }
  CProject& project = settings.Project;
  LoadProject(project, lang, path, "RUN");
  const RunPreparation preparation = PrepareRun(project);
  // Empty fields are reported together in one line and hide the other problems, which get a line
  // each. Both end with the same status.
  if (!preparation.EmptyFields.empty()) {
    Complain("nothing generated: " + preparation.EmptyFields + " is empty in " + path);
    return kExitFieldEmpty;
  }
  if (!preparation.Ready()) {
    for (const std::string& problem : preparation.Problems) {
      Complain("nothing generated: " + problem + " in " + path);
    }
    return kExitFieldEmpty;
  }
  // Warnings are printed only once the project is fit to run, and they do not change the status.
  for (const std::string& warning : preparation.Warnings) {
    Complain(warning + " (" + path + ")");
  }
  return kExitOk;
}

int OutcomeStatus(const RunOutcome& outcome, const CProject& project, const std::string& path) {
  // A problem with the record is reported but does not alter the status. The tests after it are in
  // order of precedence: when pages failed and the source was unreadable as well, the status is
  // kExitPageFailed, and no further line is written here.
  if (!outcome.RecordProblem.empty()) Complain(outcome.RecordProblem);
  if (outcome.PagesFailed) return kExitPageFailed;
  if (outcome.LayoutUnknown) {
    Complain("nothing generated: TABLE.MODE " + std::to_string(project.TABLE_MODE) +
             " is no known page layout (0 to 3) in " + path);
    return kExitLayoutUnknown;
  }
  if (outcome.SourceUnreadable) {
    Complain("cannot read the source folder " + project.SOURCE_FOLDER +
             (outcome.PreviousKept ? "; the earlier listing is kept as it was"
                                   : "; the listing written is empty"));
    return kExitSourceUnreadable;
  }
  return kExitOk;
}

int StartUnattended(const std::string& path, CAppSettings& settings, CLanguageTable& lang,
                    Platform& platform) {
  // Must be set before InitApplication, which checks for updates only while this is 0; an
  // unattended run thus makes no update request.
  settings.SilentRun = 1;
  const InitResult init = InitApplication(settings, lang, platform);
  // A missing language file comes back with exit_code 0, which would look like success, so it gets
  // a status of its own. A wrong program name passes on -1, which the shell sees as 255.
  if (!init.proceed) return init.language_missing ? kExitLanguageMissing : init.exit_code;
  return LoadRunProject(path, settings, lang);
}

int RunSilent(const SilentRunRequest& request, Platform& platform) {
  auto settings = std::make_unique<CAppSettings>();
  // The table holds 2000 strings inside the object itself, so it is kept on the heap rather than
  // on the stack.
  auto lang = std::make_unique<CLanguageTable>();
  if (const int status = StartUnattended(request.project_path, *settings, *lang, platform);
      status != kExitOk) {
    return status;
  }
  CProject& project = settings->Project;

  // The folder has to exist before the lock is taken, since the lock is on the folder itself.
  if (const auto status = PrepareOutputFolder(project.OUTPUT_FOLDER)) return *status;
  // Held until the run has returned: pages, style sheet and record.
  const OutputFolderLock lock(project.OUTPUT_FOLDER);
  if (const auto status = CheckLock(lock)) return *status;

  RealFileSystem file_system;
  StderrReporter reporter(MakeFileErrorTexts(*lang));
  CWork work(project, MakeRunEnvironment(settings->LanguageId, *lang), file_system, reporter);
  RunOutcome outcome;
  {
    // The inner block ends the progress display before OutcomeStatus writes to the same stream,
    // and while the counters it was given still exist. Without show_progress the optional stays
    // empty.
    std::optional<TerminalProgress> progress;
    if (request.show_progress) progress.emplace(work.Counters, project, stderr);
    outcome = work.Run();
  }
  return OutcomeStatus(outcome, project, request.project_path);
}

}  // namespace tavolin
