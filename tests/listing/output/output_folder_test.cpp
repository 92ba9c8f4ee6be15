/*
 * Checks how an output folder is judged before use and how it is made. CheckOutputFolder sorts a
 * path into a state, with a reason where the folder cannot be reached; MakeOutputFolder returns an
 * empty string on success and the system's error text otherwise.
 */
#include "listing/output/output_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "temp_folder.h"

namespace tavolin {
namespace {

namespace fs = std::filesystem;

TEST(OutputFolder, CheckTellsWhatLiesThere) {
  const TempFolder root("tavolin-outfolder");
  const std::string base = root.Slash();
  fs::create_directories(root.Path() / "out");
  std::ofstream(root.Path() / "plain") << "x";
  fs::create_directory_symlink(root.Path() / "out", root.Path() / "link");
  fs::create_symlink(root.Path() / "gone", root.Path() / "dangling");
  const struct {
    std::string folder;
    OutputFolderState state;
  } cases[] = {
      {base + "out/", OutputFolderState::kReady},
      {base + "out", OutputFolderState::kReady},
      {base + "link/", OutputFolderState::kReady},
      {"/", OutputFolderState::kReady},
      {base + "new/", OutputFolderState::kMissing},
      {base + "new//", OutputFolderState::kMissing},
      {base + "dangling/", OutputFolderState::kMissing},  // making it fails, with the reason
      {base + "new/deeper/", OutputFolderState::kParentMissing},
      {base + "plain/out/", OutputFolderState::kParentMissing},
      {base + "plain/", OutputFolderState::kNotAFolder},
  };
  // Links are followed: one to a folder is ready, one to nothing counts as missing. Extra closing
  // slashes do not matter, and a plain file in the parent's place counts as a missing parent.
  for (const auto& c : cases) {
    EXPECT_EQ(CheckOutputFolder(c.folder).state, c.state) << c.folder;
  }
}

TEST(OutputFolder, UnreachableFolderGivesTheReason) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  const TempFolder root("tavolin-outfolder");
  fs::create_directories(root.Path() / "closed/out");
  // Without search permission on "closed" nothing can be learnt about "out", which does exist, so
  // the state must not be kMissing.
  fs::permissions(root.Path() / "closed", fs::perms::none);
  const OutputFolderCheck check = CheckOutputFolder(root.Slash() + "closed/out/");
  EXPECT_EQ(check.state, OutputFolderState::kUnusable);
  EXPECT_EQ(check.reason, "Permission denied");
}

TEST(OutputFolder, MakesOneLevelOrAllOfThem) {
  const TempFolder root("tavolin-outfolder");
  // With false only the last level may be made, so the missing "a" is an error and must not be
  // left behind.
  EXPECT_EQ(MakeOutputFolder(root.Slash() + "a/b/", false), "No such file or directory");
  EXPECT_FALSE(fs::exists(root.Path() / "a"));
  EXPECT_EQ(MakeOutputFolder(root.Slash() + "a/", false), "");
  // A folder that exists is a success, so a caller need not check first.
  EXPECT_EQ(MakeOutputFolder(root.Slash() + "a/", false), "");  // already there
  EXPECT_EQ(MakeOutputFolder(root.Slash() + "x/y/z/", true), "");
  EXPECT_TRUE(fs::is_directory(root.Path() / "x/y/z"));
  std::ofstream(root.Path() / "plain") << "x";
  // A plain file in the way is an error with either flag and is not replaced.
  EXPECT_EQ(MakeOutputFolder(root.Slash() + "plain/out/", true), "File exists");
  EXPECT_EQ(MakeOutputFolder(root.Slash() + "plain/", false), "File exists");
}

}  // namespace
}  // namespace tavolin
