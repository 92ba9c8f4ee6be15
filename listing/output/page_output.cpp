/*
 * Turns text into page bytes in a memory buffer and passes them to a ReplacingFile, which puts the
 * finished page in place. A page runs from OpenOutput through the write calls to ClosePage, and
 * one object can make many pages in turn, reusing the buffer. OpenText instead makes the object a
 * pure memory buffer, emptied by TakeText. Failing to open or write a page sets the shared cancel
 * flag, which ClosePage also reads, so a page closed after that is dropped.
 */
#include "listing/output/page_output.h"

#include <cstring>

#include "listing/run_context.h"

namespace tavolin {
namespace {

constexpr size_t kFlushSize = size_t{1} << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

// A flush comes only after an append has brought the buffer to 1 MiB, so the extra quarter lets a
// last piece of up to 256 KiB fit without a reallocation.
PageOutput::PageOutput(std::atomic<bool>& cancel, RunReporter& reporter)
    : cancel_(cancel), reporter_(reporter), reserve_(kFlushSize + kFlushSize / 4) {}

PageOutput::~PageOutput() { file_.Abandon(); }

bool PageOutput::OpenOutput(const std::string& path) {
  if (IsOpen()) return false;
  return Opened(file_.Open(path), path);
}

bool PageOutput::OpenOutput(const std::string& path, int folder, int folderError,
                            const std::string& name) {
  if (IsOpen()) return false;
  if (folder < 0) {
    reporter_.FileNotOpened(path, SystemReason(folderError));
    cancel_ = true;
    failed_ = true;
    return false;
  }
  return Opened(file_.OpenAt(folder, name), path);
}

bool PageOutput::Opened(bool opened, const std::string& path) {
  if (!opened) {
    reporter_.FileNotOpened(path, file_.error());
    cancel_ = true;
    failed_ = true;
    return false;
  }
  path_ = path;
  writeError_ = false;
  buffer_.clear();
  if (buffer_.capacity() < reserve_) buffer_.reserve(reserve_);
  buffer_.append(kByteOrderMark);
  return true;
}

void PageOutput::OpenText() {
  textOnly_ = true;
  buffer_.clear();
}

void PageOutput::TakeText(std::string& out) {
  out.swap(buffer_);
  buffer_.clear();
}

bool PageOutput::WriteReplaceable(std::string_view text) {
  if (textOnly_ || text.find('\n') != std::string_view::npos) return WriteText(text);
  if (!IsOpen() || writeError_) return false;
  // The buffered bytes must reach the file first, since it takes its current position as the place
  // of the replaceable ones.
  Flush();
  if (!writeError_ && !file_.WriteReplaceable(text)) WriteFailed();
  return !writeError_;
}

bool PageOutput::WriteConverted(std::string_view converted) {
  if (!IsOpen() || writeError_) return false;
  buffer_.append(converted);
  if (!textOnly_ && buffer_.size() >= kFlushSize) Flush();
  return !writeError_;
}

bool PageOutput::WriteText(std::string_view text) {
  if (!IsOpen() || writeError_) return false;
  // A "\r\n" passed in would come out as "\r\r\n", so text already converted belongs in
  // WriteConverted.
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
  if (!textOnly_ && buffer_.size() >= kFlushSize) Flush();
  return !writeError_;
}

bool PageOutput::ClosePage() {
  if (!file_.IsOpen()) return false;
  Flush();
  bool inPlace = false;
  // Checked after the flush, because that last write may itself fail.
  if (writeError_ || cancel_.load()) {
    file_.Abandon();
  } else {
    switch (file_.Commit()) {
      case ReplacingFile::Outcome::kUnchanged:
        ++unchanged_;
        inPlace = true;
        break;
      case ReplacingFile::Outcome::kReplaced:
        inPlace = true;
        break;
      case ReplacingFile::Outcome::kFailed:
        WriteFailed();
        break;
    }
  }
  buffer_.clear();  // the capacity serves the next page of the run
  return inPlace;
}

void PageOutput::Flush() {
  if (!writeError_ && !buffer_.empty() && !file_.Write(buffer_)) WriteFailed();
  buffer_.clear();
}

// A page cut short (a full disk, say) must not pass for a complete listing;
// the old page stays in its place.
void PageOutput::WriteFailed() {
  // Opening the next page clears this flag, while failed_ stays set for the object's life.
  writeError_ = true;
  failed_ = true;
  cancel_ = true;
  reporter_.FileNotWritten(path_, file_.error());
}

}  // namespace tavolin
