/*
 * Makes a complete run for every update, over a file system told beforehand which folders changed.
 * Apply must come before the run and EndScan after it, as the run's reads lie between them.
 */
#include "listing/watch_session.h"

namespace tavolin {
namespace {

RunEnvironment WatchEnvironment(RunEnvironment environment) {
  environment.KeepDateOfUnchangedPages = true;
  return environment;
}

}  // namespace

void WatchSession::OnceReporter::FolderUnreadable(std::string_view path) {
  // Tests the previous update's paths, so a folder that stays unreadable is passed on only at
  // first.
  if (!said_.contains(path)) to_.FolderUnreadable(path);
  now_.emplace(path);
}

WatchSession::WatchSession(const CProject& project, RunEnvironment environment, FileSystem& disk,
                           FolderWatcher& watcher, RunReporter& reporter)
    : project_(project),
      environment_(WatchEnvironment(std::move(environment))),
      cache_(disk, watcher),
      reporter_(reporter) {}

RunOutcome WatchSession::Update(const ChangeSet& changes) {
  cache_.Apply(changes);
  CWork work(project_, environment_, cache_, reporter_);
  const RunOutcome outcome = work.Run();
  cache_.EndScan();
  reporter_.EndUpdate();
  return outcome;
}

}  // namespace tavolin
