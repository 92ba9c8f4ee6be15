#include "listing/watch/inotify_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "listing/output/replacing_file.h"

namespace tavolin {
namespace {

// Everything that changes a folder's entries, their sizes, times or
// permissions, and the folder's own end. IN_MODIFY, not only IN_CLOSE_WRITE:
// a file kept open by a writer changes too.
constexpr uint32_t kEvents = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE |
                             IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                             IN_ONLYDIR | IN_EXCL_UNLINK;

}  // namespace

InotifyWatcher::InotifyWatcher() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ < 0) error_ = SystemReason(errno);
}

InotifyWatcher::~InotifyWatcher() {
  if (fd_ >= 0) close(fd_);
}

bool InotifyWatcher::Watch(FolderHandle folder, const FolderIdentity& identity) {
  if (fd_ < 0 || folder < 0) return false;
  // Through the descriptor: the folder that was opened, whatever its path is now.
  const std::string path = "/proc/self/fd/" + std::to_string(folder);
  const int wd = inotify_add_watch(fd_, path.c_str(), kEvents);
  const std::lock_guard lock(mutex_);
  if (wd < 0) {
    if (errno == ENOSPC) limitReached_ = true;
    return false;
  }
  byDescriptor_[wd] = identity;
  byIdentity_[identity] = wd;
  return true;
}

void InotifyWatcher::Unwatch(const FolderIdentity& identity) {
  const std::lock_guard lock(mutex_);
  const auto it = byIdentity_.find(identity);
  if (it == byIdentity_.end()) return;
  inotify_rm_watch(fd_, it->second);
  byDescriptor_.erase(it->second);
  byIdentity_.erase(it);
}

void InotifyWatcher::ReadEvents(ChangeSet& changes) {
  alignas(inotify_event) char buffer[65536];
  for (;;) {
    const ssize_t filled = read(fd_, buffer, sizeof buffer);
    if (filled <= 0) return;
    const std::lock_guard lock(mutex_);
    for (ssize_t at = 0; at < filled;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        changes.Everything = true;
        continue;
      }
      const auto it = byDescriptor_.find(event->wd);
      if (it == byDescriptor_.end()) continue;
      if (event->mask & IN_IGNORED) {
        // Removed, or on a file system that went away: its inode may be
        // handed to another folder.
        changes.Gone.push_back(it->second);
        byIdentity_.erase(it->second);
        byDescriptor_.erase(it);
        continue;
      }
      changes.Changed.push_back(it->second);
    }
  }
}

bool InotifyWatcher::LimitReached() const {
  const std::lock_guard lock(mutex_);
  return limitReached_;
}

size_t InotifyWatcher::Watches() const {
  const std::lock_guard lock(mutex_);
  return byDescriptor_.size();
}

size_t InotifyWatchLimit() {
  std::ifstream file("/proc/sys/fs/inotify/max_user_watches");
  size_t limit = 0;
  file >> limit;
  return limit;
}

}  // namespace tavolin
