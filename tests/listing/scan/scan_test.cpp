/*
 * Runs ScanTree over fake and real folder trees and checks the resulting FolderTree, the run
 * counters and which folders were read. Scan starts a run with a fresh set of counters, and the
 * small helpers turn the tree into paths and names that are easy to compare. A slow, plain scan
 * serves as the model for ids and orders on random trees. The fake file system records reads and
 * open folders and has hooks that change things in the middle of a scan, while the disk tests
 * cover links, pipes and permissions. Several tests repeat the scan with one and two threads,
 * because the result must not depend on their number.
 */
#include "listing/scan/scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <random>
#include <set>

#include "listing/fake_file_system.h"
#include "listing/tree/natural_order.h"
#include "listing/temp_tree.h"
#include "listing/work.h"
#include "project/project.h"

namespace tavolin {
namespace {

// The options compare exact strings, so "Y" is spelt out here; any other value for subfolders
// keeps the scan in the source folder.
CProject SourceProject(const std::string& folder, const std::string& subfolders = "Y") {
  CProject project;
  project.SOURCE_FOLDER = folder;
  project.SOURCE_SUBFOLDER = subfolders;
  return project;
}

struct ScanResult {
  FolderTree tree;
  uint64_t folders_found, files_found, folders_listed, files_listed;
};

// The cancel flag is constant, so these scans run to their end. With max_open left at 0 the number
// of open folders is not limited, which the comb test uses for its reference run.
ScanResult Scan(const CProject& project, FileSystem& fs, unsigned threads = 0,
                size_t max_open = 0) {
  const std::atomic<bool> cancel{false};
  RunCounters counters;
  FolderTree tree = ScanTree(project, fs, cancel, counters, ScanOptions{threads, max_open});
  return {std::move(tree), counters.FoldersFound.load(), counters.FilesFound.load(),
          counters.FoldersListed.load(), counters.FilesListed.load()};
}

std::string RelPath(const FolderTree& tree, const CFolderNode& folder) {
  return FolderPaths(tree).RelPath(folder.Id);
}

// Compares whole paths such as "/a/a2/", with both outer slashes. The result points into the tree
// passed in, so that tree has to outlive it; a path that is not there gives nullptr.
const CFolderNode* Find(const FolderTree& tree, const std::string& rel_path) {
  const FolderPaths paths(tree);
  for (const CFolderNode& folder : tree.Folders) {
    if (paths.RelPath(folder.Id) == rel_path) return &folder;
  }
  return nullptr;
}

std::vector<std::string> RelPaths(const FolderTree& tree) {
  const FolderPaths paths(tree);
  std::vector<std::string> out;
  for (const CFolderNode& folder : tree.Folders) out.push_back(paths.RelPath(folder.Id));
  return out;
}

std::vector<std::string> FileNames(const CFolderNode& folder) {
  std::vector<std::string> names;
  for (const CFileEntry& file : folder.Files) names.push_back(file.Name);
  return names;
}

// Being a set, the result says nothing about order; tests that care about order use FileNames or
// RelPaths. A folder's path ends in "/", so the name is simply appended.
std::set<std::string> AllFileNames(const FolderTree& tree) {
  const FolderPaths paths(tree);
  std::set<std::string> names;
  for (const CFolderNode& folder : tree.Folders) {
    for (const CFileEntry& file : folder.Files) names.insert(paths.RelPath(folder.Id) + file.Name);
  }
  return names;
}

TEST(ScanTree, SiblingIdsFollowDiscoveryAndScanOrderFollowsRelPath) {
  FakeFileSystem fs;
  fs.Add("/src/b/");
  fs.Add("/src/b/b1/");
  fs.Add("/src/a/");
  fs.Add("/src/a/a2/");
  fs.Add("/src/a/a1/");
  for (const unsigned threads : {1u, 2u}) {
    const FolderTree tree = Scan(SourceProject("/src/"), fs, threads).tree;
    EXPECT_EQ(RelPaths(tree),
              (std::vector<std::string>{"/", "/a/", "/a/a1/", "/a/a2/", "/b/", "/b/b1/"}));
    // Pairs of id and parent id, in the order of the paths above. The root is 1; reading it finds
    // b, then a, which become 2 and 3. /a/ sorts first and is read next, so a2 and a1 become 4 and
    // 5, and b1 gets 6 when /b/ is read. A folder's id is thus not its position in Folders.
    const std::pair<uint64_t, uint64_t> ids[] = {{1, 0}, {3, 1}, {5, 3}, {4, 3}, {2, 1}, {6, 2}};
    for (size_t i = 0; i < std::size(ids); ++i) {
      EXPECT_EQ(tree.Folders[i].Id, ids[i].first) << i;
      EXPECT_EQ(tree.Folders[i].ParentId, ids[i].second) << i;
      EXPECT_TRUE(tree.Folders[i].Scanned);
    }
    const CFolderNode& root = tree.Folders[0];
    EXPECT_EQ(root.Name, "/");
    EXPECT_EQ(root.Modified, 0);
    EXPECT_EQ(Find(tree, "/a/a2/")->Name, "a2");
  }
}

// The sequential scan as first designed: a list kept in natural order by
// insertion, linear searches for the next folder and the next id.
struct PlainFolder {
  bool scanned = false;
  // Both paths end in "/", so a child's path is its parent's path plus the name and a slash. The
  // full path is used for opening, the relative one for ordering.
  std::string full_path, rel_path;
  uint64_t id = 0, parent = 0;
  std::vector<std::string> files;
};

// Puts the item behind the last one that does not sort after it, so names that compare equal stay
// in the order they were found. Inserting c into a, b, d leaves the position at b, and c lands
// before d.
template <typename List, typename Key>
void InsertOrdered(List& list, typename List::value_type item, Key key, NaturalOrder& order) {
  // Once the front item is known not to sort after the new one, the loop below has at least one
  // match, so starting at the beginning of the list is right.
  if (list.empty() || order.Compare(key(list.front()), key(item)) > 0) {
    list.insert(list.begin(), std::move(item));
    return;
  }
  auto after = list.begin();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (order.Compare(key(*it), key(item)) <= 0) after = it;
  }
  list.insert(std::next(after), std::move(item));
}

// Takes the first unscanned folder in list order again and again until none is left. A child found
// in one round can therefore be read before an older folder that sorts behind it, and this order
// decides the ids.
std::list<PlainFolder> PlainScan(const std::string& source, FileSystem& fs) {
  NaturalOrder order;
  const auto rel = [](const PlainFolder& f) -> const std::string& { return f.rel_path; };
  const auto same = [](const std::string& name) -> const std::string& { return name; };
  std::list<PlainFolder> folders;
  folders.push_back(PlainFolder{false, source, "/", 1, 0, {}});
  for (;;) {
    auto next = folders.begin();
    while (next != folders.end() && next->scanned) ++next;
    if (next == folders.end()) break;
    // This reference has to survive the insertions the visitor makes into the same list while the
    // folder is read. A std::list allows that; a vector could move its elements.
    PlainFolder& folder = *next;
    const FolderHandle handle = fs.OpenFolder(folder.full_path);
    FolderIdentity identity;
    fs.ReadFolder(handle, identity, [&](const FolderEntry& entry) {
      const std::string name(entry.Name);
      if (entry.Kind != EntryKind::kFolder) {
        InsertOrdered(folder.files, name, same, order);
        return true;
      }
      uint64_t id = 0;
      // The next id is one more than the highest given so far, over all folders, not just the
      // siblings.
      for (const PlainFolder& f : folders) id = std::max(id, f.id);
      InsertOrdered(folders,
                    PlainFolder{false, folder.full_path + name + "/",
                                folder.rel_path + name + "/", id + 1, folder.id, {}},
                    rel, order);
      return true;
    });
    fs.CloseFolder(handle);
    folder.scanned = true;
  }
  return folders;
}

// Names that sort close together, equal under the natural order (case,
// leading zeros) or around the separator (a blank sorts before "/").
void AddRandomTree(FakeFileSystem& fs, std::mt19937& random, const std::string& path, int depth) {
  // With letters equal but for accents or case, and a character as heavy as
  // "/" at the first level, whole paths order differently from names.
  static const char* const kPieces[] = {"a",  "A", "b", "1",          "01",         "10",
                                        "2",  " ", "-", ".",          "x",          "\xC3\xA1",
                                        "\xEF\xBC\x8F", "_"};
  // Two entries of one folder cannot share a name, so a repeated one is skipped, as are "." and
  // "..", which would mean the folder itself and its parent. A folder can therefore get fewer
  // entries than were drawn.
  std::set<std::string> used;
  const int entries = static_cast<int>(random() % 6);
  for (int i = 0; i < entries; ++i) {
    std::string name;
    const int length = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < length; ++k) name += kPieces[random() % std::size(kPieces)];
    if (name == "." || name == ".." || !used.insert(name).second) continue;
    // Folders are made at depths 0 to 3, so the tree goes at most four levels below the source; at
    // depth 4 there are just files. The folder is added before the recursion so that it exists
    // even if nothing is put into it.
    if (depth < 4 && random() % 2 == 0) {
      fs.Add(path + name + "/");
      AddRandomTree(fs, random, path + name + "/", depth + 1);
    } else {
      fs.Add(path + name);
    }
  }
}

