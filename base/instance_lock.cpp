#include "base/instance_lock.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavolin {
namespace {

constexpr auto kConnectLimit = std::chrono::milliseconds(1000);
constexpr auto kConnectRetry = std::chrono::milliseconds(50);

// A folder only this user can write: nobody else can plant a lock file or a
// listening socket in it first.
bool IsPrivateFolder(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool MakePrivateFolder(const std::string& path) {
  mkdir(path.c_str(), 0700);
  return IsPrivateFolder(path);
}

// The shared /tmp is used only through a folder that is the user's alone:
// made by the user, mode 0700, not a link. Anything else there (another
// user's folder or file, a folder others may write) is named, never used.
std::string SharedFolderProblem(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0) chmod(path.c_str(), 0700);  // whatever the umask
  struct stat info {};
  std::string what;
  if (lstat(path.c_str(), &info) != 0) {
    what = std::string("cannot be made (") + std::strerror(errno) + ")";
  } else if (S_ISLNK(info.st_mode)) {
    what = "is a symbolic link";
  } else if (!S_ISDIR(info.st_mode)) {
    what = "is not a folder";
  } else if (info.st_uid != getuid()) {
    what = "belongs to another user (uid " + std::to_string(info.st_uid) + ")";
  } else if ((info.st_mode & 07777) != 0700) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    what = std::string("has mode ") + mode + ", not 0700";
  } else {
    return {};
  }
  return "no private folder for the single-instance lock: " + path + " " + what +
         "; set XDG_RUNTIME_DIR to a folder only you may use (mode 0700), or remove " + path;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// A cron job has no XDG_RUNTIME_DIR, while the desktop session of the same
// user does: the session's runtime folder, when it exists and is ours, keeps
// both on one lock. Without one, a folder of our own below the cache folder,
// and only then one in /tmp, made by us and for us alone.
std::string RuntimeFolder(std::string& problem) {
  const std::string runtime = Environment("XDG_RUNTIME_DIR");
  if (runtime.starts_with('/') && IsPrivateFolder(runtime)) return runtime;
  const std::string session = "/run/user/" + std::to_string(getuid());
  if (IsPrivateFolder(session)) return session;
  std::string cache = Environment("XDG_CACHE_HOME");
  if (!cache.starts_with('/')) {
    const std::string home = Environment("HOME");
    cache = home.starts_with('/') ? home + "/.cache" : std::string();
  }
  if (!cache.empty()) {
    mkdir(cache.c_str(), 0700);
    if (MakePrivateFolder(cache + "/tavolin")) return cache + "/tavolin";
  }
  const std::string shared = "/tmp/tavolin-" + std::to_string(getuid());
  problem = SharedFolderProblem(shared);
  return shared;
}

// Only a socket of our own is asked to show its window.
bool IsOwnSocket(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == getuid();
}

// Connects without blocking: a listener that does not accept (a busy window)
// is given a short time, then left alone.
bool ConnectWithinLimit(int fd, const sockaddr_un& address) {
  const auto deadline = std::chrono::steady_clock::now() + kConnectLimit;
  for (;;) {
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
      return true;
    }
    if (errno == EINPROGRESS) {
      pollfd wait{fd, POLLOUT, 0};
      int error = 0;
      socklen_t length = sizeof(error);
      return poll(&wait, 1, static_cast<int>(kConnectLimit.count())) == 1 &&
             getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    if (errno != EAGAIN && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kConnectRetry);
  }
}

constexpr std::string_view kShowUiLine = "WM_KELO_SHOWUI";
constexpr std::string_view kFilePrefix = "FILE ";

std::string AbsoluteOf(const std::string& path) {
  if (path.empty() || path.starts_with('/')) return path;
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  return ignored ? std::string() : absolute.string();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

}  // namespace

std::string EncodeShowUiRequest(const std::string& project_path) {
  std::string request(kShowUiLine);
  request += '\n';
  if (project_path.empty() || project_path.size() > kLongestProjectPath) return request;
  static constexpr char kDigits[] = "0123456789abcdef";
  request += kFilePrefix;
  for (const char c : project_path) {
    const auto byte = static_cast<unsigned char>(c);
    request += kDigits[byte >> 4];
    request += kDigits[byte & 15];
  }
  request += '\n';
  return request;
}

std::optional<ShowUiRequest> DecodeShowUiRequest(std::string_view bytes) {
  const size_t first_end = bytes.find('\n');
  std::string_view first = bytes.substr(0, first_end);
  if (first.ends_with('\r')) first.remove_suffix(1);
  if (first != kShowUiLine) return std::nullopt;
  ShowUiRequest request;
  if (first_end == std::string_view::npos) return request;
  std::string_view second = bytes.substr(first_end + 1);
  const size_t second_end = second.find('\n');
  if (second_end == std::string_view::npos || !second.starts_with(kFilePrefix)) return request;
  second = second.substr(kFilePrefix.size(), second_end - kFilePrefix.size());
  if (second.size() > 2 * kLongestProjectPath) return request;
  const std::optional<std::string> path = FromHex(second);
  if (path && path->starts_with('/') && path->find('\0') == std::string::npos) {
    request.project_path = *path;
  }
  return request;
}

std::string DefaultLockPath() {
  std::string problem;
  return DefaultLockPath(problem);
}

std::string DefaultLockPath(std::string& problem) {
  problem.clear();
  return RuntimeFolder(problem) + "/tavolin.lock";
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

bool SendShowUiRequest(const std::string& socket_path, const std::string& project_path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.size() >= sizeof(address.sun_path)) return false;
  if (!IsOwnSocket(socket_path)) return false;
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  bool sent = false;
  if (ConnectWithinLimit(fd, address)) {
    // Far below the socket's buffer: written at once, without waiting for
    // the window to read. Closing then ends the request.
    const std::string message = EncodeShowUiRequest(AbsoluteOf(project_path));
    sent = send(fd, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
           static_cast<ssize_t>(message.size());
  }
  close(fd);
  return sent;
}

}  // namespace tavolin
