// The folders of a watch, followed with Linux inotify: one watch per listed
// folder, added through the open folder's descriptor (never a path the kernel
// would walk again, so no link is followed).
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

#include "listing/watch/watch_cache.h"

namespace tavolin {

class InotifyWatcher final : public FolderWatcher {
 public:
  InotifyWatcher();
  ~InotifyWatcher() override;
  InotifyWatcher(const InotifyWatcher&) = delete;
  InotifyWatcher& operator=(const InotifyWatcher&) = delete;

  // Negative when inotify could not be started; Error() says why.
  int Descriptor() const { return fd_; }
  const std::string& Error() const { return error_; }

  // Safe from several threads at once: the scan's threads add watches as
  // they read folders.
  bool Watch(FolderHandle folder, const FolderIdentity& identity) override;
  void Unwatch(const FolderIdentity& identity) override;

  // Adds the queued events to `changes`; returns without waiting.
  void ReadEvents(ChangeSet& changes);

  // A watch was refused because the user's limit of watches is reached.
  bool LimitReached() const;
  size_t Watches() const;

 private:
  int fd_ = -1;
  std::string error_;
  mutable std::mutex mutex_;
  bool limitReached_ = false;
  std::unordered_map<int, FolderIdentity> byDescriptor_;
  std::unordered_map<FolderIdentity, int, FolderIdentityHash> byIdentity_;
};

// The kernel's limit of watches per user (fs.inotify.max_user_watches); 0
// when it cannot be read.
size_t InotifyWatchLimit();

}  // namespace tavolin