TEST(ScanTree, SameIdsAndOrdersAsThePlainSequentialScan) {
  // The fixed seed, with plain remainders instead of library distributions, yields the same 300
  // trees in every run, so a round named in a failure can be repeated.
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    FakeFileSystem fs;
    fs.Add("/src/");
    AddRandomTree(fs, random, "/src/", 0);
    const std::list<PlainFolder> expected = PlainScan("/src/", fs);
    // Even rounds scan with one thread, odd rounds with two.
    const FolderTree tree = Scan(SourceProject("/src/"), fs, 1 + round % 2).tree;
    ASSERT_EQ(tree.Folders.size(), expected.size());
    auto plain = expected.begin();
    const FolderPaths paths(tree);
    for (const CFolderNode& folder : tree.Folders) {
      ASSERT_EQ(paths.RelPath(folder.Id), plain->rel_path) << "round " << round;
      ASSERT_EQ(folder.Id, plain->id) << plain->rel_path;
      ASSERT_EQ(folder.ParentId, plain->parent) << plain->rel_path;
      ASSERT_EQ(FileNames(folder), plain->files) << plain->rel_path;
      ++plain;
    }
  }
}

TEST(ScanTree, SubfoldersOnlyWhenExactlyY) {
  FakeFileSystem fs;
  fs.Add("/src/top.txt", 3);
  fs.Add("/src/sub/inner.txt", 4);
  for (const char* value : {"N", "y", "", "Yes"}) {
    const ScanResult result = Scan(SourceProject("/src/", value), fs);
    EXPECT_EQ(RelPaths(result.tree), std::vector<std::string>{"/"}) << value;
    EXPECT_EQ(AllFileNames(result.tree), std::set<std::string>{"/top.txt"}) << value;
    EXPECT_EQ(result.folders_found, 0u) << value;
  }
  // The fake collects reads over all four scans, so this shows that /src/sub/ was not opened in
  // any of them.
  for (const std::string& read : fs.ReadPaths()) EXPECT_EQ(read, "/src/");
}

