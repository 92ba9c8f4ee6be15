/*
 * Hands out a folder's entries from memory while they are kept, and otherwise reads them from the
 * disk, keeping a copy if the folder is watched. An update calls Apply first, then reads folders,
 * and ends with EndScan after a whole walk or ForgetVisits after single folders. The mutex guards
 * the map of folders and is not held while entries are visited or the disk is read.
 */
#include "listing/watch/watch_cache.h"

namespace tavolin {

void CachingFileSystem::Apply(const ChangeSet& changes) {
  const std::lock_guard lock(mutex_);
  if (changes.Everything) {
    for (auto& [identity, folder] : folders_) folder.Kept.reset();
  }
  for (const FolderIdentity& identity : changes.Changed) {
    // Only the entries go: the watch stays, so the next read goes to the disk without calling
    // Watch again.
    const auto it = folders_.find(identity);
    if (it != folders_.end()) it->second.Kept.reset();
  }
  // A removed folder's inode may come back as another folder.
  for (const FolderIdentity& identity : changes.Gone) folders_.erase(identity);
  foldersRead_ = 0;
  foldersUnwatched_ = 0;
}

void CachingFileSystem::EndScan() {
  const std::lock_guard lock(mutex_);
  for (auto it = folders_.begin(); it != folders_.end();) {
    // ReadFolder sets the mark, and clearing it here makes the next scan prove anew that the
    // folder is still there.
    if (it->second.Visited) {
      it->second.Visited = false;
      ++it;
      continue;
    }
    if (it->second.Watched) watcher_.Unwatch(it->first);
    it = folders_.erase(it);
  }
}

void CachingFileSystem::ForgetVisits() {
  const std::lock_guard lock(mutex_);
  for (auto& [identity, folder] : folders_) folder.Visited = false;
}

size_t CachingFileSystem::EntriesKept() const {
  const std::lock_guard lock(mutex_);
  size_t count = 0;
  for (const auto& [identity, folder] : folders_) {
    if (folder.Kept) count += folder.Kept->Records.size();
  }
  return count;
}

bool CachingFileSystem::ReadFolder(FolderHandle folder, FolderIdentity& identity,
                                   const FolderVisitor& visit) {
  FolderIdentity known;
  // Without an identity there is no key to keep entries under, so the read bypasses the map and
  // the counts.
  if (!disk_.IdentityOfOpen(folder, known)) return disk_.ReadFolder(folder, identity, visit);
  std::shared_ptr<const Entries> kept;
  bool watched = false;
  {
    const std::lock_guard lock(mutex_);
    Folder& state = folders_[known];
    state.Visited = true;
    // This shared pointer keeps the entries alive after the lock is released, even if Apply drops
    // them meanwhile.
    kept = state.Kept;
    watched = state.Watched;
  }
  if (kept) {
    identity = known;
    const std::string_view names = kept->Names;
    uint32_t begin = 0;
    // The names "a.txt" and "bc" are stored as "a.txtbc" with NameEnd 5 and 7, so the second is
    // substr(5, 2).
    for (const KeptEntry& entry : kept->Records) {
      const std::string_view name = names.substr(begin, entry.NameEnd - begin);
      begin = entry.NameEnd;
      if (!visit(FolderEntry{name, entry.Kind, entry.Hidden, entry.Size, entry.Modified})) break;
    }
    return true;
  }
  if (!watched) watched = watcher_.Watch(folder, known);
  {
    const std::lock_guard lock(mutex_);
    folders_[known].Watched = watched;
    ++foldersRead_;
    if (!watched) ++foldersUnwatched_;
  }
  return ReadFromDisk(folder, identity, visit, watched);
}

bool CachingFileSystem::ReadFromDisk(FolderHandle folder, FolderIdentity& identity,
                                     const FolderVisitor& visit, bool keep) {
  if (!keep) return disk_.ReadFolder(folder, identity, visit);
  auto entries = std::make_shared<Entries>();
  bool stopped = false;
  bool too_long = false;
  const bool read = disk_.ReadFolder(folder, identity, [&](const FolderEntry& entry) {
    entries->Names.append(entry.Name);
    // Past this limit the cast below would cut NameEnd short; such records are still built but not
    // kept.
    too_long = too_long || entries->Names.size() > UINT32_MAX;
    entries->Records.push_back(KeptEntry{entry.Size, entry.Modified,
                                         static_cast<uint32_t>(entries->Names.size()), entry.Kind,
                                         entry.Hidden});
    if (!stopped && !visit(entry)) stopped = true;
    // Read to the end even when the scan stops: only whole folders are kept.
    return true;
  });
  // A folder whose names exceed 4 GB is read again each time.
  if (read && !too_long) {
    entries->Names.shrink_to_fit();
    entries->Records.shrink_to_fit();
    const std::lock_guard lock(mutex_);
    auto it = folders_.find(identity);
    // The lock was released during the read, so the folder is looked up again; a failed read keeps
    // nothing.
    if (it != folders_.end() && it->second.Watched) it->second.Kept = std::move(entries);
  }
  return read;
}

}  // namespace tavolin
