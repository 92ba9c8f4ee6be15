/*
 * Carries out one folder scan from start to finish. The walker gathers nodes and links, on several
 * threads if asked; ScanOrder then works out their order, and BuildTree joins both into the
 * FolderTree. Ordering begins only after Run has returned.
 */
#include "listing/scan/scan.h"

#include <sys/resource.h>

#include <algorithm>

#include "listing/tree/natural_order.h"
#include "listing/processors.h"
#include "listing/scan/scan_order.h"
#include "listing/scan/scan_tree_walker.h"

namespace tavolin {
namespace {

using scan::BuildTree;
using scan::ScanOrder;
using scan::TreeWalker;

unsigned ThreadCount(unsigned requested) {
  if (requested != 0) return requested;
  return ProcessorsAllowed(4);
}

// Leaves most of the descriptor limit to the rest of the process.
size_t OpenFolderLimit(size_t requested) {
  if (requested != 0) return requested;
  rlimit limit{};
  // An unlimited or unreadable limit gives 256. Otherwise a quarter is taken and clamped: 2048
  // descriptors give 512, while 40 give 16 rather than 10.
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 256;
  return std::clamp<size_t>(limit.rlim_cur / 4, 16, 1024);
}

}  // namespace

FolderTree ScanTree(const CProject& project, FileSystem& fs, const std::atomic<bool>& cancel,
                    RunCounters& counters, ScanOptions options) {
  NaturalOrder order;
  TreeWalker walker(project, fs, cancel, counters, OpenFolderLimit(options.MaxOpenFolders),
                    options.KeepIdentities);
  walker.Run(ThreadCount(options.Threads), order);
  const bool source_unreadable = walker.SourceUnreadable();
  ScanOrder scan_order(walker.Nodes(), walker.Links());
  scan_order.Build();
  // Reads cancel afresh, so a stop requested after the walk still reaches BuildTree.
  FolderTree tree = BuildTree(walker.Nodes(), walker.Links(), scan_order, !cancel.load(),
                              walker.Identities());
  tree.SourceUnreadable = source_unreadable;
  return tree;
}

}  // namespace tavolin
