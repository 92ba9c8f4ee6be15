// The window module's door (app/window_module_abi.h), the only symbols the
// program looks up in libtavolin_window.so. Everything else the module needs
// of the core it takes from the program, which exports it.
#include "app/window_module_abi.h"
#include "ui/window_entry.h"

#define TAVOLIN_EXPORT __attribute__((visibility("default")))

extern "C" TAVOLIN_EXPORT const char* tavolin_window_build() { return TAVOLIN_WINDOW_BUILD; }

extern "C" TAVOLIN_EXPORT int tavolin_window_run(const TavolinWindowCall* call) {
  const tavolin::WindowRequest request{call->lock_path, call->project_path};
  return tavolin::RunWindow(*call->argc, call->argv, request);
}
