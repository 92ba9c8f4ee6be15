// Starting the window: Qt and the web engine live in a module beside the
// program, loaded only when the window is asked for, so that a silent run
// maps none of their libraries.
#pragma once

#include <string>

namespace tavolin {

inline constexpr const char* kWindowModuleFile = "libtavolin_window.so";

struct WindowStart {
  std::string lock_path;     // the single-instance lock this process holds
  std::string project_path;  // a project to open, may be empty
};

// True when a display is named (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM).
bool HasDisplay();

// The window module's path: kWindowModuleFile in the folder of the running
// program (links resolved); empty when that folder cannot be found.
std::string WindowModulePath();

// Loads the module at `module_path` and runs the window from it; returns
// the process exit status. A module that is missing, does not load or was
// built for another version is named on one line of standard error and
// ends with kExitWindowModule.
int RunWindowModule(const std::string& module_path, int& argc, char** argv,
                    const WindowStart& start);

}  // namespace tavolin
