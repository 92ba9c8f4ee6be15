#include "app/window_module.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#else
constexpr uint16_t kMachine = EM_NONE;  // not checked
#endif

bool ReadAt(int fd, void* data, size_t size, uint64_t offset) {
  return pread(fd, data, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// A module cut short (an interrupted copy, a full disk) would be mapped
// beyond its end and kill the process with SIGBUS on first use: every part
// the loader maps must lie within the file. Empty when it does.
std::string ElfProblem(int fd, uint64_t size) {
  Elf64_Ehdr header{};
  if (size < sizeof header || !ReadAt(fd, &header, sizeof header, 0) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    return "is not a shared library";
  }
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_type != ET_DYN ||
      (kMachine != EM_NONE && header.e_machine != kMachine) ||
      header.e_phentsize != sizeof(Elf64_Phdr)) {
    return "is a library for another kind of system";
  }
  const uint64_t table_end = header.e_phoff + uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
  if (header.e_phoff > size || table_end > size) return "is cut short";
  for (uint16_t k = 0; k < header.e_phnum; ++k) {
    Elf64_Phdr segment{};
    if (!ReadAt(fd, &segment, sizeof segment, header.e_phoff + k * sizeof segment)) {
      return "is cut short";
    }
    if (segment.p_type == PT_LOAD &&
        (segment.p_offset > size || segment.p_filesz > size - segment.p_offset)) {
      return "is cut short (" + std::to_string(size) + " bytes)";
    }
  }
  return {};
}

// Only a regular file that its owner alone may change, and whose owner is
// root or the owner of the program file: a module another user planted
// beside a program copied into a shared folder is never run.
std::string FileProblem(int fd, const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return "is not a regular file";
  struct stat program {};
  const std::string program_path = LinuxPlatform().ProgramPath();
  const bool program_known = stat(program_path.c_str(), &program) == 0;
  if (info.st_uid != 0 && (!program_known || info.st_uid != program.st_uid)) {
    return "belongs to another user (uid " + std::to_string(info.st_uid) +
           ") than the program file";
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return std::string("may be changed by other users (mode ") + mode + ")";
  }
  if (info.st_size == 0) return "is empty";
  return ElfProblem(fd, static_cast<uint64_t>(info.st_size));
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
  // Without blocking (a FIFO at the name), never through a link; the very
  // file checked is the one loaded, through its descriptor.
  const int fd = open(module_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) return ModuleFailure(module_path, "is a symbolic link");
    return ModuleFailure(module_path, std::string("is missing (") + std::strerror(errno) + ")");
  }
  struct stat status {};
  const std::string problem =
      fstat(fd, &status) != 0 ? std::string(std::strerror(errno)) : FileProblem(fd, status);
  if (!problem.empty()) {
    close(fd);
    return ModuleFailure(module_path, problem);
  }
  // Never unloaded, not even when refused: its libraries leave exit handlers
  // and threads behind that must find their code mapped until the process ends.
  // The descriptor stays open with it.
  const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd);
  void* module = dlopen(by_descriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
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
