// The per-user single-instance lock, held for the life of the process, and the
// request that asks the running instance to show its window.
#pragma once

#include <string>

namespace tavolin {

// Lock file and show-UI socket: tavolin.lock and tavolin.sock in the first
// folder of these that is private to the user (a folder of the user's, which
// nobody else may write): $XDG_RUNTIME_DIR, /run/user/UID, the cache folder's
// tavolin/ (made when missing), else /tmp/tavolin-UID/ (made when missing).
std::string DefaultLockPath();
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

// Sends "WM_KELO_SHOWUI" to the running instance's socket, never waiting
// more than about a second. Returns false when nobody listens (a silent run
// holds the lock) or the listener does not accept; that is no error. Only a
// socket of the user's own is used.
bool SendShowUiRequest(const std::string& socket_path);

}  // namespace tavolin