TEST(ScanTree, ExcludedFoldersAreNeverEnteredNorCounted) {
  FakeFileSystem fs;
  fs.Add("/src/temp/a.txt");
  fs.Add("/src/temp/deep/b.txt");
  fs.Add("/src/temp.txt");
  fs.Add("/src/Old.BAK/c.txt");
  fs.Add("/src/keep/x.bak");
  fs.Add("/src/keep/y.txt");
  fs.Add("/src/Skip/z.txt");
  CProject project = SourceProject("/src/");
  // Matching ignores case and takes a backslash for a slash: "/Temp/" hits the folder temp but not
  // temp.txt, which has no slashes around it, and "\skip\" hits Skip. ".bak" hits both the folder
  // Old.BAK and the file x.bak.
  project.SOURCE_EXCLUDES = {"/Temp/", ".bak", "\\skip\\", ""};
  const ScanResult result = Scan(project, fs);
  EXPECT_EQ(RelPaths(result.tree), (std::vector<std::string>{"/", "/keep/"}));
  EXPECT_EQ(AllFileNames(result.tree), (std::set<std::string>{"/temp.txt", "/keep/y.txt"}));
  // temp, Old.BAK, keep and Skip count as found although three of them are excluded; temp/deep
  // does not, because temp is not read. Just keep counts as listed.
  EXPECT_EQ(result.folders_found, 4u);
  EXPECT_EQ(result.folders_listed, 1u);
  EXPECT_EQ(result.files_found, 3u);  // temp.txt, x.bak, y.txt
  EXPECT_EQ(result.files_listed, 2u);
  for (const std::string& read : fs.ReadPaths()) {
    EXPECT_TRUE(read == "/src/" || read == "/src/keep/") << read;
  }
}

