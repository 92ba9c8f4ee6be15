#include "listing/output/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace tavolin {
namespace {

constexpr size_t kCopyChunk = size_t{1} << 20;

// Temporary names are unique per process and call, so two runs writing the
// same folder at once never share one.
constexpr std::string_view kTemporaryStart = ".tavolin-";
constexpr std::string_view kTemporaryEnd = ".tmp";

std::string TemporaryName() {
  static std::atomic<uint64_t> counter{0};
  return std::string(kTemporaryStart) + std::to_string(::getpid()) + "-" +
         std::to_string(++counter) + std::string(kTemporaryEnd);
}

bool Digits(std::string_view text) {
  return !text.empty() && text.size() <= 19 &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process id of a temporary name ".tavolin-PID-N.tmp", or 0.
pid_t TemporaryOwner(std::string_view name) {
  if (!name.starts_with(kTemporaryStart) || !name.ends_with(kTemporaryEnd)) return 0;
  name.remove_prefix(kTemporaryStart.size());
  name.remove_suffix(kTemporaryEnd.size());
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos || !Digits(name.substr(0, dash)) ||
      !Digits(name.substr(dash + 1))) {
    return 0;
  }
  const unsigned long long pid = std::stoull(std::string(name.substr(0, dash)));
  return pid > 0 && pid <= 0x3fffffff ? static_cast<pid_t>(pid) : 0;
}

// Reads up to `size` bytes at `offset`; fewer only at the end of the file.
ssize_t ReadAt(int fd, char* data, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

std::string SystemReason(int error_number) { return std::strerror(error_number); }

bool ReplacingFile::Open(const std::string& path) {
  Abandon();
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  ownFolder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (ownFolder_ < 0) return Fail(SystemReason(errno));
  folder_ = ownFolder_;
  return Begin(slash == std::string::npos ? path : path.substr(slash + 1));
}

bool ReplacingFile::OpenAt(int folder, const std::string& name) {
  Abandon();
  folder_ = folder;
  return Begin(name);
}

bool ReplacingFile::Begin(const std::string& name) {
  error_.clear();
  writeFailed_ = false;
  matched_ = 0;
  oldSize_ = 0;
  targetAbsent_ = false;
  name_ = name;
  if (folder_ < 0) return Fail(SystemReason(EBADF));
  if (!OpenOldForComparison()) return false;
  if (old_ < 0 && !OpenTemporary()) return false;
  open_ = true;
  return true;
}

// A link is replaced by the new file, never followed; a folder, a device or a
// FIFO at the path is never replaced.
bool ReplacingFile::OpenOldForComparison() {
  struct stat info {};
  if (::fstatat(folder_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    targetAbsent_ = errno == ENOENT;
    return targetAbsent_ ? true : Fail(SystemReason(errno));
  }
  if (S_ISLNK(info.st_mode)) return true;
  if (S_ISDIR(info.st_mode)) return Fail(SystemReason(EISDIR));
  if (!S_ISREG(info.st_mode)) return Fail("not a regular file");
  old_ = ::openat(folder_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (old_ < 0) return true;  // unreadable: simply replaced
  if (::fstat(old_, &info) != 0 || !S_ISREG(info.st_mode)) CloseOld();
  oldSize_ = static_cast<uint64_t>(info.st_size);
  return true;
}

bool ReplacingFile::OpenTemporary() {
  // An unnamed file gets its name through /proc; without it, a named one.
  static const bool unnamedUsable = ::access("/proc/self/fd", X_OK) == 0;
  if (unnamedUsable) {
    temp_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (temp_ >= 0) return true;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return Fail(SystemReason(errno));
    }
  }
  // A file system without unnamed files: a hidden temporary name instead.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = TemporaryName();
    temp_ =
        ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (temp_ >= 0) {
      tempName_ = name;
      return true;
    }
    if (errno != EEXIST) break;
  }
  return Fail(SystemReason(errno));
}

bool ReplacingFile::Write(std::string_view data) {
  if (!IsOpen() || writeFailed_) return false;
  if (old_ >= 0) {
    // Bytes beyond the old file's end differ without a look at them.
    if (matched_ + data.size() <= oldSize_) {
      compare_.resize(data.size());
      const ssize_t got = ReadAt(old_, compare_.data(), data.size(), matched_);
      if (got == static_cast<ssize_t>(data.size()) &&
          std::memcmp(compare_.data(), data.data(), data.size()) == 0) {
        matched_ += data.size();
        return true;
      }
    }
    if (!Diverge()) return false;
  }
  return Append(data);
}

bool ReplacingFile::WriteReplaceable(std::string_view data) {
  if (!IsOpen() || writeFailed_) return false;
  if (old_ < 0 || !replaceable_.empty() || data.empty() || matched_ + data.size() > oldSize_) {
    return Write(data);
  }
  replaceableAt_ = matched_;
  replaceable_ = data;
  matched_ += data.size();
  return true;
}

// The new bytes differ from the old file from here on: the new file is made,
// the part that matched is copied over from the old file, and writing goes
// on normally.
bool ReplacingFile::Diverge() {
  if (temp_ < 0 && !OpenTemporary()) {
    CloseOld();
    writeFailed_ = true;
    return false;
  }
  std::string chunk;
  for (uint64_t offset = 0; offset < matched_;) {
    if (!replaceable_.empty() && offset == replaceableAt_) {
      if (!Append(replaceable_)) return false;
      offset += replaceable_.size();
      replaceable_.clear();
      continue;
    }
    uint64_t end = matched_;
    if (!replaceable_.empty() && replaceableAt_ > offset) end = replaceableAt_;
    chunk.resize(static_cast<size_t>(std::min<uint64_t>(kCopyChunk, end - offset)));
    const ssize_t got = ReadAt(old_, chunk.data(), chunk.size(), offset);
    if (got != static_cast<ssize_t>(chunk.size())) {
      CloseOld();
      writeFailed_ = true;
      error_ = got < 0 ? SystemReason(errno) : "the old file changed while it was replaced";
      return false;
    }
    if (!Append(chunk)) return false;
    offset += chunk.size();
  }
  CloseOld();
  return true;
}

bool ReplacingFile::Append(std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(temp_, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      writeFailed_ = true;
      error_ = written < 0 ? SystemReason(errno) : SystemReason(ENOSPC);
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

ReplacingFile::Outcome ReplacingFile::Commit() {
  if (!IsOpen()) return Outcome::kFailed;
  if (!writeFailed_ && old_ >= 0) {
    // Files of a run are replaced whole, never changed in place: the size
    // the old file had when it was opened is still its size.
    if (matched_ == oldSize_) {
      Abandon();  // the old file ends where the new bytes end: it stays untouched
      return Outcome::kUnchanged;
    }
    Diverge();
  }
  if (writeFailed_ || !PutInPlace()) {
    Abandon();
    return Outcome::kFailed;
  }
  Abandon();  // nothing is left to drop: only the folder is let go
  return Outcome::kReplaced;
}

// Where no file was, the unnamed file gets the file's name at once: a link
// never replaces a name, so a file made there meanwhile makes it fail and the
// ordinary way is taken. Saves a name and a rename for every new page.
bool ReplacingFile::LinkWhereAbsent(const std::string& self) {
  if (!targetAbsent_ ||
      ::linkat(AT_FDCWD, self.c_str(), folder_, name_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return false;
  }
  const int fd = temp_;
  temp_ = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    const int reason = errno;
    ::unlinkat(folder_, name_.c_str(), 0);  // its bytes may not all have arrived
    writeFailed_ = true;
    Fail(SystemReason(reason));
  }
  return true;
}

// An unnamed file gets a temporary name first: a rename is the only step that
// replaces the old file in one go.
bool ReplacingFile::PutInPlace() {
  std::string named = tempName_;
  if (named.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(temp_);
    if (LinkWhereAbsent(self)) return !writeFailed_;
    for (int attempt = 0; attempt < 100 && named.empty(); ++attempt) {
      const std::string name = TemporaryName();
      if (::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        named = name;
      } else if (errno != EEXIST) {
        return Fail(SystemReason(errno));
      }
    }
    if (named.empty()) return Fail(SystemReason(EEXIST));
    tempName_ = named;
  }
  const int fd = temp_;
  temp_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return Fail(SystemReason(errno));
  if (::renameat(folder_, named.c_str(), folder_, name_.c_str()) != 0) {
    return Fail(SystemReason(errno));
  }
  tempName_.clear();
  return true;
}

void ReplacingFile::Abandon() {
  open_ = false;
  replaceable_.clear();
  CloseOld();
  if (temp_ >= 0) ::close(temp_);
  temp_ = -1;
  if (!tempName_.empty() && folder_ >= 0) ::unlinkat(folder_, tempName_.c_str(), 0);
  tempName_.clear();
  if (ownFolder_ >= 0) ::close(ownFolder_);
  ownFolder_ = -1;
  folder_ = -1;
}

void ReplacingFile::CloseOld() {
  if (old_ >= 0) ::close(old_);
  old_ = -1;
}

void RemoveDeadTemporaries(int folder) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const pid_t owner = TemporaryOwner(entry->d_name);
    if (owner == 0 || owner == ::getpid()) continue;
    if (::kill(owner, 0) != 0 && errno == ESRCH) ::unlinkat(folder, entry->d_name, 0);
  }
  ::closedir(listing);
}

bool ReplacingFile::Fail(std::string reason) {
  error_ = std::move(reason);
  return false;
}

}  // namespace tavolin
