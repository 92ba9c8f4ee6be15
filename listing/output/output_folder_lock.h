// Keeps a second writer out of an output folder. Every writer of pages (the
// run without window, the window's run, the watch mode) holds this lock on the
// folder it writes into for as long as it writes; a second writer of the same
// folder finds it busy and ends at once instead of writing pages and record
// beside the first.
//
// The lock is flock(2) on a descriptor of the folder itself: nothing is made
// in the folder, it holds between users (anyone who may read the folder may
// lock it), whatever path names the folder (a link, "out/./"), and the kernel
// releases it when the holder ends, also when it is killed.
#pragma once

#include <string>

namespace tavolin {

class OutputFolderLock {
 public:
  enum class State {
    kHeld,          // this object holds the lock: write
    kBusy,          // another writer holds it: do not write
    kCannotOpen,    // the folder cannot be opened (missing, no folder, no access): Reason()
    kNotSupported,  // the folder's file system has no locks (some network file
                    // systems): Reason(); the caller decides whether to write unlocked
    kReleased,      // held once, let go by Release or a move
  };

  // Tries once and never waits. `folder` may end with "/"; a link to a folder
  // is followed, as the writing of the pages follows it, so the lock is on the
  // folder the pages go into.
  explicit OutputFolderLock(const std::string& folder);
  ~OutputFolderLock();  // releases the lock
  OutputFolderLock(OutputFolderLock&& other) noexcept;
  OutputFolderLock& operator=(OutputFolderLock&& other) noexcept;
  OutputFolderLock(const OutputFolderLock&) = delete;
  OutputFolderLock& operator=(const OutputFolderLock&) = delete;

  State state() const { return state_; }
  bool Held() const { return state_ == State::kHeld; }
  const std::string& Folder() const { return folder_; }
  // The system's reason for kCannotOpen and kNotSupported; empty otherwise.
  const std::string& Reason() const { return reason_; }

  // Lets go of the lock before the object ends; nothing when not held.
  void Release();

 private:
  std::string folder_;
  State state_ = State::kCannotOpen;
  std::string reason_;
  int fd_ = -1;
};

}  // namespace tavolin