TEST(ScanTree, HiddenAndSystemEntriesOnlyWithoutExactlyN) {
  FakeFileSystem fs;
  fs.Add("/src/.git/config");
  fs.Add("/src/.profile");
  fs.Add("/src/pipe", 0, 0, EntryKind::kOther);
  fs.Add("/src/plain.txt");
  CProject project = SourceProject("/src/");
  project.SOURCE_SYSTEM = "N";
  const ScanResult hidden = Scan(project, fs);
  EXPECT_EQ(RelPaths(hidden.tree), std::vector<std::string>{"/"});
  EXPECT_EQ(AllFileNames(hidden.tree), std::set<std::string>{"/plain.txt"});
  // Hidden and system entries are not even counted as found, unlike excluded ones, which are found
  // but not listed.
  EXPECT_EQ(hidden.folders_found, 0u);
  EXPECT_EQ(hidden.files_found, 1u);
  EXPECT_EQ(fs.ReadPaths(), std::vector<std::string>{"/src/"});

  // A small "n" does not hide anything: the value has to be exactly "N".
  for (const char* value : {"Y", "n", ""}) {
    project.SOURCE_SYSTEM = value;
    const ScanResult shown = Scan(project, fs);
    EXPECT_EQ(RelPaths(shown.tree), (std::vector<std::string>{"/", "/.git/"})) << value;
    EXPECT_EQ(AllFileNames(shown.tree),
              (std::set<std::string>{"/.git/config", "/.profile", "/pipe", "/plain.txt"}));
  }
}

TEST(ScanTree, IncludesSelectFilesByNameAndNeverFolders) {
  FakeFileSystem fs;
  fs.Add("/src/Photo.JPG");
  fs.Add("/src/a.jpg.txt");
  fs.Add("/src/b.png");
  fs.Add("/src/Pictures/c.jpg");
  fs.Add("/src/Pictures/d.gif");
  fs.Add("/src/x.jpg/e.txt");  // the folder's name matches, its file does not
  CProject project = SourceProject("/src/");
  // The pattern may match anywhere in the name and ignores case, which is why a.jpg.txt is
  // selected as well. Folders stay in the tree whether or not their names or files match.
  project.SOURCE_INCLUDES = {".JPG"};
  const ScanResult result = Scan(project, fs);
  EXPECT_EQ(RelPaths(result.tree), (std::vector<std::string>{"/", "/Pictures/", "/x.jpg/"}));
  EXPECT_EQ(AllFileNames(result.tree),
            (std::set<std::string>{"/Photo.JPG", "/a.jpg.txt", "/Pictures/c.jpg"}));
  EXPECT_EQ(result.files_found, 6u);
  EXPECT_EQ(result.files_listed, 3u);
}

TEST(ScanTree, FilesInNaturalOrderAndTotalsOverSubtrees) {
  FakeFileSystem fs;
  fs.Add("/src/file10", 10, 100);
  fs.Add("/src/File9", 9, 90);
  fs.Add("/src/sub/x", 100);
  fs.Add("/src/sub/deeper/y", 1000);
  fs.Add("/src/sub/deeper/z", 2000);
  fs.Add("/src/empty/");
  const FolderTree tree = Scan(SourceProject("/src/"), fs).tree;
  const CFolderNode& root = tree.Folders[0];
  // File9 comes first although file10 was added before it: case is ignored and the digits are
  // compared as numbers, 9 before 10.
  EXPECT_EQ(FileNames(root), (std::vector<std::string>{"File9", "file10"}));
  EXPECT_EQ(root.Files[0].Size, 9u);
  EXPECT_EQ(root.Files[0].Modified, 90);
  EXPECT_EQ(root.OwnSize, 19u);
  EXPECT_EQ(root.OwnFiles, 2u);
  // Own sizes are 19 in the root, 100 in sub and 3000 in deeper. Added up from the bottom, sub has
  // 3100 and the root 3119, with 2 + 1 + 2 = 5 files.
  EXPECT_EQ(root.TotalSize, 3119u);
  EXPECT_EQ(root.TotalFiles, 5u);
  EXPECT_EQ(Find(tree, "/sub/")->TotalSize, 3100u);
  EXPECT_EQ(Find(tree, "/sub/")->OwnSize, 100u);
  EXPECT_EQ(Find(tree, "/sub/deeper/")->TotalFiles, 2u);
  EXPECT_EQ(Find(tree, "/empty/")->TotalSize, 0u);
}

