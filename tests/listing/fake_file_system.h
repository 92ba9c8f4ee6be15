// A folder tree in memory for scan tests: entry orders, kinds and failures
// that a real disk cannot be made to show on demand.
#pragma once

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
        Entry{bare.substr(slash + 1), folder ? EntryKind::kFolder : kind, size, modified});
    if (folder) folders_[path];
  }

  void MakeUnreadable(const std::string& folder) { unreadable_.insert(folder); }

  // Called at the start of every ReadFolder, on the reading thread.
  std::function<void(const std::string& path)> OnRead;

  std::vector<std::string> ReadPaths() const {
    const std::lock_guard lock(mutex_);
    return reads_;
  }

  bool ReadFolder(const std::string& path, const FolderVisitor& visit) override {
    const std::string key = (path.empty() || path.back() == '/') ? path : path + "/";
    {
      const std::lock_guard lock(mutex_);
      reads_.push_back(key);
    }
    if (OnRead) OnRead(key);
    const auto found = folders_.find(key);
    if (found == folders_.end() || unreadable_.count(key) != 0) return false;
    for (const Entry& stored : found->second) {
      FolderEntry entry;
      entry.Name = stored.Name;
      entry.Kind = stored.Kind;
      entry.Hidden = !stored.Name.empty() && stored.Name[0] == '.';
      entry.Size = stored.Size;
      entry.Modified = stored.Modified;
      if (!visit(entry)) break;
    }
    return true;
  }

 private:
  std::map<std::string, std::vector<Entry>> folders_;
  std::set<std::string> unreadable_;
  mutable std::mutex mutex_;
  std::vector<std::string> reads_;
};

}  // namespace tavolin
