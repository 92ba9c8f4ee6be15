#include "listing/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "listing/processors.h"

namespace tavolin {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// O_DIRECTORY makes the kernel refuse anything but a folder before opening
// it, so a FIFO given as the source folder cannot block; O_NONBLOCK is a
// second guard.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

// A path longer than PATH_MAX is opened piece by piece, each piece relative to
// the folder opened before it.
int OpenLongPath(const std::string& path) {
  Descriptor folder(AT_FDCWD);
  size_t begin = 0;
  while (begin < path.size()) {
    size_t end = path.size();
    if (end - begin >= PATH_MAX) {
      end = path.rfind('/', begin + PATH_MAX - 2);
      if (end == std::string::npos || end < begin) {
        errno = ENAMETOOLONG;
        return -1;
      }
      ++end;  // keep the separator with the piece before it
    }
    const std::string piece = path.substr(begin, end - begin);
    const int next = openat(folder.get(), piece.c_str(), kFolderFlags);
    if (next < 0) return -1;
    folder.reset(next);
    begin = end;
  }
  return folder.release();
}

int OpenPath(const std::string& path) {
  const int fd = open(path.c_str(), kFolderFlags);
  if (fd >= 0 || errno != ENAMETOOLONG) return fd;
  return OpenLongPath(path);
}

// Fills `info` for one entry; false when the entry is not to be visited:
// gone, unreadable, a dangling link, a link loop or a link to a folder.
// `denied` tells that the entry itself could not be looked up for lack of
// search permission on the folder (not that a link's target is out of reach).
bool StatEntry(int folder, const char* name, unsigned char type, struct stat& info, bool& denied) {
  denied = false;
  if (type != DT_LNK) {
    if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
      denied = errno == EACCES;
      return false;
    }
    if (!S_ISLNK(info.st_mode)) return true;
  }
  if (fstatat(folder, name, &info, AT_NO_AUTOMOUNT) != 0) {
    struct stat link {};
    denied = errno == EACCES &&
             fstatat(folder, name, &link, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0 &&
             errno == EACCES;
    return false;
  }
  return !S_ISDIR(info.st_mode);
}

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kFolder;
  return EntryKind::kOther;
}

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// An entry of one getdents read with what its lookup found.
struct LookedUp {
  const char* Name = nullptr;
  unsigned char Type = DT_UNKNOWN;
  bool Present = false;  // false: not to be visited
  // The folder may be read but not searched (no x bit): no entry of it can
  // be looked up, and the folder counts as unreadable.
  bool Denied = false;
  mode_t Mode = 0;
  off_t Size = 0;
  time_t Modified = 0;

  void LookUp(int folder) {
    struct stat info {};
    Present = StatEntry(folder, Name, Type, info, Denied);
    Mode = info.st_mode;
    Size = info.st_size;
    Modified = info.st_mtim.tv_sec;
  }

  FolderEntry Entry() const {
    FolderEntry entry;
    entry.Name = std::string_view(Name);
    entry.Kind = KindOf(Mode);
    entry.Hidden = Name[0] == '.';
    entry.Size = Size > 0 ? static_cast<uint64_t>(Size) : 0;
    entry.Modified = static_cast<int64_t>(Modified);
    return entry;
  }
};

// Calls `take` for every record of a getdents read but "." and "..", until it
// returns false; returns whether all were taken.
template <typename Take>
bool ForEachRecord(const char* buffer, size_t filled, Take take) {
  for (size_t offset = 0; offset < filled;) {
    const auto* record = reinterpret_cast<const dirent64*>(buffer + offset);
    offset += record->d_reclen;
    if (IsDotOrDotDot(record->d_name)) continue;
    if (!take(record->d_name, record->d_type)) return false;
  }
  return true;
}

// Looks up and visits one read's entries in turn; false when the visitor
// stopped or an entry could not be looked up for lack of search permission
// (`denied`).
bool VisitBatch(int folder, const char* buffer, size_t filled, const FolderVisitor& visit,
                bool& denied) {
  return ForEachRecord(buffer, filled, [&](const char* name, unsigned char type) {
    LookedUp entry{name, type};
    entry.LookUp(folder);
    denied = entry.Denied;
    return !denied && (!entry.Present || visit(entry.Entry()));
  });
}

}  // namespace