TEST(ScanTree, CancelStopsAtTheNextEntryAndSkipsTotals) {
  FakeFileSystem fs;
  fs.Add("/src/a/one", 1);
  fs.Add("/src/a/two", 2);
  fs.Add("/src/b/three", 3);
  fs.Add("/src/top", 5);
  std::atomic<bool> cancel{false};
  // The root is read without a cancel, so its file and both sub-folders are in the tree; the flag
  // goes up as the first sub-folder is read.
  fs.OnRead = [&](const std::string& path) {
    if (path != "/src/") cancel = true;
  };
  RunCounters counters;
  // One thread keeps the result predictable: with two, both sub-folders could already have been
  // started when the flag is set. Which of the two comes first is left open, hence the comparisons
  // of a with b below.
  const FolderTree tree = ScanTree(SourceProject("/src/"), fs, cancel, counters, ScanOptions{1});
  EXPECT_EQ(fs.ReadPaths().size(), 2u);  // the root and the first folder, nothing after
  EXPECT_EQ(counters.FilesListed.load(), 1u);
  const CFolderNode& root = tree.Folders[0];
  EXPECT_EQ(root.TotalSize, root.OwnSize);
  EXPECT_EQ(root.TotalFiles, 1u);
  ASSERT_EQ(tree.Folders.size(), 3u);  // found before the cancel, ids still unique
  const CFolderNode* a = Find(tree, "/a/");
  const CFolderNode* b = Find(tree, "/b/");
  EXPECT_NE(a->Scanned, b->Scanned);  // one was started, then stopped at its first entry
  EXPECT_TRUE(a->Files.empty() && b->Files.empty());
  EXPECT_NE(a->Id, b->Id);
}

// The output folder is found by what it is, not by how its path is spelt.
TEST(ScanTree, OwnOutputInsideTheSourceIsNotListed) {
  TempTree disk;
  disk.Folder("out/index--/0");
  for (const char* name : {"out/index.html", "out/INDEX-2.HTML", "out/index--/0/index-3.html",
                           "out/index.html.bak", "out/index.css", "out/other.html",
                           "index.html", "notes.txt", "other/index.html"}) {
    disk.File(name, "x");
  }
  // The link lies next to the source, not in it, so the scan does not come across it; it just
  // gives the output folder one more spelling.
  disk.Link(disk.Root(), "../link-to-source");
  const std::string link = disk.Root() + "../link-to-source/";
  // In the output folder the pages are left out whatever their case, with the bucket folder and
  // index.html.bak, while index.css and other.html stay. Files called index.html elsewhere in the
  // source are ordinary files and are listed.
  const std::set<std::string> expected = {"/out/index.css", "/out/other.html", "/index.html",
                                          "/notes.txt", "/other/index.html"};
  RealFileSystem fs;
  for (const std::string& output : {disk.Path("out/"), disk.Path("./out/"), disk.Path("/out"),
                                    disk.Root() + "other/../out/", link + "out/"}) {
    CProject project = SourceProject(disk.Root());
    project.OUTPUT_FOLDER = output;
    project.OUTPUT_TITLE = "Index";
    project.OUTPUT_EXT = ".html";
    const ScanResult first = Scan(project, fs);
    EXPECT_EQ(AllFileNames(first.tree), expected) << output;
    EXPECT_EQ(RelPaths(first.tree), (std::vector<std::string>{"/", "/other/", "/out/"})) << output;
    EXPECT_EQ(first.folders_found, 2u) << output;  // the bucket folder does not count
    EXPECT_EQ(first.files_found, 5u) << output;
    // A page that appears between two runs must not show up in the second. It is removed again so
    // that the next spelling starts from the same files.
    disk.File("out/index-7.html", "a page of the first run");
    EXPECT_EQ(AllFileNames(Scan(project, fs).tree), expected) << output;
    std::filesystem::remove(disk.Path("out/index-7.html"));
  }
  // The closing slash is cut off because with it the path would stand for the folder behind the
  // link, which unlink refuses.
  unlink(link.substr(0, link.size() - 1).c_str());
}

