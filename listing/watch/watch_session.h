// A listing kept current: the first update is a complete run, every later one
// reads from the disk only the folders that changed and rewrites only the
// pages whose bytes change, with the same page replacement and output record
// as a run.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <optional>
#include <unordered_map>
#include <vector>

#include "listing/tree/tree.h"
#include "listing/watch/tree_refresh.h"
#include "listing/watch/watch_cache.h"
#include "listing/work.h"
#include "project/project.h"

namespace tavolin {

class WatchSession {
 public:
  // `disk`, `watcher` and `reporter` must outlive the session; the project is
  // copied.
  WatchSession(const CProject& project, RunEnvironment environment, FileSystem& disk,
               FolderWatcher& watcher, RunReporter& reporter);

  // Brings the listing up to date after `changes`.
  RunOutcome Update(const ChangeSet& changes);
  // From another thread, during or just before an update: a walk of the
  // whole tree ends after the page being written (outcome Cancelled), so a
  // signal need not wait for a long update. Every page stays whole; the
  // next update walks the tree again.
  void CancelUpdate();

  const CProject& Project() const { return project_; }
  // Of the last update.
  size_t FoldersRead() const { return foldersRead_; }
  size_t FoldersUnwatched() const { return foldersUnwatched_; }
  // Whether the last update read only the changed folders and wrote only
  // their pages and those above them, rather than walking the whole tree.
  bool LastUpdateWasPartial() const { return partial_; }
  size_t EntriesKept() const { return cache_.EntriesKept(); }

 private:
  // A changed folder's own time lies in its parent's entries, which no event
  // in the folder renews: its parent is read again too.
  ChangeSet WithParents(const ChangeSet& changes) const;
  // The changed folders' ids in the kept tree; false for a change it cannot
  // take up by reading those folders alone.
  bool RefreshableIds(const ChangeSet& changes, std::vector<uint64_t>& ids) const;
  // Reads only the changed folders and rewrites the pages whose figures they
  // touch; nothing when more than that changed.
  std::optional<RunOutcome> Refresh(const std::vector<uint64_t>& ids);
  RunOutcome FullUpdate(const ChangeSet& changes);
  bool FilesLeftOutBetweenUpdates() const;
  void IndexKeptTree();

  // Says each unreadable folder once, until it is readable again.
  class OnceReporter final : public RunReporter {
   public:
    explicit OnceReporter(RunReporter& to) : RunReporter(to.FileErrors()), to_(to) {}
    void ShowError(std::string_view caption, std::string_view text) override {
      to_.ShowError(caption, text);
    }
    void FolderUnreadable(std::string_view path) override;
    void EndUpdate() { said_ = std::move(now_); }

   private:
    RunReporter& to_;
    std::set<std::string, std::less<>> said_;
    std::set<std::string, std::less<>> now_;
  };

  const CProject project_;
  const RunEnvironment environment_;
  CachingFileSystem cache_;
  OnceReporter reporter_;
  TreeRefresh refresh_;

  // The tree the pages were last written from, and its folders by identity.
  KeptTree kept_;
  std::unordered_map<FolderIdentity, uint64_t, FolderIdentityHash> idByIdentity_;
  // The last update wrote every page and the record: a later one may build
  // on its tree.
  bool complete_ = false;
  bool partial_ = false;
  size_t foldersRead_ = 0;
  size_t foldersUnwatched_ = 0;
  std::mutex cancelMutex_;
  bool cancelPending_ = false;
  std::atomic<bool>* running_ = nullptr;  // the cancel flag of the walk under way
};

}  // namespace tavolin
