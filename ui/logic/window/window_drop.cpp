/*
 * Sorts a single dropped path by what the file system says it is; a refusal comes back as a
 * default WindowDrop, with kNone and no path.
 */
#include "ui/logic/window/window_drop.h"

#include <filesystem>
#include <system_error>

#include "base/text.h"

namespace tavolin {

WindowDrop ClassifyDrop(const std::vector<std::string>& paths) {
  if (paths.size() != 1 || paths.front().empty()) return {};
  const std::string& path = paths.front();
  std::error_code error;
  // Follows symbolic links, so a link to a folder counts as a folder.
  const auto status = std::filesystem::status(path, error);
  if (error) return {};
  if (std::filesystem::is_directory(status)) {
    return {WindowDrop::Kind::kSourceFolder, path.ends_with('/') ? path : path + "/"};
  }
  if (std::filesystem::is_regular_file(status) && AsciiLower(path).ends_with(".kelo")) {
    return {WindowDrop::Kind::kOpenProject, path};
  }
  return {};
}

}  // namespace tavolin