// Between reading a folder and opening its sub-folder, the sub-folder is
// replaced by a link to a private folder: the link is not followed. On the
// fake the private folder is reachable by path, as on a real disk.
TEST(ScanTree, FolderSwappedForALinkDuringTheScanIsNotFollowed) {
  FakeFileSystem fs;
  fs.Add("/src/pub/open.txt", 1);
  fs.Add("/src/top.txt", 2);
  fs.Add("/private/secret.txt", 3);
  // The hook runs after the root's entries were delivered, so the scan already knows pub as a
  // folder when it tries to open it.
  fs.AfterRead = [&](const std::string& path) {
    if (path == "/src/") fs.ReplaceWithLink("/src/pub/", "/private/");
  };
  const FolderTree tree = Scan(SourceProject("/src/"), fs).tree;
  EXPECT_EQ(AllFileNames(tree), std::set<std::string>{"/top.txt"});
  for (const std::string& read : fs.ReadPaths()) EXPECT_EQ(read, "/src/");
  ASSERT_EQ(tree.UnreadableFolders.size(), 1u);
  // The swapped folder keeps its place in the tree and is noted as unreadable instead of
  // vanishing.
  EXPECT_EQ(FolderPaths(tree).RelPath(tree.UnreadableFolders[0]), "/pub/");
  EXPECT_EQ(fs.OpenNow(), 0u);
}

// The same on disk: a file system that swaps the folder as it is opened.
class SwappingFileSystem final : public FileSystem {
 public:
  // The parent path has to end in "/", since names are appended to it directly.
  explicit SwappingFileSystem(std::string parent) : parent_(std::move(parent)) {}
  FolderHandle OpenFolder(const std::string& path) override { return disk_.OpenFolder(path); }
  // Swaps the folder at the last moment, just before the real open, and works once per tree: a
  // second call for "pub" would find pub-moved already there and the rename would throw.
  FolderHandle OpenSubfolder(FolderHandle parent, std::string_view name) override {
    if (name == "pub") {
      std::filesystem::rename(parent_ + "pub", parent_ + "pub-moved");
      std::filesystem::create_directory_symlink(parent_ + "../private", parent_ + "pub");
    }
    return disk_.OpenSubfolder(parent, name);
  }
  void CloseFolder(FolderHandle folder) override { disk_.CloseFolder(folder); }
  bool ReadFolder(FolderHandle folder, FolderIdentity& identity,
                  const FolderVisitor& visit) override {
    return disk_.ReadFolder(folder, identity, visit);
  }
  bool IdentityOf(const std::string& path, FolderIdentity& identity) override {
    return disk_.IdentityOf(path, identity);
  }

 private:
  RealFileSystem disk_;
  std::string parent_;
};

TEST(ScanTree, FolderSwappedForALinkOnDiskIsNotFollowed) {
  TempTree disk;
  disk.File("src/pub/open.txt", "x");
  disk.File("private/secret.txt", "x");
  SwappingFileSystem fs(disk.Path("src/"));
  const FolderTree tree = Scan(SourceProject(disk.Path("src/")), fs).tree;
  // Neither file may appear: secret.txt lies behind the link, and open.txt is now in pub-moved, a
  // name that did not exist when the parent was read.
  EXPECT_EQ(AllFileNames(tree), std::set<std::string>{});
  EXPECT_EQ(tree.UnreadableFolders.size(), 1u);
}

// Folders stay open only while children are to be opened from them; a comb
// (every level with a side folder) deeper than the limit is read with
// folders closed and opened again from an ancestor, with the same result.
TEST(ScanTree, OpenFoldersStayBoundedOnDeepCombs) {
  // Each of the 60 levels gets a side folder with one file and a next folder that carries the
  // following level, so every level still has a child to open while the scan goes deeper.
  const auto addComb = [](FakeFileSystem& fs) {
    std::string path = "/src/";
    for (int depth = 0; depth < 60; ++depth) {
      fs.Add(path + "side/f" + std::to_string(depth), 1);
      fs.Add(path + "next/");
      path += "next/";
    }
  };
  FakeFileSystem fs;
  addComb(fs);
  const ScanResult unbounded = Scan(SourceProject("/src/"), fs, 1);
  for (const unsigned threads : {1u, 2u}) {
    // The highest number of open folders is kept per file system, so each run needs a fresh one to
    // be measured on its own.
    FakeFileSystem bounded_fs;
    addComb(bounded_fs);
    const ScanResult bounded = Scan(SourceProject("/src/"), bounded_fs, threads, 4);
    EXPECT_EQ(RelPaths(bounded.tree), RelPaths(unbounded.tree));
    EXPECT_EQ(AllFileNames(bounded.tree), AllFileNames(unbounded.tree));
    EXPECT_EQ(AllFileNames(bounded.tree).size(), 60u);
    EXPECT_TRUE(bounded.tree.UnreadableFolders.empty());
    // The limit of 4 is not exact: two more open folders per thread and one extra are accepted,
    // which makes 7 with one thread and 9 with two.
    EXPECT_LE(bounded_fs.MostOpen(), 4u + 2 * threads + 1) << threads;
    EXPECT_EQ(bounded_fs.OpenNow(), 0u);
  }
  EXPECT_GT(fs.MostOpen(), 50u);  // without a limit the comb keeps every level open
}

