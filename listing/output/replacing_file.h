// A file replaced as a whole. The new bytes go to a file without a name in the
// same folder, which takes the old file's place by a rename only once it is
// complete (where there was no file, by a link that fails if one appeared):
// the path always holds either the old or the new complete file,
// also when the run is killed, the disk fills up or two runs write at once. A
// symbolic link at the path is replaced, never written through. While the new
// bytes equal the old file's nothing is written at all, not even a new file
// made, and a file whose new bytes equal the old ones is left untouched (its
// time stays): a run over unchanged pages costs little more than reading them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavolin {

class ReplacingFile {
 public:
  enum class Outcome { kReplaced, kUnchanged, kFailed };

  ReplacingFile() = default;
  ~ReplacingFile() { Abandon(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // False when the file cannot be made; `error` gives the system's reason.
  // Where an old file is compared, the new one is made only once the bytes
  // differ, and a failure to make it is a write error.
  bool Open(const std::string& path);
  // The same for the file `name` in the open folder `folder`, which must stay
  // open until the file is committed or abandoned. Every step is taken
  // relative to it, so a folder swapped for a link meanwhile is never written
  // through.
  bool OpenAt(int folder, const std::string& name);
  // False on a write error (the file stays open until Commit or Abandon).
  bool Write(std::string_view data);
  // Bytes that alone do not make the file a new one (a page's date of
  // making): when every other byte equals the old file's, the old file stays
  // as it is, with the old bytes in their place; otherwise the new file gets
  // these. One such piece per file; the old file's bytes there are taken to
  // have the same length.
  bool WriteReplaceable(std::string_view data);
  // Puts the new file in place, unless it equals the old one.
  Outcome Commit();
  // Drops the new bytes; the old file stays as it was.
  void Abandon();

  bool IsOpen() const { return open_; }
  const std::string& error() const { return error_; }

 private:
  bool OpenOldForComparison();
  bool OpenTemporary();
  bool Diverge();
  bool Append(std::string_view data);
  bool PutInPlace();
  bool Begin(const std::string& name);
  bool LinkWhereAbsent(const std::string& self);
  void CloseOld();
  bool Fail(std::string reason);

  std::string name_;  // in folder_
  int folder_ = -1;
  int ownFolder_ = -1;  // folder_ when Open opened it
  bool open_ = false;
  int old_ = -1;          // the existing file, while the new bytes still match it
  uint64_t oldSize_ = 0;
  uint64_t matched_ = 0;  // bytes of the old file the new ones have matched so far
  bool targetAbsent_ = false;  // nothing was at the path when the file was opened
  int temp_ = -1;
  std::string tempName_;  // in folder_, while the new file has a temporary name
  bool writeFailed_ = false;
  std::string compare_;
  std::string error_;
  uint64_t replaceableAt_ = 0;  // where the replaceable bytes begin
  std::string replaceable_;     // the new replaceable bytes, while they are not written
};

// The system's reason for `error_number`, as in "Permission denied".
std::string SystemReason(int error_number);

// Removes the temporary files ".tavolin-PID-N.tmp" in `folder` whose process
// no longer exists (a run killed between naming a new file and renaming it).
// Those of running processes stay: another run may be writing them.
void RemoveDeadTemporaries(int folder);

}  // namespace tavolin
