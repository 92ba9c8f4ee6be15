// How the scan reads the disk: folders opened one below the other, never by a
// path that the kernel would walk again, behind an interface so that tests can
// put a tree in memory where a real one is slow or impossible.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "listing/tree/folder_identity.h"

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

// An open folder of a FileSystem; negative when none could be opened.
using FolderHandle = int;
constexpr FolderHandle kNoFolder = -1;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens the folder at `path`; links on the way are followed, so the source
  // folder may be a link.
  virtual FolderHandle OpenFolder(const std::string& path) = 0;
  // Opens the sub-folder `name` of an open folder. Never through a symbolic
  // link: a name that is no longer a folder when it is opened (swapped for a
  // link since its parent was read) is refused.
  virtual FolderHandle OpenSubfolder(FolderHandle parent, std::string_view name) = 0;
  virtual void CloseFolder(FolderHandle folder) = 0;

  // Visits the entries of an open folder in the order the system returns
  // them. "." and ".." are not visited. A symbolic link to a file is visited
  // as that file (the target's size and time); links to folders and links
  // that lead nowhere are not visited. Returns false when the folder cannot
  // be read to its end (entries visited before a read error stay visited).
  // Stopping through the visitor is not a failure. `identity` receives the
  // folder's own identity.
  virtual bool ReadFolder(FolderHandle folder, FolderIdentity& identity,
                          const FolderVisitor& visit) = 0;

  // The identity of the folder at `path` (links followed); false when there
  // is no folder there.
  virtual bool IdentityOf(const std::string& path, FolderIdentity& identity) = 0;

  // The last-write time of an open folder itself, in seconds since 1970. A
  // folder's time is otherwise learnt from its parent's entry, which the
  // source folder has none of. 0 when it cannot be told.
  virtual int64_t ModifiedOf(FolderHandle folder) {
    (void)folder;
    return 0;
  }

  // The identity of an open folder without reading it; false when it cannot
  // be told (a file system that cannot tell is never served from a cache).
  virtual bool IdentityOfOpen(FolderHandle folder, FolderIdentity& identity) {
    (void)folder;
    (void)identity;
    return false;
  }

  // All of the above may be called from several threads at once, each
  // handle used by one thread at a time.
};

// The disk: folders opened with openat relative to their parent, read with
// getdents and fstatat. Never opens anything but folders, so a FIFO cannot
// block the scan.
class StatSharing;

class RealFileSystem final : public FileSystem {
 public:
  // A folder too large for one getdents read has its entries looked up by
  // this thread and `stat_helpers` more (at most one is used); by default
  // one when the process may run on two processors or more.
  RealFileSystem();
  explicit RealFileSystem(unsigned stat_helpers);
  ~RealFileSystem() override;

  FolderHandle OpenFolder(const std::string& path) override;
  FolderHandle OpenSubfolder(FolderHandle parent, std::string_view name) override;
  void CloseFolder(FolderHandle folder) override;
  bool ReadFolder(FolderHandle folder, FolderIdentity& identity,
                  const FolderVisitor& visit) override;
  bool IdentityOf(const std::string& path, FolderIdentity& identity) override;
  int64_t ModifiedOf(FolderHandle folder) override;
  bool IdentityOfOpen(FolderHandle folder, FolderIdentity& identity) override;

 private:
  static std::unique_ptr<StatSharing> StartStatSharing(int folder);

  const unsigned statHelpers_;
};

}  // namespace tavolin
