// The page file being written: UTF-8 with byte-order mark, CR LF line ends,
// written through a large buffer so that pages of millions of rows stream.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace tavolin {

class RunReporter;

class PageOutput {
 public:
  PageOutput(std::atomic<bool>& cancel, RunReporter& reporter);
  ~PageOutput();
  PageOutput(const PageOutput&) = delete;
  PageOutput& operator=(const PageOutput&) = delete;

  // Replaces the file at `path` and writes the byte-order mark. False when a
  // page is open already, or when the file cannot be opened: that is reported,
  // cancels the run and counts as a failure.
  bool OpenOutput(const std::string& path);
  // Every "\n" becomes "\r\n". False (text dropped) when no page is open or the
  // page has met a write error.
  bool WriteText(std::string_view text);
  // Flushes and closes; afterwards no page is open.
  void ClosePage();

  bool IsOpen() const { return fd_ >= 0; }
  // A page could not be opened or not be written completely in this run.
  bool Failed() const { return failed_; }

 private:
  void Flush();
  void WriteFailed();

  std::atomic<bool>& cancel_;
  RunReporter& reporter_;
  std::string path_;
  std::string buffer_;
  int fd_ = -1;
  bool writeError_ = false;
  bool failed_ = false;
};

}  // namespace tavolin
