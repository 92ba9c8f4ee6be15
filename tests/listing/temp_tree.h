// A real folder tree in a fresh temporary folder, removed afterwards.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "temp_folder.h"

namespace tavolin {

// Paths given to the methods are relative and simply put after Root(), which already ends with a
// slash. Link, Fifo and Socket throw when the entry cannot be made, so that a test does not go on
// without it.
class TempTree {
 public:
  TempTree() = default;
  // Below `parent` instead of the usual temporary folder.
  explicit TempTree(const std::filesystem::path& parent) : folder_("tavolin-scan", parent) {}

  // The folder's path, ending with "/".
  const std::string& Root() const { return folder_.Slash(); }
  std::string Path(const std::string& relative) const { return Root() + relative; }

  void Folder(const std::string& relative) const {
    std::filesystem::create_directories(Path(relative));
  }
  void File(const std::string& relative, const std::string& content = "") const {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    std::ofstream(Path(relative), std::ios::binary) << content;
  }
  // The target is stored as given, not taken relative to Root(), and it need not exist, so
  // dangling links can be made too.
  void Link(const std::string& target, const std::string& relative) const {
    if (symlink(target.c_str(), Path(relative).c_str()) != 0) throw std::runtime_error("symlink");
  }
  void Fifo(const std::string& relative) const {
    if (mkfifo(Path(relative).c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
  }
  void Socket(const std::string& relative) const {
    const std::string path = Path(relative);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its closing zero must fit into the fixed array sun_path; a path exactly as long
    // as the array is already too long.
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // The socket's entry in the folder outlives the descriptor, so it can be closed at once,
    // before a failed bind throws.
    close(fd);
    if (bound != 0) throw std::runtime_error("bind");
  }
  void SetTime(const std::string& relative, int64_t seconds) const {
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    // A link gets the time itself, not its target. Adding an entry to a folder later changes the
    // folder's time again, so set folder times last.
    utimensat(AT_FDCWD, Path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW);
  }

 private:
  TempFolder folder_{"tavolin-scan"};
};

// Permissions do not stop the superuser, so tests of unreadable folders skip.
inline bool RunningAsRoot() { return geteuid() == 0; }

}  // namespace tavolin
