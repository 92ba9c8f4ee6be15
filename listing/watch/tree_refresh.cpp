#include "listing/watch/tree_refresh.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "listing/tree/natural_order.h"
#include "listing/tree/sort.h"
#include "listing/tree/tree.h"
#include "listing/work.h"
#include "project/project.h"

namespace tavolin {
namespace {

constexpr size_t kNone = std::numeric_limits<size_t>::max();

struct Positions {
  explicit Positions(const std::deque<CFolderNode>& folders) : byId(folders.size() + 1, kNone) {
    for (size_t i = 0; i < folders.size(); ++i) {
      if (folders[i].Id >= 1 && folders[i].Id < byId.size()) byId[folders[i].Id] = i;
    }
  }
  size_t Of(uint64_t id) const { return id < byId.size() ? byId[id] : kNone; }
  std::vector<size_t> byId;
};

// The positions from the root down to `position`; empty when the parent
// chain does not reach the root.
std::vector<size_t> ChainFromRoot(const std::deque<CFolderNode>& folders,
                                  const Positions& positions, size_t position) {
  std::vector<size_t> chain;
  for (size_t at = position; at != kNone && chain.size() <= folders.size();
       at = positions.Of(folders[at].ParentId)) {
    chain.push_back(at);
    if (folders[at].Id == kRootId) {
      std::reverse(chain.begin(), chain.end());
      return chain;
    }
  }
  return {};
}

// Whether a page lists the folder, and whether it has a page or section.
struct Listed {
  bool inParent;
  bool ownPage;
  bool operator==(const Listed&) const = default;
};

Listed ListedOf(const CFolderNode& folder) {
  return {ListedInParent(folder), folder.TotalFiles > 0};
}

// The listed sub-folders a read found must be the ones the tree has; their
// times are taken from the read.
bool TakeChildTimes(std::deque<CFolderNode>& folders, const std::vector<size_t>& children,
                    const std::vector<scan::FoundChild>& found) {
  if (children.size() != found.size()) return false;
  std::vector<std::pair<std::string_view, size_t>> known;
  known.reserve(children.size());
  for (const size_t child : children) known.emplace_back(folders[child].Name, child);
  std::sort(known.begin(), known.end());
  std::vector<std::pair<std::string_view, int64_t>> read;
  read.reserve(found.size());
  for (const scan::FoundChild& child : found) read.emplace_back(child.Name, child.Modified);
  std::sort(read.begin(), read.end());
  for (size_t k = 0; k < known.size(); ++k) {
    if (known[k].first != read[k].first) return false;
  }
  for (size_t k = 0; k < known.size(); ++k) folders[known[k].second].Modified = read[k].second;
  return true;
}

// Back to the scan's list order, then sorted again as a run sorts it: equal
// keys keep the scan's order, not the previous sort's.
void SortAgain(KeptTree& kept, std::string_view code) {
  std::deque<CFolderNode>& folders = kept.Tree.Folders;
  if (kept.ScanOrderIds.size() != folders.size()) return;
  const Positions positions(folders);
  std::vector<uint32_t> order;
  order.reserve(folders.size());
  for (const uint64_t id : kept.ScanOrderIds) {
    const size_t at = positions.Of(id);
    if (at == kNone) return;
    order.push_back(static_cast<uint32_t>(at));
  }
  ArrangeInPlace(folders, order);
  SortFolders(kept.Tree, code);
}

}  // namespace

TreeRefresh::TreeRefresh(const CProject& project, FileSystem& fs)
    : project_(project), fs_(fs), read_(project, fs), natural_(), state_(natural_) {}

// Opened from the source down, never through a link, as the scan opens it;
// false when the folder there is no longer the one the tree holds.
bool TreeRefresh::ReadAgain(std::deque<CFolderNode>& folders, const std::vector<size_t>& chain,
                            const FolderIdentity& expected, scan::FolderResult& result) {
  CFolderNode& folder = folders[chain.back()];
  FolderHandle handle = fs_.OpenFolder(project_.SOURCE_FOLDER);
  std::string relPath = "/";
  for (size_t k = 1; k < chain.size() && handle != kNoFolder; ++k) {
    const FolderHandle child = fs_.OpenSubfolder(handle, folders[chain[k]].Name);
    fs_.CloseFolder(handle);
    handle = child;
    relPath += folders[chain[k]].Name;
    relPath += '/';
  }
  if (handle == kNoFolder) return false;
  FolderIdentity identity;
  const bool same = fs_.IdentityOfOpen(handle, identity) && identity == expected;
  const std::atomic<bool> cancel{false};
  RunCounters counters;
  if (same) read_.Read(handle, read_.LowerTail(relPath), cancel, counters, result, state_);
  if (same && folder.Id == kRootId) folder.Modified = fs_.ModifiedOf(handle);
  fs_.CloseFolder(handle);
  if (!same || result.Unreadable) return false;
  SortFileList(result.Files, project_.SORT_FILES);
  return true;
}

bool TreeRefresh::Refresh(KeptTree& kept, const std::vector<uint64_t>& ids,
                          std::vector<uint64_t>& pages) {
  pages.clear();
  std::deque<CFolderNode>& folders = kept.Tree.Folders;
  const Positions positions(folders);

  // The folders to read, each with the path from the root, and all above them.
  std::vector<std::vector<size_t>> chains;
  std::unordered_map<size_t, Listed> before;
  std::unordered_map<size_t, std::vector<size_t>> children;
  std::vector<uint64_t> unique = ids;
  std::sort(unique.begin(), unique.end());
  unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
  for (const uint64_t id : unique) {
    std::vector<size_t> chain = ChainFromRoot(folders, positions, positions.Of(id));
    if (chain.empty()) return false;
    for (const size_t at : chain) before.emplace(at, ListedOf(folders[at]));
    children.emplace(chain.back(), std::vector<size_t>{});
    chains.push_back(std::move(chain));
  }
  for (size_t i = 0; i < folders.size(); ++i) {
    if (folders[i].Id == kRootId) continue;
    const auto it = children.find(positions.Of(folders[i].ParentId));
    if (it != children.end()) it->second.push_back(i);
  }

  for (const std::vector<size_t>& chain : chains) {
    const size_t position = chain.back();
    CFolderNode& folder = folders[position];
    scan::FolderResult result;
    if (!ReadAgain(folders, chain, kept.Tree.IdentityOf(folder.Id), result)) return false;
    if (!TakeChildTimes(folders, children.at(position), result.Children)) return false;
    const uint64_t oldSize = folder.OwnSize;
    const uint64_t oldFiles = folder.OwnFiles;
    folder.Files = std::move(result.Files);
    folder.OwnSize = result.OwnSize;
    folder.OwnFiles = result.OwnFiles;
    // Unsigned arithmetic: the totals come out right whichever way they move.
    for (const size_t at : chain) {
      folders[at].TotalSize = folders[at].TotalSize - oldSize + result.OwnSize;
      folders[at].TotalFiles = folders[at].TotalFiles - oldFiles + result.OwnFiles;
    }
  }
  for (const auto& [at, listed] : before) {
    if (!(ListedOf(folders[at]) == listed)) return false;
    pages.push_back(folders[at].Id);
  }
  std::sort(pages.begin(), pages.end());
  if (FolderOrderByFigures(project_.SORT_FOLDERS)) SortAgain(kept, project_.SORT_FOLDERS);
  return true;
}

}  // namespace tavolin

