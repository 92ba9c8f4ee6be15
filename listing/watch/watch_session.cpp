/*
 * Picks for each update between reading the changed folders into the kept tree and a complete run
 * over the caching file system. The first needs what an earlier complete run left behind: a valid
 * tree, its index by identity and the complete_ flag. When it cannot take up a change, the
 * complete run follows within the same update and builds all three anew.
 */
#include "listing/watch/watch_session.h"

#include <atomic>
#include <unordered_set>

#include "listing/format.h"
#include "listing/json_listing.h"
#include "listing/page/page_writer.h"
#include "listing/processors.h"
#include "listing/search/search_index.h"

namespace tavolin {
namespace {

RunEnvironment WatchEnvironment(RunEnvironment environment) {
  environment.KeepDateOfUnchangedPages = true;
  return environment;
}

// As many as a run uses: a single page of a large tree is formatted in parts.
constexpr unsigned kMostWriterThreads = 4;

}  // namespace

// A folder unreadable in updates 1 and 2 is passed on once; readable in 2 and unreadable again in
// 3, it is passed on again, since EndUpdate replaces said_ with the paths of the update just
// ended.
void WatchSession::OnceReporter::FolderUnreadable(std::string_view path) {
  if (!said_.contains(path)) to_.FolderUnreadable(path);
  now_.emplace(path);
}

// refresh_ holds on to the members project_ and cache_, not the arguments, so both must be
// declared before it.
WatchSession::WatchSession(const CProject& project, RunEnvironment environment, FileSystem& disk,
                           FolderWatcher& watcher, RunReporter& reporter)
    : project_(project),
      environment_(WatchEnvironment(std::move(environment))),
      cache_(disk, watcher),
      reporter_(reporter),
      refresh_(project_, cache_) {}

RunOutcome WatchSession::Update(const ChangeSet& changes) {
  const ChangeSet all = WithParents(changes);
  std::vector<uint64_t> ids;
  std::optional<RunOutcome> outcome;
  if (RefreshableIds(all, ids)) {
    // The kept entries of these folders go: a later walk reads them anew.
    cache_.Apply(all);
    outcome = Refresh(ids);
  }
  // A failed refresh may leave the tree half updated. Applying the same changes again also drops
  // the entries that attempt has just kept, so they are read once more.
  if (!outcome) outcome = FullUpdate(all);
  reporter_.EndUpdate();
  const std::lock_guard lock(cancelMutex_);
  // Cleared at the end, not the start, so that a request made just before the update still counts.
  cancelPending_ = false;
  return *outcome;
}

void WatchSession::CancelUpdate() {
  const std::lock_guard lock(cancelMutex_);
  cancelPending_ = true;
  if (running_ != nullptr) running_->store(true);
}

// Adds one level only: for a change in a/b it adds a, not the root, whose totals the refresh
// carries up itself. A parent that changed too is then listed twice.
ChangeSet WatchSession::WithParents(const ChangeSet& changes) const {
  ChangeSet all = changes;
  if (!kept_.Valid) return all;
  std::unordered_set<uint64_t> changed;
  for (const FolderIdentity& identity : changes.Changed) {
    const auto found = idByIdentity_.find(identity);
    if (found != idByIdentity_.end()) changed.insert(found->second);
  }
  if (changed.empty()) return all;
  std::unordered_set<uint64_t> parents;
  for (const CFolderNode& folder : kept_.Tree.Folders) {
    if (changed.contains(folder.Id)) parents.insert(folder.ParentId);
  }
  for (const CFolderNode& folder : kept_.Tree.Folders) {
    if (parents.contains(folder.Id)) all.Changed.push_back(kept_.Tree.IdentityOf(folder.Id));
  }
  return all;
}

bool WatchSession::RefreshableIds(const ChangeSet& changes, std::vector<uint64_t>& ids) const {
  // A change in an unwatched folder is not announced, so only a whole walk would find it.
  if (!kept_.Valid || !complete_ || foldersUnwatched_ > 0) return false;
  if (changes.Everything || !changes.Gone.empty() || changes.Changed.empty()) return false;
  const FolderTree& tree = kept_.Tree;
  if (tree.SourceUnreadable || !tree.UnreadableFolders.empty()) return false;
  // The index's parts follow the number of entries: the record must learn
  // of new ones, which only a whole run writes.
  if (SearchOn(project_)) return false;
  for (const FolderIdentity& identity : changes.Changed) {
    const auto found = idByIdentity_.find(identity);
    // An identity the index does not know may be a folder the tree has never held, so its place
    // cannot be told. The ids gathered so far are then not used.
    if (found == idByIdentity_.end()) return false;
    ids.push_back(found->second);
  }
  return true;
}

std::optional<RunOutcome> WatchSession::Refresh(const std::vector<uint64_t>& ids) {
  partial_ = true;
  std::vector<uint64_t> pages;
  // The order matters: Refresh fills `pages`, and LoadFiles then brings back the files those pages
  // list.
  const bool refreshed = refresh_.Refresh(kept_, ids, pages) && refresh_.LoadFiles(kept_, pages);
  // Marks left standing would make a later EndScan keep folders that have left the tree, so they
  // go even after a failure.
  cache_.ForgetVisits();
  foldersRead_ = cache_.FoldersRead();
  if (!refreshed) return std::nullopt;
  PrepareTimeZone();
  RunOutcome outcome;
  // CancelUpdate does not reach this flag; it stops only a whole walk.
  std::atomic<bool> cancel{false};
  PageWriter writer(project_, environment_, kept_.Tree, cancel, reporter_,
                    ProcessorsAllowed(kMostWriterThreads));
  const int mode = project_.TABLE_MODE;
  // Other modes here are 2 and 3: a run with an unknown one leaves no valid tree to refresh.
  if (mode == 0 || mode == 1) {
    writer.WriteSinglePage();
  } else {
    writer.WriteMainAndFolderPages(pages);
  }
  outcome.PagesFailed = writer.Failed();
  outcome.PagesWritten = writer.Written().FileCount();
  outcome.PagesUnchanged = writer.PagesUnchanged();
  outcome.NothingWritten = outcome.PagesWritten == 0;
  if (!outcome.PagesFailed && JsonListingOn(project_) &&
      !WriteJsonListing(project_, kept_.Tree, cancel, reporter_, writer.Folders()->Main())) {
    outcome.PagesFailed = true;
  }
  // The record still names every page: no page came or went.
  complete_ = !outcome.PagesFailed;
  // LoadFiles brought files back for these pages, so they are left out again.
  if (FilesLeftOutBetweenUpdates()) LeaveOutFiles(kept_);
  return outcome;
}

RunOutcome WatchSession::FullUpdate(const ChangeSet& changes) {
  partial_ = false;
  cache_.Apply(changes);
  CWork work(project_, environment_, cache_, reporter_);
  work.KeepTreeIn(kept_);
  {
    // Under one lock, a request made earlier is taken from cancelPending_ and a later one finds
    // running_, so none falls between the two.
    const std::lock_guard lock(cancelMutex_);
    running_ = &work.Cancel;
    if (cancelPending_) work.Cancel = true;
  }
  const RunOutcome outcome = work.Run();
  {
    const std::lock_guard lock(cancelMutex_);
    // `work` ends with this method, so CancelUpdate must not find its flag afterwards.
    running_ = nullptr;
  }
  // A walk cut short has not met every folder still in the tree.
  if (outcome.Cancelled) {
    cache_.ForgetVisits();
  } else {
    cache_.EndScan();
  }
  foldersRead_ = cache_.FoldersRead();
  foldersUnwatched_ = cache_.FoldersUnwatched();
  // A valid tree is not enough: a run cancelled while writing pages still hands its tree over,
  // though some pages may be old.
  complete_ = kept_.Valid && !outcome.PagesFailed && !outcome.Cancelled &&
              outcome.RecordProblem.empty();
  IndexKeptTree();
  if (FilesLeftOutBetweenUpdates()) {
    LeaveOutFiles(kept_);
    ReturnFreedMemory();
  }
  return outcome;
}

// The pages of one folder and those above it need only those folders' files;
// a single page or the listing file need them all.
bool WatchSession::FilesLeftOutBetweenUpdates() const {
  return (project_.TABLE_MODE == 2 || project_.TABLE_MODE == 3) && !JsonListingOn(project_);
}

void WatchSession::IndexKeptTree() {
  idByIdentity_.clear();
  if (!kept_.Valid) return;
  idByIdentity_.reserve(kept_.Tree.Folders.size());
  for (const CFolderNode& folder : kept_.Tree.Folders) {
    const FolderIdentity identity = kept_.Tree.IdentityOf(folder.Id);
    // Folders without a known identity would all share this one key. Left out, a change in one is
    // not found and leads to a whole walk.
    if (identity == FolderIdentity{}) continue;
    idByIdentity_.emplace(identity, folder.Id);
  }
}

}  // namespace tavolin
