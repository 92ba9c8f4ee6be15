// A folder tree in memory for scan tests: entry orders, kinds, links and
// failures that a real disk cannot be made to show on demand.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "listing/file_system.h"

namespace tavolin {

class FakeFileSystem : public FileSystem {
 public:
  struct Entry {
    std::string Name;
    EntryKind Kind = EntryKind::kFile;
    uint64_t Size = 0;
    int64_t Modified = 0;
    std::string LinkTarget;  // a symbolic link to this folder path when set
  };

  // Adds an entry by its full path; a path ending with "/" is a folder. Missing
  // parent folders are added first. Entries are returned in the order added.
  void Add(const std::string& path, uint64_t size = 0, int64_t modified = 0,
           EntryKind kind = EntryKind::kFile) {
    const bool folder = !path.empty() && path.back() == '/';
    const std::string bare = folder ? path.substr(0, path.size() - 1) : path;
    const size_t slash = bare.rfind('/');
    if (slash == std::string::npos) return;
    const std::string parent = bare.substr(0, slash + 1);
    if (folders_.count(parent) == 0 && parent != "/") Add(parent);
    folders_[parent].push_back(
        Entry{bare.substr(slash + 1), folder ? EntryKind::kFolder : kind, size, modified, {}});
    if (folder) folders_[path];
  }

  // Turns the folder entry `path` (ending with "/") into a symbolic link to
  // the folder `target`, as someone renaming folders during a scan could.
  void ReplaceWithLink(const std::string& path, const std::string& target) {
    const std::lock_guard lock(mutex_);
    const std::string bare = path.substr(0, path.size() - 1);
    const size_t slash = bare.rfind('/');
    for (Entry& entry : folders_[bare.substr(0, slash + 1)]) {
      if (entry.Name == bare.substr(slash + 1)) entry.LinkTarget = target;
    }
  }

  void MakeUnreadable(const std::string& folder) { unreadable_.insert(folder); }

  // Called at the start and at the end of every ReadFolder, on the reading
  // thread, with the folder's path.
  std::function<void(const std::string& path)> OnRead;
  std::function<void(const std::string& path)> AfterRead;

  std::vector<std::string> ReadPaths() const {
    const std::lock_guard lock(mutex_);
    return reads_;
  }
  // The most folders open at once so far.
  size_t MostOpen() const {
    const std::lock_guard lock(mutex_);
    return mostOpen_;
  }
  size_t OpenNow() const {
    const std::lock_guard lock(mutex_);
    return open_.size();
  }

  // Paths resolve links in every part, as the kernel's would.
  FolderHandle OpenFolder(const std::string& path) override {
    const std::lock_guard lock(mutex_);
    std::string key = (path.empty() || path.back() == '/') ? path : path + "/";
    key = Resolve(key);
    if (folders_.count(key) == 0) return kNoFolder;
    return Open(key);
  }

  FolderHandle OpenSubfolder(FolderHandle parent, std::string_view name) override {
    const std::lock_guard lock(mutex_);
    const auto open = open_.find(parent);
    if (open == open_.end()) return kNoFolder;
    for (const Entry& entry : folders_[open->second]) {
      if (entry.Name != name) continue;
      if (entry.Kind != EntryKind::kFolder || !entry.LinkTarget.empty()) return kNoFolder;
      return Open(open->second + std::string(name) + "/");
    }
    return kNoFolder;
  }

  void CloseFolder(FolderHandle folder) override {
    const std::lock_guard lock(mutex_);
    open_.erase(folder);
  }

  bool ReadFolder(FolderHandle folder, FolderIdentity& identity,
                  const FolderVisitor& visit) override {
    std::string key;
    std::vector<Entry> entries;
    {
      const std::lock_guard lock(mutex_);
      const auto open = open_.find(folder);
      if (open == open_.end()) return false;
      key = open->second;
      reads_.push_back(key);
      identity = IdentityLocked(key);
      entries = folders_[key];
    }
    if (OnRead) OnRead(key);
    if (unreadable_.count(key) != 0) return false;
    for (const Entry& stored : entries) {
      if (!stored.LinkTarget.empty()) continue;  // a link to a folder is left out
      FolderEntry entry;
      entry.Name = stored.Name;
      entry.Kind = stored.Kind;
      entry.Hidden = !stored.Name.empty() && stored.Name[0] == '.';
      entry.Size = stored.Size;
      entry.Modified = stored.Modified;
      if (!visit(entry)) break;
    }
    if (AfterRead) AfterRead(key);
    return true;
  }

  bool IdentityOf(const std::string& path, FolderIdentity& identity) override {
    const std::lock_guard lock(mutex_);
    std::string key = (path.empty() || path.back() == '/') ? path : path + "/";
    key = Resolve(key);
    if (folders_.count(key) == 0) return false;
    identity = IdentityLocked(key);
    return true;
  }

 private:
  // The folder a path leads to, links followed in every part.
  std::string Resolve(const std::string& path) const {
    std::string resolved = "/";
    size_t begin = 1;
    for (int steps = 0; begin < path.size() && steps < 1000; ++steps) {
      const size_t end = path.find('/', begin);
      const std::string part = path.substr(begin, end - begin);
      begin = end == std::string::npos ? path.size() : end + 1;
      const auto folder = folders_.find(resolved);
      std::string next = resolved + part + "/";
      if (folder != folders_.end()) {
        for (const Entry& entry : folder->second) {
          if (entry.Name == part && !entry.LinkTarget.empty()) next = entry.LinkTarget;
        }
      }
      resolved = next;
    }
    return resolved;
  }

  FolderHandle Open(const std::string& key) {
    const FolderHandle handle = nextHandle_++;
    open_[handle] = key;
    mostOpen_ = std::max(mostOpen_, open_.size());
    return handle;
  }

  FolderIdentity IdentityLocked(const std::string& key) {
    const auto found = inodes_.try_emplace(key, inodes_.size() + 1).first;
    return FolderIdentity{1, found->second};
  }

  std::map<std::string, std::vector<Entry>> folders_;
  std::set<std::string> unreadable_;
  mutable std::mutex mutex_;
  std::vector<std::string> reads_;
  std::map<FolderHandle, std::string> open_;
  std::map<std::string, uint64_t> inodes_;
  FolderHandle nextHandle_ = 3;
  size_t mostOpen_ = 0;
};

}  // namespace tavolin
