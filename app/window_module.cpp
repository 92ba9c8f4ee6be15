#include "app/window_module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/silent_run.h"
#include "app/window_module_abi.h"
#include "base/linux_platform.h"

namespace tavolin {
namespace {

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

int ModuleFailure(const std::string& module_path, const std::string& problem) {
  std::fprintf(stderr,
               "tabulet: the window module %s %s; reinstall Tavolin "
               "(a run without window needs no module: tabulet --run PROJECT.kelo)\n",
               module_path.c_str(), problem.c_str());
  return kExitWindowModule;
}

std::string LoadError() {
  const char* error = dlerror();
  std::string text = error != nullptr ? error : "unknown error";
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';  // one line, whatever the loader says
  }
  return text;
}

}  // namespace

bool HasDisplay() {
  return EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY") ||
         EnvironmentSet("QT_QPA_PLATFORM");
}

std::string WindowModulePath() {
  // The kernel's link names the program file itself, whatever link it was
  // started through, so the module comes from the installation and never
  // from the current folder or a library search path.
  const std::string program = LinuxPlatform().ProgramPath();
  const size_t slash = program.rfind('/');
  if (program.empty() || program.front() != '/' || slash == std::string::npos) return {};
  return program.substr(0, slash + 1) + kWindowModuleFile;
}

int RunWindowModule(const std::string& module_path, int& argc, char** argv,
                    const WindowStart& start) {
  if (module_path.empty() || module_path.front() != '/') {
    return ModuleFailure(kWindowModuleFile, "cannot be found: the program's folder is unknown");
  }
  struct stat status {};
  if (stat(module_path.c_str(), &status) != 0) {
    return ModuleFailure(module_path, std::string("is missing (") + std::strerror(errno) + ")");
  }
  // Never unloaded, not even when refused: its libraries leave exit handlers
  // and threads behind that must find their code mapped until the process ends.
  void* module = dlopen(module_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return ModuleFailure(module_path, "cannot be loaded: " + LoadError());
  using BuildFunction = const char* (*)();
  using RunFunction = int (*)(const TavolinWindowCall*);
  const auto build = reinterpret_cast<BuildFunction>(dlsym(module, "tavolin_window_build"));
  const auto run = reinterpret_cast<RunFunction>(dlsym(module, "tavolin_window_run"));
  if (build == nullptr || run == nullptr) {
    return ModuleFailure(module_path, "is not a Tavolin window module");
  }
  const std::string module_build = build();
  if (module_build != TAVOLIN_WINDOW_BUILD) {
    return ModuleFailure(module_path, "belongs to another build (" + module_build +
                                          ", this program is " TAVOLIN_WINDOW_BUILD ")");
  }
  const TavolinWindowCall call{&argc, argv, start.lock_path.c_str(),
                               start.project_path.c_str()};
  return run(&call);
}

}  // namespace tavolin
