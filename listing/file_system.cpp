#include "listing/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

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
bool StatEntry(int folder, const char* name, unsigned char type, struct stat& info) {
  if (type != DT_LNK) {
    if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) return false;
    if (!S_ISLNK(info.st_mode)) return true;
  }
  if (fstatat(folder, name, &info, AT_NO_AUTOMOUNT) != 0) return false;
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

}  // namespace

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

bool RealFileSystem::ReadFolder(FolderHandle folder, FolderIdentity& identity,
                                const FolderVisitor& visit) {
  struct stat self {};
  if (folder < 0 || fstat(folder, &self) != 0) return false;
  identity = FolderIdentity{static_cast<uint64_t>(self.st_dev), static_cast<uint64_t>(self.st_ino)};
  alignas(dirent64) char buffer[32768];
  for (;;) {
    const ssize_t filled = getdents64(folder, buffer, sizeof buffer);
    if (filled < 0) return false;
    if (filled == 0) return true;
    for (ssize_t offset = 0; offset < filled;) {
      const auto* record = reinterpret_cast<const dirent64*>(buffer + offset);
      offset += record->d_reclen;
      const char* name = record->d_name;
      if (IsDotOrDotDot(name)) continue;
      struct stat info {};
      if (!StatEntry(folder, name, record->d_type, info)) continue;
      FolderEntry entry;
      entry.Name = std::string_view(name);
      entry.Kind = KindOf(info.st_mode);
      entry.Hidden = name[0] == '.';
      entry.Size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
      entry.Modified = static_cast<int64_t>(info.st_mtim.tv_sec);
      if (!visit(entry)) return true;
    }
  }
}

}  // namespace tavolin