TEST(ScanTree, DeepCombOnDiskWithFewOpenFolders) {
  TempTree disk;
  std::string relative;
  for (int depth = 0; depth < 40; ++depth) {
    disk.File(relative + "side/f", "x");
    relative += "next/";
  }
  // The last next folder has no file in it and has to be made by itself. With it there are the
  // root, 40 side and 40 next folders, 81 in all.
  disk.Folder(relative);
  RealFileSystem fs;
  const ScanResult result = Scan(SourceProject(disk.Root()), fs, 2, 3);
  EXPECT_EQ(result.files_listed, 40u);
  EXPECT_EQ(result.tree.Folders.size(), 81u);
  EXPECT_TRUE(result.tree.UnreadableFolders.empty());
}

TEST(ScanTree, SourceThatCannotBeReadGivesAnEmptyRoot) {
  TempTree disk;
  disk.File("file.txt", "x");
  // Opening a pipe for reading normally waits for a writer, so a scan that opened it that way
  // would hang here instead of failing.
  disk.Fifo("pipe");
  RealFileSystem fs;
  std::vector<std::string> sources = {disk.Path("missing/"), disk.Path("file.txt"),
                                      disk.Path("pipe"), ""};
  // Root may read a folder whatever its mode, so the closed folder would not be unreadable for it.
  // The file goes in before the mode is set to 0, as nothing could be added afterwards.
  if (!RunningAsRoot()) {
    disk.Folder("closed");
    disk.File("closed/inside.txt");
    chmod(disk.Path("closed").c_str(), 0);
    sources.push_back(disk.Path("closed/"));
  }
  for (const std::string& source : sources) {
    const ScanResult result = Scan(SourceProject(source), fs);
    ASSERT_EQ(result.tree.Folders.size(), 1u) << source;
    EXPECT_TRUE(result.tree.SourceUnreadable) << source;
    EXPECT_TRUE(result.tree.Folders[0].Scanned);
    EXPECT_TRUE(result.tree.Folders[0].Files.empty());
    EXPECT_EQ(result.tree.Folders[0].TotalFiles, 0u);
  }
}

TEST(ScanTree, UnreadableSubfolderIsListedEmptyAndTheScanGoesOn) {
  FakeFileSystem fs;
  fs.Add("/src/a/lost.txt");
  fs.Add("/src/b/kept.txt", 4);
  fs.MakeUnreadable("/src/a/");
  const FolderTree tree = Scan(SourceProject("/src/"), fs).tree;
  EXPECT_EQ(RelPaths(tree), (std::vector<std::string>{"/", "/a/", "/b/"}));
  EXPECT_EQ(tree.UnreadableFolders, std::vector<uint64_t>{Find(tree, "/a/")->Id});
  // This flag is about the source folder itself; a sub-folder that cannot be read is recorded by
  // its id and still counts as scanned.
  EXPECT_FALSE(tree.SourceUnreadable);
  EXPECT_TRUE(Find(tree, "/a/")->Scanned);
  EXPECT_EQ(AllFileNames(tree), std::set<std::string>{"/b/kept.txt"});
  EXPECT_EQ(tree.Folders[0].TotalSize, 4u);
}

