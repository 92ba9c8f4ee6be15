// The page file being written: UTF-8 with byte-order mark, CR LF line ends,
// written through a large buffer so that pages of millions of rows stream.
// Each page replaces the old one only once it is complete, and a page whose
// bytes have not changed is left untouched.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "listing/output/replacing_file.h"

namespace tavolin {

class RunReporter;

class PageOutput {
 public:
  PageOutput(std::atomic<bool>& cancel, RunReporter& reporter);
  ~PageOutput();
  PageOutput(const PageOutput&) = delete;
  PageOutput& operator=(const PageOutput&) = delete;

  // Starts the page that will replace the file at `path` and writes the
  // byte-order mark. False when a page is open already, or when the file
  // cannot be made: that is reported with the system's reason, cancels the run
  // and counts as a failure.
  bool OpenOutput(const std::string& path);
  // The same for the file `name` in the open folder `folder` (shown as
  // `path`); a folder that could not be opened (-1) fails with
  // `folderError`'s reason.
  bool OpenOutput(const std::string& path, int folder, int folderError, const std::string& name);
  // Every "\n" becomes "\r\n". False (text dropped) when no page is open or the
  // page has met a write error.
  bool WriteText(std::string_view text);
  // Text of one line that alone does not make the page a new one (its date
  // of making): a page that differs from the old one only there stays as it
  // is (ReplacingFile::WriteReplaceable).
  bool WriteReplaceable(std::string_view text);
  // Puts the complete page in place; afterwards no page is open. A page left
  // unfinished by a cancelled run is dropped, and the old one stays. True
  // when the page is in place, put there or found unchanged; the caller
  // keeps the record of which pages those are.
  bool ClosePage();

  // Text kept in memory instead of a file, converted like a page's text, to
  // be taken with TakeText: a piece of a page made on another thread.
  void OpenText();
  // The text written since OpenText or the last TakeText, swapped into `out`.
  void TakeText(std::string& out);
  // Appends text already converted by WriteText elsewhere.
  bool WriteConverted(std::string_view converted);

  // For files of a few kilobytes: the buffer grows as they need, instead of
  // being made ready at once for the largest page.
  void ForSmallFiles() { reserve_ = 0; }

  bool IsOpen() const { return textOnly_ || file_.IsOpen(); }
  // A page could not be opened or not be written completely in this run.
  bool Failed() const { return failed_; }
  // How many pages were left untouched because their bytes had not changed.
  size_t PagesUnchanged() const { return unchanged_; }

 private:
  bool Opened(bool opened, const std::string& path);
  void Flush();
  void WriteFailed();

  std::atomic<bool>& cancel_;
  RunReporter& reporter_;
  ReplacingFile file_;
  std::string path_;
  std::string buffer_;
  size_t reserve_;  // the buffer's size when a page is opened
  bool textOnly_ = false;
  bool writeError_ = false;
  bool failed_ = false;
  size_t unchanged_ = 0;
};

}  // namespace tavolin
