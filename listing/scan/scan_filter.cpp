#include "listing/scan/scan_filter.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "project/project.h"

namespace tavolin {
namespace {

bool Contains(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return true;
  return memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

std::string WithSlashes(std::string text) {
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

// An empty entry would match every path or name. The list editor never
// stores one; a hand-edited project file can, and an empty exclude entry
// would otherwise leave the listing empty. Such entries are ignored.
std::vector<std::string> PrepareList(const std::vector<std::string>& entries, bool slashes) {
  std::vector<std::string> out;
  for (const std::string& entry : entries) {
    if (entry.empty()) continue;
    std::string lower = AsciiLower(entry);
    out.push_back(slashes ? WithSlashes(std::move(lower)) : std::move(lower));
  }
  return out;
}

}  // namespace

ScanFilter::ScanFilter(const CProject& project)
    : subfolders_(project.SOURCE_SUBFOLDER == "Y"),
      hiddenAndSystem_(project.SOURCE_SYSTEM != "N"),
      // Without an output folder nothing of the run can lie in the tree; the
      // fragments would be mere titles matching unrelated files.
      ownOutputTest_(!project.OUTPUT_FOLDER.empty()),
      excludes_(PrepareList(project.SOURCE_EXCLUDES, true)),
      includes_(PrepareList(project.SOURCE_INCLUDES, false)) {
  const std::string base = AsciiLower(project.OUTPUT_TITLE);
  mainPage_ = base + AsciiLower(project.OUTPUT_EXT);
  folderPages_ = base + "-";
  extension_ = AsciiLower(project.OUTPUT_EXT);
  bucket_ = base + "--";
  for (const std::string& entry : excludes_) {
    excludeReach_ = std::max(excludeReach_, entry.size() - 1);
  }
}

bool ScanFilter::IsOwnOutputName(std::string_view lower_name) const {
  if (!ownOutputTest_) return false;
  return lower_name.starts_with(mainPage_) ||
         (lower_name.starts_with(folderPages_) && Contains(lower_name, extension_)) ||
         lower_name.starts_with(bucket_);
}

bool ScanFilter::PassesExcludes(std::string_view lower_path) const {
  if (excludes_.empty()) return true;
  std::string converted;
  if (lower_path.find('\\') != std::string_view::npos) {
    converted = WithSlashes(std::string(lower_path));
    lower_path = converted;
  }
  for (const std::string& entry : excludes_) {
    if (Contains(lower_path, entry)) return false;
  }
  return true;
}

bool ScanFilter::PassesIncludes(std::string_view lower_name) const {
  if (includes_.empty()) return true;
  for (const std::string& entry : includes_) {
    if (Contains(lower_name, entry)) return true;
  }
  return false;
}

}  // namespace tavolin
