/*
 * Streams one page at a time to a file descriptor through a memory buffer. OpenOutput starts a
 * page, WriteText converts and collects its text and flushes once the buffer reaches its
 * threshold, and ClosePage writes the rest. After a write error further text for that page is
 * dropped, the shared cancel flag is raised and the error is reported once.
 */
#include "listing/page_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "listing/work.h"

namespace tavolin {
namespace {

constexpr size_t kFlushSize = size_t{1} << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Writes all of `data`, resuming after interrupts and partial writes.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Counted as a failure, since repeating a write that takes nothing could loop forever.
    if (written == 0) return false;
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

PageOutput::PageOutput(std::atomic<bool>& cancel, RunReporter& reporter)
    : cancel_(cancel), reporter_(reporter) {}

// The cancel flag and the reporter must outlive this object, as closing may still use both.
PageOutput::~PageOutput() { ClosePage(); }

bool PageOutput::OpenOutput(const std::string& path) {
  if (IsOpen()) return false;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    reporter_.ShowError("_wfopen_s", "Error: Cannot open file for writing ...\n" + path);
    cancel_ = true;
    failed_ = true;
    return false;
  }
  fd_ = fd;
  path_ = path;
  writeError_ = false;
  buffer_.clear();
  // WriteText appends a whole text before it looks at the size, so the quarter on top leaves room
  // for some overshoot without reallocation.
  if (buffer_.capacity() < kFlushSize) buffer_.reserve(kFlushSize + kFlushSize / 4);
  buffer_.append(kByteOrderMark);
  return true;
}

bool PageOutput::WriteText(std::string_view text) {
  if (!IsOpen() || writeError_) return false;
  while (!text.empty()) {
    const void* found = std::memchr(text.data(), '\n', text.size());
    if (found == nullptr) {
      buffer_.append(text);
      break;
    }
    const auto line = static_cast<size_t>(static_cast<const char*>(found) - text.data());
    buffer_.append(text.data(), line);
    buffer_.append("\r\n");
    text.remove_prefix(line + 1);
  }
  if (buffer_.size() >= kFlushSize) Flush();
  return !writeError_;
}

void PageOutput::ClosePage() {
  if (!IsOpen()) return;
  Flush();
  // An interrupted close is no failure here, and a page whose write already failed is not reported
  // again.
  if (::close(fd_) != 0 && errno != EINTR && !writeError_) WriteFailed();
  fd_ = -1;
  buffer_.clear();  // the capacity serves the next page of the run
}

void PageOutput::Flush() {
  if (!writeError_ && !buffer_.empty() && !WriteAll(fd_, buffer_)) WriteFailed();
  buffer_.clear();
}

// A page cut short (a full disk, say) must not pass for a complete listing.
void PageOutput::WriteFailed() {
  writeError_ = true;
  failed_ = true;
  cancel_ = true;
  reporter_.ShowError("write", "Error: Cannot write file ...\n" + path_);
}

}  // namespace tavolin
