#include "listing/file_system.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

#include "listing/temp_tree.h"

namespace tavolin {
namespace {

struct Seen {
  EntryKind Kind;
  bool Hidden;
  uint64_t Size;
  int64_t Modified;
};

// Reads the folder at `path`, or its sub-folder `name` when one is given.
std::map<std::string, Seen> ReadAll(const std::string& path, bool* ok = nullptr,
                                    const std::string& name = "") {
  std::map<std::string, Seen> seen;
  RealFileSystem fs;
  FolderHandle folder = fs.OpenFolder(path);
  if (!name.empty()) {
    const FolderHandle child = fs.OpenSubfolder(folder, name);
    fs.CloseFolder(folder);
    folder = child;
  }
  FolderIdentity identity;
  const bool read = fs.ReadFolder(folder, identity, [&](const FolderEntry& entry) {
    seen[std::string(entry.Name)] = Seen{entry.Kind, entry.Hidden, entry.Size, entry.Modified};
    return true;
  });
  fs.CloseFolder(folder);
  if (ok != nullptr) *ok = read;
  return seen;
}

TEST(RealFileSystem, ReportsKindsSizesAndTimes) {
  TempTree tree;
  tree.File("a.txt", "12345");
  tree.SetTime("a.txt", -86400);
  tree.Folder("sub");
  tree.SetTime("sub", 1000);
  tree.File(".hidden");
  tree.Fifo("pipe");  // opening it would block the test
  tree.Socket("sock");

  bool ok = false;
  const auto seen = ReadAll(tree.Root(), &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen.at("a.txt").Kind, EntryKind::kFile);
  EXPECT_EQ(seen.at("a.txt").Size, 5u);
  EXPECT_EQ(seen.at("a.txt").Modified, -86400);
  EXPECT_FALSE(seen.at("a.txt").Hidden);
  EXPECT_EQ(seen.at("sub").Kind, EntryKind::kFolder);
  EXPECT_EQ(seen.at("sub").Modified, 1000);
  EXPECT_TRUE(seen.at(".hidden").Hidden);
  EXPECT_EQ(seen.at("pipe").Kind, EntryKind::kOther);
  EXPECT_EQ(seen.at("sock").Kind, EntryKind::kOther);
}

TEST(RealFileSystem, LinksToFilesAreTheirTargetsOtherLinksAreLeftOut) {
  TempTree tree;
  tree.File("target.txt", "1234567");
  tree.SetTime("target.txt", 500);
  tree.Folder("sub");
  tree.Link("target.txt", "to-file");
  tree.Link("sub", "to-folder");
  tree.Link("nowhere", "dangling");
  tree.Link("loop2", "loop1");
  tree.Link("loop1", "loop2");
  tree.Link("..", "up");
  tree.Link(".", "self");
  tree.Link(tree.Root(), "sub/ancestor");

  const auto seen = ReadAll(tree.Root());
  EXPECT_EQ(seen.size(), 3u);  // target.txt, sub, to-file
  ASSERT_EQ(seen.count("to-file"), 1u);
  EXPECT_EQ(seen.at("to-file").Kind, EntryKind::kFile);
  EXPECT_EQ(seen.at("to-file").Size, 7u);
  EXPECT_EQ(seen.at("to-file").Modified, 500);
  EXPECT_TRUE(ReadAll(tree.Path("sub/")).empty());
}

TEST(RealFileSystem, NamesComeBackAsTheirBytes) {
  const std::string names[] = {"new\nline", "<b>&amp;", "\"double\" 'single'", "#hash%25?q=1",
                               "back\\slash", "bad\xFF\xFEutf8", "\xC3\xA4rger",
                               std::string(255, 'n')};
  TempTree tree;
  for (const std::string& name : names) tree.File(name, "x");
  const auto seen = ReadAll(tree.Root());
  ASSERT_EQ(seen.size(), std::size(names));
  for (const std::string& name : names) EXPECT_EQ(seen.count(name), 1u) << name;
}

TEST(RealFileSystem, FoldersThatCannotBeReadFail) {
  TempTree tree;
  tree.File("file.txt", "x");
  tree.Fifo("pipe");
  bool ok = true;
  EXPECT_TRUE(ReadAll(tree.Path("missing/"), &ok).empty());
  EXPECT_FALSE(ok);
  EXPECT_TRUE(ReadAll(tree.Path("file.txt"), &ok).empty());
  EXPECT_FALSE(ok);
  EXPECT_TRUE(ReadAll(tree.Path("pipe"), &ok).empty());  // must not block
  EXPECT_FALSE(ok);
  EXPECT_TRUE(ReadAll("", &ok).empty());
  EXPECT_FALSE(ok);
  if (RunningAsRoot()) GTEST_SKIP() << "permissions do not apply to root";
  tree.Folder("closed");
  tree.File("closed/inside.txt");
  chmod(tree.Path("closed").c_str(), 0);
  EXPECT_TRUE(ReadAll(tree.Path("closed/"), &ok).empty());
  EXPECT_FALSE(ok);
}

constexpr uid_t kSecondUser = 65534;

// Whether a user who owns none of them may pass every folder down to `path`.
bool OthersMayEnter(const std::filesystem::path& path) {
  for (std::filesystem::path at = path; !at.empty(); at = at.parent_path()) {
    struct stat info {};
    if (::stat(at.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
    if (at == at.root_path()) break;
  }
  return true;
}

// A folder that may be read but not searched (mode 0644): none of its
// entries can be looked up, and it fails as a whole (reported once, as a
// folder that cannot be read) instead of losing its entries one by one.
// Root searches every folder, so the read runs as a second user then. That
// user has to reach the tree, whatever TMPDIR is and wherever the checkout
// lies: the tree goes below /tmp itself, and the open folder beside the
// closed one must read, or a tree out of reach would pass for the failure.
TEST(RealFileSystem, FolderReadableButNotSearchableFails) {
  const bool as_second_user = getuid() == 0;
  const TempTree tree(as_second_user ? std::filesystem::path("/tmp")
                                     : std::filesystem::temp_directory_path());
  tree.Folder("closed");
  tree.File("closed/inside.txt", "x");
  tree.File("closed/other.txt", "y");
  ASSERT_EQ(chmod(tree.Root().c_str(), 0755), 0);
  ASSERT_EQ(chmod(tree.Path("closed").c_str(), 0644), 0);
  if (as_second_user && !OthersMayEnter(tree.Root())) {
    GTEST_SKIP() << "a second user cannot enter " << tree.Root();
  }
  enum Outcome { kFailsAsAWhole, kClosedFolderRead, kTreeOutOfReach, kNoSecondUser };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (as_second_user &&
        (setgroups(0, nullptr) != 0 || setresgid(kSecondUser, kSecondUser, kSecondUser) != 0 ||
         setresuid(kSecondUser, kSecondUser, kSecondUser) != 0)) {
      _exit(kNoSecondUser);
    }
    bool ok = false;
    if (ReadAll(tree.Root(), &ok).count("closed") != 1 || !ok) _exit(kTreeOutOfReach);
    ok = true;
    const auto seen = ReadAll(tree.Path("closed/"), &ok);
    _exit(!ok && seen.empty() ? kFailsAsAWhole : kClosedFolderRead);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kFailsAsAWhole)
      << "0: fails as a whole, 1: the closed folder was read, 2: the tree is out of reach, "
         "3: no second user";
  chmod(tree.Path("closed").c_str(), 0755);
}

TEST(RealFileSystem, ReadsFoldersBeyondPathMax) {
  TempTree tree;
  const std::string name(250, 'd');
  std::string relative;
  int folder = open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  for (int depth = 0; depth < 20; ++depth) {  // about 5,000 bytes
    ASSERT_EQ(mkdirat(folder, name.c_str(), 0700), 0);
    const int next = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(folder);
    ASSERT_GE(next, 0);
    folder = next;
    relative += name + "/";
  }
  const int file = openat(folder, "deep.txt", O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(file, 0);
  close(file);
  close(folder);
  ASSERT_GT(tree.Path(relative).size(), static_cast<size_t>(PATH_MAX));

  bool ok = false;
  const auto seen = ReadAll(tree.Path(relative), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(seen.count("deep.txt"), 1u);
}

TEST(RealFileSystem, VisitorCanStopTheEnumeration) {
  TempTree tree;
  for (const char* name : {"a", "b", "c"}) tree.File(name);
  RealFileSystem fs;
  int visits = 0;
  const FolderHandle folder = fs.OpenFolder(tree.Root());
  FolderIdentity identity;
  EXPECT_TRUE(fs.ReadFolder(folder, identity, [&](const FolderEntry&) { return ++visits < 1; }));
  fs.CloseFolder(folder);
  EXPECT_EQ(visits, 1);
}

// A folder too large for one read has its lookups shared with a helper; the
// visits must be those of one thread alone, in the same order, and stopping
// must stop at once, also in the middle of a shared read.
TEST(RealFileSystem, LargeFoldersReadAlikeWithAndWithoutAHelper) {
  TempTree tree;
  for (int i = 0; i < 600; ++i) {
    const std::string name = "entry " + std::to_string(i) + std::string(80, 'x');
    if (i % 50 == 0) {
      tree.Folder(name);
    } else if (i % 50 == 1) {
      tree.Link("entry 0" + std::string(80, 'x'), name);  // a link to a folder: left out
    } else if (i % 50 == 2) {
      tree.Link("entry 4" + std::string(80, 'x'), name);  // a link to a file: its target
    } else {
      tree.File(i % 50 == 3 ? "." + name : name, std::string(static_cast<size_t>(i % 7), 'c'));
      tree.SetTime(i % 50 == 3 ? "." + name : name, 1000 + i);
    }
  }
  struct Visit {
    std::string Name;
    EntryKind Kind;
    bool Hidden;
    uint64_t Size;
    int64_t Modified;
    bool operator==(const Visit&) const = default;
  };
  const auto read = [&](unsigned helpers, size_t stop_after) {
    RealFileSystem fs(helpers);
    std::vector<Visit> visits;
    const FolderHandle folder = fs.OpenFolder(tree.Root());
    FolderIdentity identity;
    EXPECT_TRUE(fs.ReadFolder(folder, identity, [&](const FolderEntry& entry) {
      visits.push_back(Visit{std::string(entry.Name), entry.Kind, entry.Hidden, entry.Size,
                             entry.Modified});
      return visits.size() < stop_after;
    }));
    fs.CloseFolder(folder);
    return visits;
  };
  const std::vector<Visit> alone = read(0, SIZE_MAX);
  ASSERT_EQ(alone.size(), 600u - 12u);
  EXPECT_EQ(read(1, SIZE_MAX), alone);
  const std::vector<Visit> stopped = read(1, 500);
  ASSERT_EQ(stopped.size(), 500u);
  EXPECT_TRUE(std::equal(stopped.begin(), stopped.end(), alone.begin()));
}

// The source folder may be a link; a sub-folder is never opened through one,
// nor by a name that is not a plain name.
TEST(RealFileSystem, SubfoldersAreNeverOpenedThroughALink) {
  TempTree tree;
  tree.File("private/secret.txt", "x");
  tree.File("public/open.txt", "x");
  tree.Link(tree.Path("private"), "swapped");
  tree.Link("public", "alias");
  bool ok = false;
  EXPECT_EQ(ReadAll(tree.Root(), &ok, "public").count("open.txt"), 1u);
  EXPECT_TRUE(ok);
  for (const char* name : {"swapped", "alias", "public/..", "..", "public/", "missing"}) {
    EXPECT_TRUE(ReadAll(tree.Root(), &ok, name).empty()) << name;
    EXPECT_FALSE(ok) << name;
  }
  EXPECT_EQ(ReadAll(tree.Path("alias/"), &ok).count("open.txt"), 1u);
  EXPECT_TRUE(ok);
}

TEST(RealFileSystem, IdentityIsTheFolderWhateverTheSpelling) {
  TempTree tree;
  tree.Folder("src/pub");
  tree.Link(tree.Path("src"), "link-to-src");
  RealFileSystem fs;
  FolderIdentity plain, other;
  ASSERT_TRUE(fs.IdentityOf(tree.Path("src/pub"), plain));
  for (const std::string& spelling : {tree.Path("src/./pub/"), tree.Path("src//pub"),
                                      tree.Path("link-to-src/pub/"),
                                      tree.Path("src/pub/../pub")}) {
    ASSERT_TRUE(fs.IdentityOf(spelling, other)) << spelling;
    EXPECT_EQ(other, plain) << spelling;
  }
  EXPECT_FALSE(fs.IdentityOf(tree.Path("missing"), other));
  const FolderHandle folder = fs.OpenFolder(tree.Path("src/pub"));
  ASSERT_TRUE(fs.ReadFolder(folder, other, [](const FolderEntry&) { return true; }));
  fs.CloseFolder(folder);
  EXPECT_EQ(other, plain);
}

}  // namespace
}  // namespace tavolin
