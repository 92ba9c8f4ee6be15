/*
 * Checks who gets the lock on an output folder, when it is given up and what is reported if it
 * cannot be had. The constructor tries for the lock and returns with the outcome in state(),
 * without waiting for another holder. Destruction, Release and assignment of another lock each
 * free the folder, which the tests see by locking it anew.
 */
#include "listing/output/output_folder_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "temp_folder.h"

namespace tavolin {
namespace {

namespace fs = std::filesystem;
using State = OutputFolderLock::State;

// flock locks belong to the open file, so a second object in this process
// meets the first as a second process would.
TEST(OutputFolderLock, SecondWriterIsBusyWhateverPathNamesTheFolder) {
  const TempFolder root("tavolin-folderlock");
  fs::create_directories(root.Path() / "out");
  fs::create_directory_symlink(root.Path() / "out", root.Path() / "link");
  const std::string out = root.Slash() + "out/";
  {
    const OutputFolderLock first(out);
    ASSERT_EQ(first.state(), State::kHeld) << first.Reason();
    // All five spellings lead to one directory, so kBusy shows that the folder itself is locked
    // and not its path text.
    for (const std::string other : {out, root.Slash() + "out", root.Slash() + "out/./",
                                    root.Slash() + "link/", root.Slash() + "link"}) {
      const OutputFolderLock second(other);
      EXPECT_EQ(second.state(), State::kBusy) << other;
      EXPECT_EQ(second.Folder(), other);
      // Busy is told by the state alone; a reason belongs to a folder that cannot be opened.
      EXPECT_TRUE(second.Reason().empty()) << other;
    }
  }
  // The temporary lives until the end of this statement, so it has let go again before the next
  // line.
  EXPECT_EQ(OutputFolderLock(out).state(), State::kHeld);  // released with its holder
  EXPECT_TRUE(fs::is_empty(root.Path() / "out"));          // nothing left in the folder
}

TEST(OutputFolderLock, ReleaseAndMoveHandTheLockOn) {
  const TempFolder root("tavolin-folderlock");
  OutputFolderLock first(root.Slash());
  ASSERT_TRUE(first.Held());
  OutputFolderLock moved(std::move(first));
  EXPECT_TRUE(moved.Held());
  EXPECT_EQ(OutputFolderLock(root.Slash()).state(), State::kBusy);
  moved.Release();
  EXPECT_EQ(moved.state(), State::kReleased);
  OutputFolderLock next(root.Slash());
  EXPECT_TRUE(next.Held());
  // The new lock fails, as the folder is missing, yet the old one must still be released.
  next = OutputFolderLock(root.Slash() + "missing/");  // the old lock goes with the assignment
  EXPECT_EQ(OutputFolderLock(root.Slash()).state(), State::kHeld);
}

TEST(OutputFolderLock, WhatIsNoFolderCannotBeLocked) {
  const TempFolder root("tavolin-folderlock");
  std::ofstream(root.Path() / "plain") << "x";
  const struct {
    std::string folder;
    const char* reason;
  } cases[] = {{root.Slash() + "missing/", "No such file or directory"},
               {root.Slash() + "plain/", "Not a directory"},
               {root.Slash() + "plain", "Not a directory"}};
  for (const auto& c : cases) {
    const OutputFolderLock lock(c.folder);
    EXPECT_EQ(lock.state(), State::kCannotOpen) << c.folder;
    EXPECT_EQ(lock.Reason(), c.reason) << c.folder;
  }
}

}  // namespace
}  // namespace tavolin