// The lookups of a large folder's entries (the kernel's name walk for each
// fstatat is most of a scan's time) shared with one helper thread, one
// getdents read at a time. The visits stay on the caller's thread, in the
// order the system returned the entries.
class StatSharing {
 public:
  explicit StatSharing(int folder) : folder_(folder), helper_([this] { Serve(); }) {}
  StatSharing(const StatSharing&) = delete;
  StatSharing& operator=(const StatSharing&) = delete;
  ~StatSharing() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    helper_.join();
  }

  bool VisitBatch(const char* buffer, size_t filled, const FolderVisitor& visit, bool& denied) {
    entries_.clear();
    ForEachRecord(buffer, filled, [&](const char* name, unsigned char type) {
      entries_.push_back(LookedUp{name, type});
      return true;
    });
    const size_t split = entries_.size() / 2;
    {
      const std::lock_guard lock(mutex_);
      share_ = {split, entries_.size()};
      pending_ = true;
    }
    changed_.notify_all();
    LookUp(0, split);
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !pending_; });
    }
    for (const LookedUp& entry : entries_) {
      denied = entry.Denied;
      if (denied || (entry.Present && !visit(entry.Entry()))) return false;
    }
    return true;
  }

 private:
  void LookUp(size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) entries_[k].LookUp(folder_);
  }

  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopping_ || (pending_ && !taken_); });
      if (stopping_) return;
      taken_ = true;
      const auto [begin, end] = share_;
      lock.unlock();
      LookUp(begin, end);
      lock.lock();
      pending_ = false;
      taken_ = false;
      changed_.notify_all();
    }
  }

  const int folder_;
  std::vector<LookedUp> entries_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::pair<size_t, size_t> share_;  // the helper's part of entries_
  bool pending_ = false;             // the helper's part is not yet looked up
  bool taken_ = false;
  bool stopping_ = false;
  std::thread helper_;  // last: started once everything it uses exists
};

RealFileSystem::RealFileSystem() : RealFileSystem(ProcessorsAllowed(2) - 1) {}

RealFileSystem::RealFileSystem(unsigned stat_helpers) : statHelpers_(stat_helpers) {}

RealFileSystem::~RealFileSystem() = default;

// Without a thread to be had, the folder is read on this one alone.
std::unique_ptr<StatSharing> RealFileSystem::StartStatSharing(int folder) {
  try {
    return std::make_unique<StatSharing>(folder);
  } catch (const std::system_error&) {
    return nullptr;
  }
}

FolderHandle RealFileSystem::OpenFolder(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return kNoFolder;
  return OpenPath(path);
}

FolderHandle RealFileSystem::OpenSubfolder(FolderHandle parent, std::string_view name) {
  if (parent < 0 || name.empty() || name.size() > NAME_MAX) return kNoFolder;
  char buffer[NAME_MAX + 1];
  std::memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = '\0';
  if (std::strlen(buffer) != name.size() || std::strchr(buffer, '/') != nullptr ||
      IsDotOrDotDot(buffer)) {
    return kNoFolder;
  }
  int fd = -1;
  do {
    fd = openat(parent, buffer, kFolderFlags | O_NOFOLLOW);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void RealFileSystem::CloseFolder(FolderHandle folder) {
  if (folder >= 0) close(folder);
}

bool RealFileSystem::IdentityOf(const std::string& path, FolderIdentity& identity) {
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  identity = FolderIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  return true;
}

int64_t RealFileSystem::ModifiedOf(FolderHandle folder) {
  struct stat self {};
  if (folder < 0 || fstat(folder, &self) != 0) return 0;
  return static_cast<int64_t>(self.st_mtim.tv_sec);
}

bool RealFileSystem::IdentityOfOpen(FolderHandle folder, FolderIdentity& identity) {
  struct stat self {};
  if (folder < 0 || fstat(folder, &self) != 0) return false;
  identity = FolderIdentity{static_cast<uint64_t>(self.st_dev), static_cast<uint64_t>(self.st_ino)};
  return true;
}

bool RealFileSystem::ReadFolder(FolderHandle folder, FolderIdentity& identity,
                                const FolderVisitor& visit) {
  struct stat self {};
  if (folder < 0 || fstat(folder, &self) != 0) return false;
  identity = FolderIdentity{static_cast<uint64_t>(self.st_dev), static_cast<uint64_t>(self.st_ino)};
  alignas(dirent64) char buffer[32768];
  // Most folders fit into one read and are looked at entry by entry; from the
  // second read on, the folder is large and its entries' lookups are shared
  // with a helper thread.
  std::unique_ptr<StatSharing> sharing;
  for (bool first = true;; first = false) {
    const ssize_t filled = getdents64(folder, buffer, sizeof buffer);
    if (filled < 0) return false;
    if (filled == 0) return true;
    if (!first && !sharing && statHelpers_ > 0) sharing = StartStatSharing(folder);
    bool denied = false;
    const bool go_on = sharing
                           ? sharing->VisitBatch(buffer, static_cast<size_t>(filled), visit, denied)
                           : VisitBatch(folder, buffer, static_cast<size_t>(filled), visit, denied);
    if (denied) return false;  // reported once, as a folder that cannot be read
    if (!go_on) return true;
  }
}

}  // namespace tavolin