TEST(ScanTree, LinksLoopsFifosAndSocketsOnDisk) {
  TempTree disk;
  disk.File("real.txt", "12345");
  disk.Folder("sub/inner");
  disk.Link("../real.txt", "sub/file-link");
  disk.Link("..", "sub/up");
  disk.Link(disk.Root(), "sub/inner/ancestor");
  disk.Link("loop-b", "loop-a");
  disk.Link("loop-a", "loop-b");
  disk.Link("gone", "dangling");
  disk.Fifo("pipe");
  disk.Socket("sock");
  RealFileSystem fs;
  const ScanResult result = Scan(SourceProject(disk.Root()), fs);
  // Links to folders are not entered, so "up" and "ancestor" cannot send the scan round in
  // circles. They are not listed as files either, and neither are the dangling link and the two
  // that point at each other.
  EXPECT_EQ(RelPaths(result.tree), (std::vector<std::string>{"/", "/sub/", "/sub/inner/"}));
  EXPECT_EQ(AllFileNames(result.tree),
            (std::set<std::string>{"/real.txt", "/pipe", "/sock", "/sub/file-link"}));
  // The size is that of real.txt, 5 bytes, not the 11 characters of the target path stored in the
  // link.
  EXPECT_EQ(Find(result.tree, "/sub/")->Files[0].Size, 5u);

  CProject without_system = SourceProject(disk.Root());
  // Pipe and socket count as system entries and disappear with "N", while the link to a regular
  // file stays.
  without_system.SOURCE_SYSTEM = "N";
  EXPECT_EQ(AllFileNames(Scan(without_system, fs).tree),
            (std::set<std::string>{"/real.txt", "/sub/file-link"}));
}

TEST(ScanTree, AwkwardNamesAreKeptAsBytes) {
  // Names with a line break, markup, a backslash or bytes that are not valid UTF-8 have to come
  // back unchanged. 255 bytes is the usual limit for one name on Linux file systems.
  const std::string names[] = {"new\nline", "<img src=x onerror=alert(1)>", "a\"b 'c' &amp;",
                               "#%?", "back\\slash", "bad\xFF\xFE", std::string(255, 'n')};
  TempTree disk;
  for (const std::string& name : names) {
    disk.Folder(name);
    disk.File(name + "/" + name, "x");
  }
  RealFileSystem fs;
  const FolderTree tree = Scan(SourceProject(disk.Root()), fs).tree;
  ASSERT_EQ(tree.Folders.size(), std::size(names) + 1);
  for (const std::string& name : names) {
    const CFolderNode* folder = Find(tree, "/" + name + "/");
    ASSERT_NE(folder, nullptr) << name;
    EXPECT_EQ(folder->Name, name);
    EXPECT_EQ(FileNames(*folder), std::vector<std::string>{name});
  }
}

TEST(ScanTree, TwoHundredLevelsDeep) {
  TempTree disk;
  std::string relative;
  for (int depth = 0; depth < 200; ++depth) relative += "d/";
  disk.Folder(relative);
  disk.File(relative + "bottom.txt", "abc");
  RealFileSystem fs;
  const FolderTree tree = Scan(SourceProject(disk.Root()), fs).tree;
  ASSERT_EQ(tree.Folders.size(), 201u);
  for (size_t i = 0; i < tree.Folders.size(); ++i) {
    // In a single chain ids and positions agree: the folder at position i has id i + 1 and parent
    // i, and the root's parent is 0.
    EXPECT_EQ(tree.Folders[i].Id, i + 1);
    EXPECT_EQ(tree.Folders[i].ParentId, i);
  }
  EXPECT_EQ(RelPath(tree, tree.Folders.back()), "/" + relative);
  EXPECT_EQ(tree.Folders[0].TotalSize, 3u);
  // The one file lies at the bottom, so it counts in the total of each folder above it, here one
  // halfway down.
  EXPECT_EQ(tree.Folders[100].TotalFiles, 1u);
}

TEST(ScanTree, SourceFolderMayBeALink) {
  TempTree disk;
  disk.File("real/a.txt", "x");
  // A link given as the source is followed, unlike a folder link met inside it.
  disk.Link("real", "alias");
  RealFileSystem fs;
  const FolderTree tree = Scan(SourceProject(disk.Path("alias/")), fs).tree;
  EXPECT_EQ(AllFileNames(tree), std::set<std::string>{"/a.txt"});
}

TEST(ScanTree, SourceWithoutTrailingSlashStillJoinsPaths) {
  TempTree disk;
  disk.File("sub/a.txt", "x");
  RealFileSystem fs;
  std::string source = disk.Root();
  // Root() ends in a slash. Without it the scan has to add one itself, or it would look for the
  // sub-folder under a path with the two names run together.
  source.pop_back();
  const FolderTree tree = Scan(SourceProject(source), fs).tree;
  ASSERT_EQ(tree.Folders.size(), 2u);
  EXPECT_EQ(RelPath(tree, tree.Folders[1]), "/sub/");
  EXPECT_EQ(FileNames(tree.Folders[1]), std::vector<std::string>{"a.txt"});
}

}  // namespace
}  // namespace tavolin
