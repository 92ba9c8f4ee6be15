// How the scan reads the disk: one folder at a time, through an interface so
// that tests can put a tree in memory where a real one is slow or impossible.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tavolin {

enum class EntryKind : uint8_t {
  kFile,
  kFolder,
  kOther,  // FIFOs, sockets, devices: the "system" entries
};

struct FolderEntry {
  std::string_view Name;  // bytes as on disk; valid during the visit only
  EntryKind Kind = EntryKind::kFile;
  bool Hidden = false;    // the name begins with "."
  uint64_t Size = 0;
  int64_t Modified = 0;   // seconds since 1970-01-01 UTC, negative before
};

// Returns false to stop the enumeration.
using FolderVisitor = std::function<bool(const FolderEntry&)>;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Visits the entries of the folder at `path` in the order the system
  // returns them. "." and ".." are not visited. A symbolic link to a file is
  // visited as that file (the target's size and time); links to folders and
  // links that lead nowhere are not visited. Returns false when the folder
  // cannot be opened or read to its end (entries visited before a read error
  // stay visited). Stopping through the visitor is not a failure.
  // May be called from several threads at once.
  virtual bool ReadFolder(const std::string& path, const FolderVisitor& visit) = 0;
};

// The disk: open + getdents + fstatat relative to the folder. Never opens
// anything but folders, so a FIFO cannot block the scan.
class RealFileSystem final : public FileSystem {
 public:
  bool ReadFolder(const std::string& path, const FolderVisitor& visit) override;
};

}  // namespace tavolin
