/*
 * Tests the watcher on real folders: threads register them side by side, then a file is written
 * into each, and a single ReadEvents must report them all. Folders are recognised by inode, which
 * is what the reported identities carry. The threads must have ended before the first file is
 * written, because inotify reports nothing that happened before a watch was set.
 */
#include "listing/watch/inotify_watcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace tavolin {
namespace {

namespace fs = std::filesystem;

// The scan's threads add watches side by side: every folder watched so must
// report its changes.
TEST(InotifyWatcher, WatchesAddedByThreadsAtOnceAllReport) {
  TempFolder root{"tavolin-inotify"};
  constexpr int kFolders = 400;
  constexpr int kThreads = 4;
  for (int k = 0; k < kFolders; ++k) fs::create_directory(root.Path() / std::to_string(k));
  InotifyWatcher watcher;
  ASSERT_GE(watcher.Descriptor(), 0) << watcher.Error();
  RealFileSystem disk;
  std::vector<std::jthread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Thread t takes folders t, t + 4, t + 8 and so on, so the threads share no folder.
      for (int k = t; k < kFolders; k += kThreads) {
        const FolderHandle folder = disk.OpenFolder((root.Path() / std::to_string(k)).string());
        FolderIdentity identity;
        if (folder != kNoFolder && disk.IdentityOfOpen(folder, identity)) {
          watcher.Watch(folder, identity);
        }
        disk.CloseFolder(folder);
      }
    });
  }
  threads.clear();  // joined
  EXPECT_EQ(watcher.Watches(), static_cast<size_t>(kFolders));

  std::set<uint64_t> expected;
  for (int k = 0; k < kFolders; ++k) {
    const fs::path folder = root.Path() / std::to_string(k);
    std::ofstream(folder / "new.txt") << "x";
    struct stat info {};
    stat(folder.c_str(), &info);
    expected.insert(info.st_ino);
  }
  ChangeSet changes;
  watcher.ReadEvents(changes);
  // Sets are compared, so neither the order of the reports nor a repeated one matters.
  std::set<uint64_t> reported;
  for (const FolderIdentity& identity : changes.Changed) reported.insert(identity.Inode);
  EXPECT_EQ(reported, expected);
}

}  // namespace
}  // namespace tavolin
