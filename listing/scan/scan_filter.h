// The per-entry tests of the folder scan, prepared once per run: hidden and
// system entries, the run's own output, the exclude and include lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavolin {

struct CProject;

class ScanFilter {
 public:
  explicit ScanFilter(const CProject& project);

  bool ListsSubfolders() const { return subfolders_; }
  bool ListsHiddenAndSystem() const { return hiddenAndSystem_; }

  // Whether the run writes pages at all, and so has output the scan may meet.
  bool HasOutput() const { return ownOutputTest_; }
  // `lower_name` is the name, ASCII letters in lower case, of an entry of the
  // output folder. True for the main page, the per-folder pages and the
  // bucket folder of the run (and names that begin like them).
  bool IsOwnOutputName(std::string_view lower_name) const;

  // `lower_path` in lower case: a folder's path with its trailing "/", or a
  // file's full path; or the end of such a path, at least ExcludeReach()
  // bytes before the entry's own name. Backslashes count as "/".
  bool PassesExcludes(std::string_view lower_path) const;
  bool HasExcludes() const { return !excludes_.empty(); }
  // How far before an entry's name an exclude entry can begin to match.
  size_t ExcludeReach() const { return excludeReach_; }

  // `lower_name` in lower case. Only files are tested.
  bool PassesIncludes(std::string_view lower_name) const;
  bool HasIncludes() const { return !includes_.empty(); }

 private:
  bool subfolders_ = false;
  bool hiddenAndSystem_ = true;
  bool ownOutputTest_ = false;
  std::string mainPage_;     // title + extension
  std::string folderPages_;  // title + "-" ...
  std::string extension_;     // ... together with the extension
  std::string bucket_;        // title + "--"
  size_t excludeReach_ = 0;
  std::vector<std::string> excludes_;
  std::vector<std::string> includes_;
};

}  // namespace tavolin
