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
  bool ListsHiddenAndSystem() const { return hidden_and_system_; }

  // `lower_path` is the entry's full path with ASCII letters in lower case.
  // True for the main page, the per-folder pages and the bucket folder of a
  // run writing into a folder inside the source folder.
  bool IsOwnOutput(std::string_view lower_path) const;

  // `lower_path` in lower case: a folder's path with its trailing "/", or a
  // file's full path. Backslashes count as "/".
  bool PassesExcludes(std::string_view lower_path) const;
  bool HasExcludes() const { return !excludes_.empty(); }

  // `lower_name` in lower case. Only files are tested.
  bool PassesIncludes(std::string_view lower_name) const;

 private:
  bool subfolders_ = false;
  bool hidden_and_system_ = true;
  bool own_output_test_ = false;
  std::string main_page_;     // folder + title + extension
  std::string folder_pages_;  // folder + title + "-" ...
  std::string extension_;     // ... together with the extension
  std::string bucket_;        // folder + title + "--"
  std::vector<std::string> excludes_;
  std::vector<std::string> includes_;
};

}  // namespace tavolin