namespace tavolin {

bool TreeRefresh::LoadFiles(KeptTree& kept, const std::vector<uint64_t>& ids) {
  std::deque<CFolderNode>& folders = kept.Tree.Folders;
  const Positions positions(folders);
  for (const uint64_t id : ids) {
    const size_t position = positions.Of(id);
    if (position == kNone) return false;
    CFolderNode& folder = folders[position];
    if (!FilesLeftOut(folder)) continue;
    const std::vector<size_t> chain = ChainFromRoot(folders, positions, position);
    scan::FolderResult result;
    if (chain.empty() || !ReadAgain(folders, chain, kept.Tree.IdentityOf(id), result)) {
      return false;
    }
    // Read from the entries kept since the tree was made: a difference means
    // they are not the ones the tree was made from.
    if (result.OwnFiles != folder.OwnFiles || result.OwnSize != folder.OwnSize) return false;
    folder.Files = std::move(result.Files);
  }
  return true;
}

void LeaveOutFiles(KeptTree& kept) {
  for (CFolderNode& folder : kept.Tree.Folders) {
    if (folder.TotalSize > 0) std::vector<CFileEntry>().swap(folder.Files);
  }
}

bool FilesLeftOut(const CFolderNode& folder) { return folder.Files.empty() && folder.OwnFiles > 0; }

}  // namespace tavolin
