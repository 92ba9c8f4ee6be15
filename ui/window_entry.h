// The window run: everything from creating the Qt application to the end of
// the main window. The only place that creates QApplication, so the silent
// run never needs a display. Built into the window module with its entry.
#pragma once

#include <string>

class QCoreApplication;

namespace tavolin {

class CMain;
class ShowWindowListener;

struct WindowRequest {
  std::string lock_path;     // the single-instance lock this process holds
  std::string project_path;  // a project to open, may be empty
};

// Qt's own texts (standard buttons, file dialogs) in German when
// language_id is 1; false when that translation is not installed.
bool InstallQtTranslation(QCoreApplication& app, int language_id);

// A second start brings the window to the front and has the project file it
// names opened, after the unsaved-changes question.
void ConnectSecondStarts(ShowWindowListener& listener, CMain& window);

// Runs the window until it closes; returns the process exit status. The
// program has checked that a display is named (HasDisplay); the module's
// entry, tavolin_window_run, calls this.
int RunWindow(int& argc, char** argv, const WindowRequest& request);

}  // namespace tavolin
