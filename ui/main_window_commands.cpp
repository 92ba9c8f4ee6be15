// The toolbar commands of the main window.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <string>
#include <utility>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "base/text.h"
#include "listing/file_system.h"
#include "project/project_file.h"
#include "ui/command_dispatch.h"
#include "ui/web/help_opener.h"
#include "ui/web/html_view.h"
#include "ui/logic/window/chooser_start.h"
#include "ui/logic/files/project_files.h"
#include "ui/main_window.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/qt_text.h"
#include "ui/dialogs/run_dialog.h"
#include "ui/web/settings_page_view.h"
#include "ui/ui_services.h"

namespace tavolin {
namespace {

// The wait between two looks at whether a dialog has closed, so a waiting project opens about a
// quarter of a second after that at the latest.
constexpr int kPendingOpenRetryMs = 250;
constexpr int kHelpEntry = 34;  // F1 and the help button

std::string WithPath(const std::string& text, std::string_view path) {
  std::string out = text;
  ReplaceAll(out, "%s", path);
  return out;
}

// Shared by open and save so that both start in the last project folder; open passes an empty
// name, Save As the project's current one.
FileDialogRequest ProjectDialog(const CAppSettings& settings, const CLanguageTable& lang,
                                std::string file_name) {
  return {"", lang.Text(210), settings.MRUPFOLDER, std::move(file_name), "kelo"};
}

}  // namespace

void CMain::OnSourceFolder() {
  const std::string start = SourceChooserStart(settings_, FromQt(QDir::homePath()));
  const std::optional<std::string> folder = services_.ChooseFolder(lang_.Text(60), start);
  if (!folder) return;
  UseSourceFolder(*folder);
}

// Does the same bookkeeping as ProjectChanged but rebuilds the whole page instead of refreshing
// its values. The chooser and a dropped folder both end here; closing the window writes MRUSFOLDER
// to config.ini.
void CMain::UseSourceFolder(const std::string& folder) {
  settings_.Project.SOURCE_FOLDER = folder;
  settings_.MRUSFOLDER = folder;
  history_.Record(settings_.Project);
  settings_.Project.Saved = history_.SavedFlagOf(settings_.Project);
  RefreshTitle();
  BuildSettingsPage();
}

void CMain::OnRun() {
  if (settings_.Project.SOURCE_FOLDER.empty()) {
    services_.ShowInformation(lang_.Text(213), lang_.Text(212));
    return;
  }
  {
    // Declared before the dialog, so it is destroyed after the dialog that uses it.
    RealFileSystem file_system;
    CWorkDialog dialog(settings_, lang_, services_, file_system, fonts_.TextFont, this);
    dialog.exec();
  }
  // The dialog may have set the output file.
  ProjectChanged();
}

void CMain::OnNew() {
  if (!AskSaveChanges(lang_.Text(10))) return;
  ResetProject(settings_.Project, lang_);
  // Follows the reset, so that undo cannot lead back into the previous project.
  ProjectReplaced();
  RefreshTitle();
  BuildSettingsPage();
}

void CMain::OnOpen() {
  // Answering no discards nothing yet: if the chooser is then cancelled, the project and its
  // changes are still there.
  if (!AskSaveChanges(lang_.Text(11))) return;
  const std::optional<std::string> path =
      services_.ChooseOpenFile(ProjectDialog(settings_, lang_, ""));
  if (!path) return;
  OpenProjectFile(*path);
}

void CMain::OpenProjectPath(const std::string& path) {
  if (!AskSaveChanges(lang_.Text(11))) return;
  OpenProjectFile(path);
}

void CMain::OpenProjectFile(const std::string& path) {
  // Remembered even when the file turns out to be unusable, so the next chooser starts in that
  // folder.
  settings_.MRUPFOLDER = FolderOfPath(path);
  // A file that is not a project must not become one on the next save, and
  // the project on screen stays until another one has been read.
  CProject opened;
  // The check runs first and a failure skips the load. Reading into a local object means that a
  // load failing halfway leaves settings_.Project as it was.
  if (CheckProjectFile(path) != ProjectFileCheck::kProject ||
      !LoadProject(opened, lang_, path, FileNameOfPath(path))) {
    services_.ShowCritical(lang_.Text(11), WithPath(lang_.Text(600), path));
    return;
  }
  settings_.Project = std::move(opened);
  ProjectReplaced();
  RefreshTitle();
  BuildSettingsPage();
}

void CMain::OpenFromSecondStart(const QString& project_path) {
  BringToFront();
  pendingOpen_ = project_path;
  OpenPendingProject();
}

// A dialog of the window works on the project (the run dialog, a prompt of
// the settings page): the project is replaced only once it has closed.
void CMain::OpenPendingProject() {
  // Several retries can be waiting after repeated second starts. The first to get through empties
  // the path, and the others end here.
  if (pendingOpen_.isEmpty()) return;
  if (QApplication::activeModalWidget() != nullptr || commands_->Busy()) {
    QTimer::singleShot(kPendingOpenRetryMs, this, &CMain::OpenPendingProject);
    return;
  }
  const std::string path = FromQt(pendingOpen_);
  // Cleared before the question, whose dialog runs an event loop: a retry firing meanwhile would
  // otherwise take up the same file again. It also means that a cancelled question drops the file.
  pendingOpen_.clear();
  if (!AskSaveChanges(lang_.Text(11))) return;
  OpenProjectFile(path);
}

void CMain::OnSave() {
  CProject& project = settings_.Project;
  if (project.FilePath.empty()) {
    // Marked unsaved before the chooser opens, because OnSaveAs returns without touching the flag
    // when cancelled and AskSaveChanges reads it to learn the outcome.
    project.Saved = 0;
    RefreshTitle();
    OnSaveAs();
    return;
  }
  if (SaveProject(project)) {
    history_.MarkSaved(project);
  } else {
    // Makes AskSaveChanges return false, so a close or open that asked for this save does not go
    // on.
    project.Saved = 0;
    services_.ShowCritical(lang_.Text(12), WithPath(lang_.Text(602), project.FilePath));
  }
  RefreshTitle();
}

void CMain::OnSaveAs() {
  CProject& project = settings_.Project;
  const std::optional<std::string> path =
      services_.ChooseSaveFile(ProjectDialog(settings_, lang_, project.FileName));
  if (!path) return;
  // Name and path are set first because SaveProject receives nothing but the project. They stay
  // after a failed save, so the next Save tries the new path.
  project.FileName = FileNameOfPath(*path);
  project.FilePath = *path;
  settings_.MRUPFOLDER = FolderOfPath(*path);
  if (SaveProject(project)) {
    history_.MarkSaved(project);
  } else {
    project.Saved = 0;
    services_.ShowCritical(lang_.Text(13), WithPath(lang_.Text(602), *path));
  }
  RefreshTitle();
  ShowProjectValues();
}

void CMain::OnHelp() { OpenHelp(kHelpEntry, lang_, settings_.ProgramFolder, services_); }

void CMain::OnWebSite() { services_.OpenAddress(lang_.Text(30)); }

void CMain::OnOptions() {
  COptionsDialog dialog(settings_, lang_, services_, fonts_, this);
  dialog.exec();
  // No undo step is recorded for what the options dialog does; only the title is refreshed.
  RefreshTitle();
}

void CMain::BuildSettingsPage() { WriteSettingsPage(*view_, settings_, lang_); }

void CMain::ShowProjectValues() { WriteProjectValues(*view_, settings_, lang_); }

void CMain::OnCommandLink(const QString& name) { emit commandLinkClicked(name); }

void CMain::OnExternalLink(const QUrl& address) {
  // Fully encoded, so that escapes survive: a space in the address is passed on as %20.
  services_.OpenAddress(FromQt(address.toString(QUrl::FullyEncoded)));
}

}  // namespace tavolin
