// What a drop on the main window does: a folder becomes the source folder, a
// project file is opened. Anything else, or more than one item, is refused
// while it is dragged, so the pointer shows that it cannot be dropped.
#pragma once

#include <string>
#include <vector>

namespace tavolin {

struct WindowDrop {
  enum class Kind { kNone, kSourceFolder, kOpenProject };
  Kind kind = Kind::kNone;
  std::string path;  // a folder ends with "/"
};

// `paths` are the local paths of the dragged items (empty for an item that is
// no local file).
WindowDrop ClassifyDrop(const std::vector<std::string>& paths);

}  // namespace tavolin
