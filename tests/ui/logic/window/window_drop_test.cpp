/*
 * Creates real files in a temporary folder and checks how ClassifyDrop sorts lists of dropped
 * paths into source folder, project to open or nothing. The files must exist first, since a
 * missing .kelo file is refused.
 */
#include "ui/logic/window/window_drop.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_folder.h"

namespace tavolin {
namespace {

using Kind = WindowDrop::Kind;

TEST(WindowDrop, AFolderIsTheSourceAndAProjectFileIsOpened) {
  TempFolder temp("tavolin-drop");
  // Slash() ends in a slash. The second row cuts it off and still expects it in the result.
  const std::string root = temp.Slash();
  std::ofstream(root + "a.kelo") << "[OUTPUT]\n";
  std::ofstream(root + "B.KELO") << "[OUTPUT]\n";
  std::ofstream(root + "page.html") << "<p>";
  const struct {
    std::vector<std::string> paths;
    Kind kind;
    std::string path;
  } kCases[] = {
      {{root}, Kind::kSourceFolder, root},
      {{root.substr(0, root.size() - 1)}, Kind::kSourceFolder, root},
      {{root + "a.kelo"}, Kind::kOpenProject, root + "a.kelo"},
      {{root + "B.KELO"}, Kind::kOpenProject, root + "B.KELO"},
      {{root + "page.html"}, Kind::kNone, ""},
      {{root + "missing.kelo"}, Kind::kNone, ""},
      {{""}, Kind::kNone, ""},  // a web address, no local file
      {{root, root + "a.kelo"}, Kind::kNone, ""},
      {{}, Kind::kNone, ""},
  };
  for (const auto& c : kCases) {
    const WindowDrop drop = ClassifyDrop(c.paths);
    // front() must not be called on the empty list of the last row.
    EXPECT_EQ(drop.kind, c.kind) << (c.paths.empty() ? "" : c.paths.front());
    EXPECT_EQ(drop.path, c.path);
  }
}

}  // namespace
}  // namespace tavolin
