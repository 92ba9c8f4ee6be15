// What a watch keeps between two updates: every folder's entries as it last
// read them, served again to the scan while nothing has changed in the folder,
// so that an update reads from the disk only the folders that changed. The
// scan itself runs unchanged over this file system; its tree, and with it
// every page, is therefore the one a fresh run makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "listing/file_system.h"

namespace tavolin {

// Tells which folders change. Inotify in the program, a fake in tests. A
// folder's entries are kept only while it is watched: a folder that cannot
// be watched is read again by every update.
class FolderWatcher {
 public:
  virtual ~FolderWatcher() = default;
  // Starts watching an open folder, before it is read, so that no change
  // made during the read is missed. False when it cannot be watched. Called
  // by the scan's threads at once.
  virtual bool Watch(FolderHandle folder, const FolderIdentity& identity) = 0;
  // The folder is no longer in the tree.
  virtual void Unwatch(const FolderIdentity& identity) = 0;
};

// What changed since the last update.
struct ChangeSet {
  std::vector<FolderIdentity> Changed;  // folders whose entries changed
  std::vector<FolderIdentity> Gone;     // folders removed, or no longer watched
  bool Everything = false;              // read every folder again

  bool Empty() const { return Changed.empty() && Gone.empty() && !Everything; }
  void Clear() { *this = ChangeSet{}; }
};

class CachingFileSystem final : public FileSystem {
 public:
  CachingFileSystem(FileSystem& disk, FolderWatcher& watcher) : disk_(disk), watcher_(watcher) {}

  // Before a scan: the entries of changed folders are dropped.
  void Apply(const ChangeSet& changes);
  // After a scan: folders it did not reach have left the tree; their entries
  // and watches go.
  void EndScan();
  // After reading single folders, not the whole tree: nothing has left it.
  void ForgetVisits();

  // Of the last scan: folders read from the disk, and folders that could not
  // be watched.
  size_t FoldersRead() const { return foldersRead_; }
  size_t FoldersUnwatched() const { return foldersUnwatched_; }
  // Entries kept, over all folders.
  size_t EntriesKept() const;

  FolderHandle OpenFolder(const std::string& path) override { return disk_.OpenFolder(path); }
  FolderHandle OpenSubfolder(FolderHandle parent, std::string_view name) override {
    return disk_.OpenSubfolder(parent, name);
  }
  void CloseFolder(FolderHandle folder) override { disk_.CloseFolder(folder); }
  bool IdentityOf(const std::string& path, FolderIdentity& identity) override {
    return disk_.IdentityOf(path, identity);
  }
  int64_t ModifiedOf(FolderHandle folder) override { return disk_.ModifiedOf(folder); }
  bool IdentityOfOpen(FolderHandle folder, FolderIdentity& identity) override {
    return disk_.IdentityOfOpen(folder, identity);
  }
  bool ReadFolder(FolderHandle folder, FolderIdentity& identity,
                  const FolderVisitor& visit) override;

 private:
  // A folder's entries in two blocks: the names one after the other, and a
  // small record per entry. A million entries then cost about their names'
  // bytes and 24 more each, not a string object and an allocation each.
  struct KeptEntry {
    uint64_t Size = 0;
    int64_t Modified = 0;
    uint32_t NameEnd = 0;  // the name runs from the previous entry's NameEnd to here
    EntryKind Kind = EntryKind::kFile;
    bool Hidden = false;
  };
  struct Entries {
    std::string Names;
    std::vector<KeptEntry> Records;
  };
  struct Folder {
    bool Watched = false;
    bool Visited = false;  // in the current scan
    std::shared_ptr<const Entries> Kept;
  };

  bool ReadFromDisk(FolderHandle folder, FolderIdentity& identity, const FolderVisitor& visit,
                    bool keep);

  FileSystem& disk_;
  FolderWatcher& watcher_;
  mutable std::mutex mutex_;
  std::unordered_map<FolderIdentity, Folder, FolderIdentityHash> folders_;
  size_t foldersRead_ = 0;
  size_t foldersUnwatched_ = 0;
};

}  // namespace tavolin
