// The window run: everything from creating the Qt application to the end of
// the main window. The only place that creates QApplication, so the silent
// run never needs a display.
#pragma once

#include <string>

class QCoreApplication;

namespace tavolin {

struct WindowRequest {
  std::string lock_path;     // the single-instance lock this process holds
  std::string project_path;  // a project to open, may be empty
};

// True when a display is named (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM).
bool HasDisplay();

// Qt's own texts (standard buttons, file dialogs) in German when
// language_id is 1; false when that translation is not installed.
bool InstallQtTranslation(QCoreApplication& app, int language_id);

// Runs the window until it closes; returns the process exit status.
int RunWindow(int& argc, char** argv, const WindowRequest& request);

}  // namespace tavolin
