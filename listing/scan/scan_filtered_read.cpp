/*
 * Reads a single folder and sorts its entries into listed files and child folders. The constructor
 * prepares what holds for the whole scan: the filter, the output folder's identity and the
 * lower-cased root path. LowerTail supplies the end of a folder's path, and Read appends each
 * entry name to such a tail before testing it. Read does its work in the caller's ReaderState,
 * which simultaneous reads must not share.
 */
#include "listing/scan/scan_filtered_read.h"

#include "listing/run_context.h"
#include "project/project.h"

namespace tavolin::scan {

FilteredRead::FilteredRead(const CProject& project, FileSystem& fs) : filter_(project), fs_(fs) {
  hasOutput_ = filter_.HasOutput() && fs_.IdentityOf(project.OUTPUT_FOLDER, output_);
  std::string root_path = project.SOURCE_FOLDER;
  if (root_path.empty() || root_path.back() != '/') root_path.push_back('/');
  AppendLower(rootLower_, root_path);
  // A match in the root path applies to everything below it. It is remembered here because the
  // shortened tails may no longer contain it.
  excludesEverything_ = filter_.HasExcludes() && !filter_.PassesExcludes(rootLower_);
}

std::string FilteredRead::LowerTail(std::string_view rel_path) const {
  std::string tail;
  if (!filter_.HasExcludes()) return tail;
  tail = rootLower_;
  AppendLower(tail, rel_path.substr(rel_path.empty() ? 0 : 1));
  const size_t reach = filter_.ExcludeReach();
  // A match touching the entry's name starts at most reach bytes before it: if "temp/" is the
  // longest exclude, 4 bytes suffice. A match lying wholly further back already excluded a parent
  // folder.
  if (tail.size() > reach) tail.erase(0, tail.size() - reach);
  return tail;
}

void FilteredRead::Read(FolderHandle handle, std::string_view lower_tail,
                        const std::atomic<bool>& cancel, RunCounters& counters,
                        FolderResult& result, ReaderState& state) const {
  if (handle == kNoFolder) {
    result.Unreadable = true;
    return;
  }
  CounterBatch counts(counters);
  state.files.clear();
  std::string& lower = state.lower;  // the end of the entry's path, in lower case
  lower = lower_tail;
  const size_t prefix_length = lower.size();
  FolderIdentity& identity = result.Identity;
  bool in_output = false;
  bool identity_known = false;
  const bool lists_tested = filter_.HasExcludes() || filter_.HasIncludes();
  const bool read = fs_.ReadFolder(handle, identity, [&](const FolderEntry& entry) {
    if (cancel.load(std::memory_order_relaxed)) return false;
    // ReadFolder fills in identity, so the comparison waits for the first entry; its answer then
    // holds for the whole folder.
    if (!identity_known) {
      identity_known = true;
      in_output = hasOutput_ && identity == output_;
    }
    if (entry.Name.empty() || entry.Name == "." || entry.Name == "..") return true;
    if (!filter_.ListsHiddenAndSystem() && (entry.Hidden || entry.Kind == EntryKind::kOther)) {
      return true;
    }
    const bool is_folder = entry.Kind == EntryKind::kFolder;
    if (is_folder && !filter_.ListsSubfolders()) return true;
    // Without a list or the output folder to test, no lower-case path is needed.
    const bool tested = in_output || lists_tested;
    if (tested) {
      // Drops the previous entry's name, and a folder's added slash, but keeps the tail.
      lower.resize(prefix_length);
      AppendLower(lower, entry.Name);
    }
    if (in_output && filter_.IsOwnOutputName(std::string_view(lower).substr(prefix_length))) {
      return true;
    }
    if (is_folder) {
      if (tested) lower.push_back('/');
      const bool listed = !excludesEverything_ && filter_.PassesExcludes(lower);
      counts.FolderFound(listed);
      if (listed) result.Children.push_back(FoundChild{std::string(entry.Name), entry.Modified});
      return true;
    }
    // If nothing needed testing, lower lacks this name, but both lists are then empty and pass
    // everything.
    const bool listed = !excludesEverything_ && filter_.PassesExcludes(lower) &&
                        filter_.PassesIncludes(std::string_view(lower).substr(prefix_length));
    counts.FileFound(listed);
    if (listed) {
      state.files.push_back(CFileEntry{std::string(entry.Name), entry.Modified, entry.Size});
      result.OwnSize += entry.Size;
      ++result.OwnFiles;
    }
    return true;
  });
  result.Unreadable = !read;
  result.Files = SortedFiles(state);
  OrderChildren(result, state);
}

}  // namespace tavolin::scan
