/*
 * Checks how SortFiles and SortFolders reorder a FolderTree in place by a two-letter code: name,
 * date or size, then ascending or descending. Short lists with written-out results fix the rules
 * for ties, unknown codes and empty folders. Random lists are sorted twice, by the code under test
 * and by ExchangePass, which serves as the definition of the order. The folders of a tree are one
 * flat list linked by ParentId, so the random folder test compares the children of each parent
 * rather than the whole list.
 */
#include "listing/tree/sort.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "listing/tree/natural_order.h"

namespace tavolin {
namespace {

CFileEntry File(const std::string& name, int64_t modified = 0, uint64_t size = 0) {
  return CFileEntry{name, modified, size};
}

FolderTree OneFolder(std::vector<CFileEntry> files) {
  FolderTree tree;
  tree.Folders.push_back(CFolderNode{});
  tree.Folders[0].Files = std::move(files);
  return tree;
}

std::vector<std::string> Names(const FolderTree& tree) {
  std::vector<std::string> names;
  for (const CFileEntry& file : tree.Folders[0].Files) names.push_back(file.Name);
  return names;
}

using NameList = std::vector<std::string>;

TEST(SortFiles, OrdersByCodeWithTiesByAscendingName) {
  struct Case { const char* code; NameList expected; };
  // name, date, size
  const std::vector<CFileEntry> files = {File("b", 5, 1), File("a", 5, 3), File("file10", 7, 2),
                                         File("c", 5, 1), File("File9", 1, 3)};
  // Ties ascend by name even where the code descends: under SD the files of size 3 come first as
  // a, File9, and those of size 1 last as b, c. A code that is not known, also one in lower case,
  // leaves the files alone.
  const Case cases[] = {
      {"ND", {"file10", "File9", "c", "b", "a"}},
      {"DA", {"File9", "a", "b", "c", "file10"}},
      {"DD", {"file10", "a", "b", "c", "File9"}},
      {"SA", {"b", "c", "file10", "a", "File9"}},
      {"SD", {"a", "File9", "file10", "b", "c"}},
      {"NA", {"b", "a", "file10", "c", "File9"}},  // left as it is
      {"nd", {"b", "a", "file10", "c", "File9"}},
      {"", {"b", "a", "file10", "c", "File9"}},
  };
  for (const Case& c : cases) {
    FolderTree tree = OneFolder(files);
    SortFiles(tree, c.code);
    EXPECT_EQ(Names(tree), c.expected) << c.code;
  }
  FolderTree empty = OneFolder({});
  SortFiles(empty, "DD");
  EXPECT_TRUE(empty.Folders[0].Files.empty());
}

// Builds a folder marked by its id in both OwnSize and the name of its one file, so that a test
// can tell after sorting whether a record was moved whole.
CFolderNode Folder(const std::string& name, uint64_t id, uint64_t parent, int64_t modified,
                   uint64_t total) {
  CFolderNode folder;
  folder.Name = name;
  folder.Id = id;
  folder.ParentId = parent;
  folder.Modified = modified;
  folder.TotalSize = total;
  folder.OwnSize = id;  // travels with the record
  folder.Files = {File("of-" + std::to_string(id))};
  return folder;
}

TEST(SortFolders, UsesSubtreeSizeAndOwnDateAndKeepsEachFoldersFields) {
  FolderTree tree;
  tree.Folders = {Folder("/", 1, 0, 0, 60), Folder("a", 2, 1, 300, 0), Folder("b", 3, 1, 100, 50),
                  Folder("x", 4, 3, 200, 50), Folder("c", 5, 1, 100, 10)};
  // Sizes are compared among siblings, and a folder is followed by what lies below it before its
  // next sibling comes: b (50) with its child x, then c (10), then a (0).
  SortFolders(tree, "SD");
  std::vector<uint64_t> ids;
  for (const CFolderNode& folder : tree.Folders) ids.push_back(folder.Id);
  EXPECT_EQ(ids, (std::vector<uint64_t>{1, 3, 4, 5, 2}));  // empty /a/ last
  for (const CFolderNode& folder : tree.Folders) {
    EXPECT_EQ(folder.OwnSize, folder.Id);
    EXPECT_EQ(folder.Files[0].Name, "of-" + std::to_string(folder.Id));
  }
  // By date x (200) would come after c (100), but it stays directly behind its parent b. The order
  // of the ids is therefore the same as for SD.
  SortFolders(tree, "DA");  // siblings b and c share a date: by name
  ids.clear();
  for (const CFolderNode& folder : tree.Folders) ids.push_back(folder.Id);
  EXPECT_EQ(ids, (std::vector<uint64_t>{1, 3, 4, 5, 2}));
}

// The exchange pass the orders are defined by, written out as it stands.
template <typename Record, typename Name, typename Key>
void ExchangePass(std::vector<Record>& list, const std::string& code, Name name, Key key) {
  NaturalOrder order;
  // Both loops run over the whole list, and still it ends up sorted: after round i the first i + 1
  // records are in order, with the extreme one at i. Ascending, 2 1 3 becomes 3 1 2, then 1 3 2,
  // then 1 2 3.
  for (size_t i = 0; i < list.size(); ++i) {
    for (size_t j = 0; j < list.size(); ++j) {
      Record& a = list[i];
      Record& b = list[j];
      bool swap = false;
      if (code == "ND") swap = order.Compare(name(a), name(b)) > 0;
      if (code == "DA" || code == "SA") swap = key(a) < key(b);
      if (code == "DD" || code == "SD") swap = key(a) > key(b);
      if (swap) std::swap(a, b);
      // The references name places in the list, so this reads the records after a possible swap. A
      // swap above needs different keys, so the two swaps cannot both happen in one step. Equal
      // keys end up ascending by name for dates and sizes in either direction.
      if (code != "ND" && key(a) == key(b) && order.Compare(name(a), name(b)) < 0) {
        std::swap(a, b);
      }
    }
  }
}

// Names that are equal under the natural order (case, leading zeros) are kept
// apart here: the exchange pass scrambles such records in a way that depends on
// unrelated ones, while the sorts keep them in their previous order.
TEST(SortFiles, SameOrderAsTheExchangePass) {
  const char* const names[] = {"a", "B", "c1", "c2", "c10", "d e", "d-e", "x.txt", "X y", "0"};
  std::mt19937 random(5);
  for (int round = 0; round < 400; ++round) {
    std::vector<CFileEntry> files;
    for (const char* name : names) {
      if (random() % 3 == 0) continue;
      // Dates run from -2 to 1 and sizes from 0 to 2, so that ties are frequent among at most ten
      // files and negative dates occur too.
      files.push_back(File(name, static_cast<int64_t>(random() % 4) - 2, random() % 3));
    }
    std::shuffle(files.begin(), files.end(), random);
    if (round % 2 == 0) {  // as the scan leaves it
      NaturalOrder order;
      std::stable_sort(files.begin(), files.end(), [&](const CFileEntry& a, const CFileEntry& b) {
        return order.Compare(a.Name, b.Name) < 0;
      });
    }
    for (const std::string code : {"ND", "DA", "DD", "SA", "SD"}) {
      std::vector<CFileEntry> expected = files;
      const bool by_date = code[0] == 'D';
      // The size is cast so that both branches of the key have one signed type; for ND the key
      // plays no part.
      ExchangePass(
          expected, code, [](const CFileEntry& f) { return f.Name; },
          [&](const CFileEntry& f) { return by_date ? f.Modified : static_cast<int64_t>(f.Size); });
      FolderTree tree = OneFolder(files);
      SortFiles(tree, code);
      std::vector<std::string> want;
      for (const CFileEntry& f : expected) want.push_back(f.Name);
      ASSERT_EQ(Names(tree), want) << code << " round " << round;
    }
  }
}

// The pages read only the order of siblings: the exchange pass over the
// whole list by relative paths must give every folder's children in the
// order the sort gives them. Names equal under the natural order are left
// out, as for the files.
TEST(SortFolders, SiblingsInTheOrderOfTheExchangePass) {
  struct Place { const char* path; const char* name; uint64_t parent; };
  // Ids are given by position, starting at 1, so parent 1 is "/" and parent 2 is "/a/". Siblings
  // share the beginning of their paths, which is why comparing whole paths orders them by name.
  const Place places[] = {{"/", "/", 0},      {"/a/", "a", 1},      {"/a/b/", "b", 2},
                          {"/a b/", "a b", 1}, {"/A1/", "A1", 1},    {"/a10/", "a10", 1},
                          {"/a2/", "a2", 1},  {"/c/", "c", 1},      {"/a/c/", "c", 2},
                          {"/a/b 2/", "b 2", 2},  {"/a/b1/", "b1", 2}};
  std::mt19937 random(9);
  for (int round = 0; round < 200; ++round) {
    std::vector<CFolderNode> folders;
    std::map<uint64_t, std::string> paths;
    uint64_t id = 0;
    for (const Place& place : places) {
      folders.push_back(Folder(place.name, ++id, place.parent, static_cast<int64_t>(random() % 3),
                               random() % 3));
      paths[id] = place.path;
    }
    // The top folder stays first, while any other folder may now stand before its parent: the sort
    // has to find children by ParentId, not by their place in the list.
    std::shuffle(folders.begin() + 1, folders.end(), random);
    for (const std::string code : {"ND", "DD", "SA"}) {
      std::vector<CFolderNode> expected = folders;
      ExchangePass(
          expected, code, [&](const CFolderNode& f) { return paths[f.Id]; },
          [&](const CFolderNode& f) {
            return code[0] == 'D' ? f.Modified : static_cast<int64_t>(f.TotalSize);
          });
      FolderTree tree;
      tree.Folders.assign(folders.begin(), folders.end());
      SortFolders(tree, code);
      // Children are collected in the order of each list. The exchange pass does not keep a folder
      // next to its parent, so the lists as a whole may differ where the siblings agree.
      std::map<uint64_t, std::vector<uint64_t>> want, got;
      for (const CFolderNode& f : expected) want[f.ParentId].push_back(f.Id);
      for (const CFolderNode& f : tree.Folders) got[f.ParentId].push_back(f.Id);
      ASSERT_EQ(got, want) << code << " round " << round;
      EXPECT_EQ(tree.Folders[0].Id, 1u);
    }
  }
}

TEST(SortFiles, NamesEqualUnderTheNaturalOrderKeepTheirOrder) {
  FolderTree scanned = OneFolder({File("a"), File("f01"), File("F1"), File("f1"), File("readme"),
                                  File("README"), File("z")});
  SortFiles(scanned, "ND");
  // Descending order does not turn ties around: f01, F1 and f1 are equal by value and case, and
  // stay as they were.
  EXPECT_EQ(Names(scanned), (NameList{"z", "readme", "README", "f01", "F1", "f1", "a"}));

  FolderTree tree = OneFolder({File("z"), File("readme", 1), File("README", 1), File("Readme", 1),
                               File("f01", 1), File("f1", 1), File("a")});
  SortFiles(tree, "ND");
  EXPECT_EQ(Names(tree), (NameList{"z", "readme", "README", "Readme", "f01", "f1", "a"}));
  // Starts from the result of the sort before. The five files dated 1 come first, ascending by
  // name with equal names in their previous order, then a and z, both dated 0.
  SortFiles(tree, "DD");
  EXPECT_EQ(Names(tree), (NameList{"f01", "f1", "readme", "README", "Readme", "a", "z"}));
}

}  // namespace
}  // namespace tavolin

namespace tavolin {
namespace {

// Large trees are sorted on two threads; every folder must still be sorted.
TEST(SortFiles, LargeTreesSortEveryFolder) {
  // The names are added in rising order, the reverse of what ND asks for, so a folder that was
  // passed over would show at once: its first file would be f0 instead of f9999.
  FolderTree tree;
  for (int f = 0; f < 3; ++f) {
    CFolderNode folder;
    for (int k = 0; k < 10000; ++k) folder.Files.push_back(File("f" + std::to_string(k)));
    tree.Folders.push_back(std::move(folder));
  }
  SortFiles(tree, "ND");
  for (const CFolderNode& folder : tree.Folders) {
    ASSERT_EQ(folder.Files.size(), 10000u);
    for (int k = 0; k < 10000; ++k) ASSERT_EQ(folder.Files[k].Name, "f" + std::to_string(9999 - k));
  }
}

}  // namespace
}  // namespace tavolin
