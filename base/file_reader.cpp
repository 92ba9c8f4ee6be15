/*
 * Appends a regular file to the caller's string in blocks of up to 64 KiB, checking its size both
 * before and during reading.
 */
#include "base/file_reader.h"

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavolin {

ReadResult ReadRegularFile(const std::string& path, std::string& bytes, size_t max_bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // ENOTDIR means that a parent in the path is no folder.
    return (errno == ENOENT || errno == ENOTDIR) ? ReadResult::kMissing : ReadResult::kUnreadable;
  }
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<uint64_t>(info.st_size) <= max_bytes;
  // Only newly appended bytes count against the limit; a failure midway leaves those already
  // appended in the string.
  const size_t start = bytes.size();
  char buffer[65536];
  while (ok) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
    ok = bytes.size() - start <= max_bytes;  // a file that grows while it is read
  }
  ::close(fd);
  return ok ? ReadResult::kRead : ReadResult::kUnreadable;
}

}  // namespace tavolin
