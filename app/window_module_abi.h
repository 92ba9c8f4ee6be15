// The one door between tabulet and its window module (libtavolin_window.so):
// plain C, so that what crosses it does not depend on how either side was
// compiled. The module's C++ code reaches the core through the symbols the
// program exports; these two functions are all the program looks up.
#pragma once

extern "C" {

// Raised whenever TavolinWindowCall or the meaning of a function here changes.
#define TAVOLIN_WINDOW_ABI "1"

struct TavolinWindowCall {
  int* argc;                 // the program's arguments, for QApplication
  char** argv;
  const char* lock_path;     // the single-instance lock this process holds
  const char* project_path;  // a project to open; empty for none
};

// "VERSION/ABI" the module was built for; the program refuses a module whose
// text is not its own before calling anything else of it.
const char* tavolin_window_build();

// Runs the window until it closes; returns the process exit status.
int tavolin_window_run(const TavolinWindowCall* call);
}

#define TAVOLIN_WINDOW_BUILD TAVOLIN_VERSION "/" TAVOLIN_WINDOW_ABI
