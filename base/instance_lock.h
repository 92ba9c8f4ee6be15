// The per-user single-instance lock, held for the life of the process, and the
// request that asks the running instance to show its window.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavolin {

// Lock file and show-UI socket: tavolin.lock and tavolin.sock in the first
// folder of these that is private to the user (a folder of the user's, which
// nobody else may write): $XDG_RUNTIME_DIR, /run/user/UID, the cache folder's
// tavolin/ (made when missing), else /tmp/tavolin-UID/ (made when missing),
// used only when it is the user's own folder, mode 0700 and not a link:
// otherwise `problem` says why, in one line naming XDG_RUNTIME_DIR.
std::string DefaultLockPath();
std::string DefaultLockPath(std::string& problem);
std::string ShowUiSocketPath(const std::string& lock_path);

class InstanceLock {
 public:
  explicit InstanceLock(std::string path);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when this process holds the lock. False when another instance holds
  // it, or the lock file cannot be used (then `error` says why).
  bool Acquire();
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  int fd_ = -1;
  std::string error_;
};

// The request of a second window start: the line "WM_KELO_SHOWUI", and when a
// project file was given, the line "FILE " + the path's bytes in hex (a Linux
// path may hold a line break). A window that knows only the first line shows
// itself and ignores the second.
inline constexpr size_t kLongestProjectPath = 4096;  // PATH_MAX
inline constexpr size_t kLongestShowUiRequest = 15 + 5 + 2 * kLongestProjectPath + 1;
std::string EncodeShowUiRequest(const std::string& project_path);

struct ShowUiRequest {
  std::string project_path;  // absolute; empty: only show the window
};
// Nothing unless `bytes` begins with the line "WM_KELO_SHOWUI". A second line
// that is not a well-formed "FILE" line of an absolute path without NUL bytes
// and within kLongestProjectPath is ignored: the window is still shown.
std::optional<ShowUiRequest> DecodeShowUiRequest(std::string_view bytes);

// Sends the request to the running instance's socket, never waiting more than
// about a second; a relative `project_path` is made absolute here, since the
// window runs in another folder, and one too long for the request is left out.
// Returns false when nobody listens or the listener does not accept; that is
// no error. Only a socket of the user's own is used.
bool SendShowUiRequest(const std::string& socket_path, const std::string& project_path = "");

}  // namespace tavolin
