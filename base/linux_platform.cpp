#include "base/linux_platform.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/file_reader.h"
#include "base/text.h"

namespace tavolin {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// $HOME, or the home folder of the user's account when a scheduler started the
// program without one.
std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr) {
    home = found->pw_dir;
  }
  return home;
}

// user-dirs.dirs holds a handful of short lines; anything but a small regular
// file (a folder, a FIFO, /dev/zero) is read as missing, and never waited on.
constexpr size_t kMaxUserDirsBytes = 64 * 1024;

std::string ReadUserDirs(const std::string& path) {
  std::string bytes;
  if (ReadRegularFile(path, bytes, kMaxUserDirsBytes) != ReadResult::kRead) return {};
  return bytes;
}

// The text between the double quotes of a user-dirs.dirs value; a backslash
// takes the next character as it is, as the shell does. Empty when unquoted or
// unterminated.
std::string UnquoteValue(std::string_view value) {
  if (value.empty() || value.front() != '"') return {};
  std::string out;
  for (size_t i = 1; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '"') return out;
    if (c == '\\' && i + 1 < value.size()) {
      out += value[++i];
    } else {
      out += c;
    }
  }
  return {};
}

// A value names a folder below $HOME or an absolute folder; anything else
// cannot be resolved without a shell.
std::string ResolveHome(std::string_view path, std::string_view home) {
  for (const std::string_view prefix : {std::string_view("${HOME}"), std::string_view("$HOME")}) {
    if (path.substr(0, prefix.size()) != prefix) continue;
    const std::string_view rest = path.substr(prefix.size());
    if (!rest.empty() && rest.front() != '/') return {};
    if (home.empty()) return {};
    return std::string(home) + std::string(rest);
  }
  if (!path.empty() && path.front() == '/') return std::string(path);
  return {};
}

}  // namespace

std::string DocumentsFolderFromUserDirs(std::string_view user_dirs, std::string_view home) {
  static constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR";
  std::string folder;
  size_t start = 0;
  while (start < user_dirs.size()) {
    size_t end = user_dirs.find('\n', start);
    if (end == std::string_view::npos) end = user_dirs.size();
    std::string_view line = TrimView(user_dirs.substr(start, end - start));
    start = end + 1;
    if (line.substr(0, kKey.size()) != kKey) continue;
    line = TrimView(line.substr(kKey.size()));
    if (line.empty() || line.front() != '=') continue;
    const std::string resolved = ResolveHome(UnquoteValue(TrimView(line.substr(1))), home);
    if (!resolved.empty()) folder = resolved;  // the last valid line wins
  }
  return folder;
}

std::string LinuxPlatform::ProgramPath() const {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
    if (buffer.size() >= (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string LinuxPlatform::DocumentsFolder() const {
  const std::string home = HomeFolder();
  std::string config_home = Environment("XDG_CONFIG_HOME");
  // Relative values are invalid by the XDG rules and are ignored.
  if (config_home.empty() || config_home.front() != '/') {
    config_home = home.empty() ? std::string() : home + "/.config";
  }
  if (!config_home.empty()) {
    std::string folder = DocumentsFolderFromUserDirs(
        ReadUserDirs(config_home + "/user-dirs.dirs"), home);
    if (!folder.empty()) return folder;
  }
  return home.empty() ? std::string() : home + "/Documents";
}

void LinuxPlatform::ShowError(std::string_view caption, std::string_view text) {
  std::string message;
  message.reserve(caption.size() + text.size() + 3);
  message.append(caption).append(": ").append(text).append("\n");
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tavolin
