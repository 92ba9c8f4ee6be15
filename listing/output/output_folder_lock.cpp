#include "listing/output/output_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tavolin {

// No O_NOFOLLOW: an output folder reached through a link is written through
// that link (a final "/" makes the kernel follow it anyway), so the lock must
// be on the folder the link leads to, or two writers naming it differently
// would both get a lock.
OutputFolderLock::OutputFolderLock(const std::string& folder) : folder_(folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    reason_ = std::strerror(errno);
    state_ = State::kCannotOpen;
    return;
  }
  int result = 0;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    fd_ = fd;
    state_ = State::kHeld;
    return;
  }
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) {
    state_ = State::kBusy;
    return;
  }
  reason_ = std::strerror(error);
  state_ = State::kNotSupported;
}

OutputFolderLock::~OutputFolderLock() { Release(); }

OutputFolderLock::OutputFolderLock(OutputFolderLock&& other) noexcept
    : folder_(std::move(other.folder_)),
      state_(other.state_),
      reason_(std::move(other.reason_)),
      fd_(std::exchange(other.fd_, -1)) {
  if (other.state_ == State::kHeld) other.state_ = State::kReleased;
}

OutputFolderLock& OutputFolderLock::operator=(OutputFolderLock&& other) noexcept {
  if (this == &other) return *this;
  Release();
  folder_ = std::move(other.folder_);
  state_ = other.state_;
  reason_ = std::move(other.reason_);
  fd_ = std::exchange(other.fd_, -1);
  if (other.state_ == State::kHeld) other.state_ = State::kReleased;
  return *this;
}

// Closing the only descriptor of the open folder releases the flock.
void OutputFolderLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  state_ = State::kReleased;
}

}  // namespace tavolin
