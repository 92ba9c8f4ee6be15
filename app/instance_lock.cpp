#include "app/instance_lock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavolin {
namespace {

// A cron job has no XDG_RUNTIME_DIR, while the desktop session of the same
// user does: the session's runtime folder, when it exists and is ours, keeps
// both on one lock.
std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return runtime;
  const std::string session = "/run/user/" + std::to_string(getuid());
  struct stat info {};
  if (stat(session.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid()) {
    return session;
  }
  return {};
}

}  // namespace

std::string DefaultLockPath() {
  const std::string runtime = RuntimeFolder();
  if (!runtime.empty()) return runtime + "/tavolin.lock";
  return "/tmp/tavolin-" + std::to_string(getuid()) + ".lock";
}

std::string ShowUiSocketPath(const std::string& lock_path) {
  std::string path = lock_path;
  if (path.ends_with(".lock")) path.resize(path.size() - 5);
  return path + ".sock";
}

InstanceLock::InstanceLock(std::string path) : path_(std::move(path)) {}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);
}

bool InstanceLock::Acquire() {
  if (fd_ >= 0) return true;
  // No symbolic links, and only a file of our own: in /tmp another user could
  // otherwise plant the lock file.
  const int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error_ = "cannot open the lock file " + path_ + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_uid != getuid() || !S_ISREG(info.st_mode)) {
    error_ = "the lock file " + path_ + " belongs to another user; remove it";
    close(fd);
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) error_ = "cannot lock " + path_ + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool SendShowUiRequest(const std::string& socket_path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool sent = false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
    static constexpr char kMessage[] = "WM_KELO_SHOWUI\n";
    sent = send(fd, kMessage, sizeof(kMessage) - 1, MSG_NOSIGNAL) ==
           static_cast<ssize_t>(sizeof(kMessage) - 1);
  }
  close(fd);
  return sent;
}

}  // namespace tavolin
