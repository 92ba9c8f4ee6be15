// A listing kept current: the first update is a complete run, every later one
// reads from the disk only the folders that changed and rewrites only the
// pages whose bytes change, with the same page replacement and output record
// as a run.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "listing/watch_cache.h"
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

  const CProject& Project() const { return project_; }
  // Of the last update.
  size_t FoldersRead() const { return cache_.FoldersRead(); }
  size_t FoldersUnwatched() const { return cache_.FoldersUnwatched(); }
  size_t EntriesKept() const { return cache_.EntriesKept(); }

 private:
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
};

}  // namespace tavolin
