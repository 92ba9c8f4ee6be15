// The index of the search over the whole listing: its files, names as data,
// the same bytes on every run, nothing rewritten when nothing changed.
#include "listing/search/search_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "listing/page/page_test_support.h"
#include "listing/search/search_script.h"
#include "listing/tree/tree.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

using testing::DefaultProject;
using testing::ReadPage;
using testing::RecordingReporter;

// /Photos/ with `count` files, and a.txt in the top folder.
FolderTree TreeOf(size_t count) {
  FolderTree tree;
  CFolderNode root;
  root.Id = 1;
  root.Name = "/";
  root.Files.push_back(CFileEntry{"a.txt", 1686825000, 1536});
  CFolderNode photos;
  photos.Id = 2;
  photos.ParentId = 1;
  photos.Name = "Photos";
  for (size_t i = 0; i < count; ++i) {
    // The size is the file's number, so sizes differ from row to row and can be told apart in the
    // written parts.
    photos.Files.push_back(CFileEntry{"IMG_" + std::to_string(i) + ".jpg", 1686825000, i});
    photos.TotalSize += i;
  }
  photos.TotalFiles = photos.OwnFiles = count;
  photos.OwnSize = photos.TotalSize;
  root.OwnSize = 1536;
  root.OwnFiles = 1;
  // The totals are filled in by hand and have to match the files: the top folder's cover Photos as
  // well, while its own counts cover a.txt alone.
  root.TotalSize = photos.TotalSize + 1536;
  root.TotalFiles = count + 1;
  tree.Folders.push_back(std::move(root));
  tree.Folders.push_back(std::move(photos));
  return tree;
}

// The names are those of result.files without their folder, in the same order, so that they can be
// compared whatever the temporary folder is called.
struct Written {
  SearchIndexResult result;
  std::vector<std::string> names;
};

Written Write(const TempFolder& folder, const FolderTree& tree) {
  CProject project = DefaultProject();
  project.OUTPUT_FOLDER = folder.Slash();
  project.TABLE_SEARCH = "Y";
  std::atomic<bool> cancel{false};
  RecordingReporter reporter;
  Written out{WriteSearchIndex(project, tree, cancel, reporter), {}};
  for (const std::string& path : out.result.files) {
    out.names.push_back(std::filesystem::path(path).filename().string());
  }
  // A run that goes well reports nothing, so any call to the reporter fails the test that wrote
  // the index.
  EXPECT_TRUE(reporter.calls.empty());
  return out;
}

TEST(SearchIndex, PartsShardsAndTheHeadLast) {
  TempFolder folder("tavolin-search");
  // With 128 entries to a part this makes 256 files and two more entries, 258 in all: parts of
  // 128, 128 and 2, so the third part is nearly empty.
  const FolderTree tree = TreeOf(2 * kSearchPartEntries);  // and a.txt and Photos/
  const Written written = Write(folder, tree);
  ASSERT_TRUE(written.result.ok);
  EXPECT_EQ(written.result.entries, 2 * kSearchPartEntries + 2);
  const std::vector<std::string> names = {"index.search-e0.js", "index.search-e1.js",
                                          "index.search-e2.js", "index.search-t0.js",
                                          "index.search.js",    "index.search-ui.js"};
  EXPECT_EQ(written.names, names);
  const std::string head = ReadPage(folder.Path() / "index.search.js");
  EXPECT_TRUE(
      head.starts_with("tavolinSearch.head({\"version\":2,\"entries\":258,\"partEntries\":128,"
                       "\"parts\":3,\"shards\":1,"))
      << head;
  // a.txt, then the row of Photos, then its files; names after the part of
  // the one before that they share.
  const std::string first = ReadPage(folder.Path() / "index.search-e0.js");
  // Sizes are in base 36: the 1536 bytes of a.txt are 1 * 1296 + 6 * 36 + 24, written 16o.
  EXPECT_TRUE(
      first.starts_with("tavolinSearch.part(0,\n[[\"1\",\"/\",\"./\"],\n[\"2\",\"/Photos/\","
                        "\"./Photos/\"]],\n[\"0 16o "))
      << first.substr(0, 200);
  const size_t a = first.find(" 0|a.txt\"");
  const size_t photos = first.find(" 0 2|Photos\"");
  // The number before the bar is the length of the shared start: IMG_1.jpg has "IMG_" in common
  // with IMG_0.jpg, so its row holds 4 and "1.jpg".
  const size_t img = first.find(" 0|IMG_0.jpg\",\"1 1 0 4|1.jpg\",\"1 2 0 4|2.jpg\"");
  EXPECT_LT(a, photos);
  EXPECT_LT(photos, img);
  // With the two comparisons above, this proves that all three were found: a missing one would be
  // npos, which is less than nothing.
  EXPECT_NE(img, std::string::npos) << first.substr(0, 300);
}

// The entry numbers of a list, decoded as the page script does.
std::vector<uint32_t> Decode(std::string_view list, size_t total) {
  constexpr std::string_view digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::vector<uint32_t> ids;
  size_t at = 0;
  // Reads one number, five bits to a digit, lowest first; a digit of 32 or more says that another
  // follows. "oB" is 40 and 1, so 8 + 1 * 32 = 40. A list cut short makes at() throw instead of
  // being read past its end.
  const auto next = [&] {
    uint32_t value = 0;
    for (uint32_t shift = 0;; shift += 5) {
      const auto digit = static_cast<uint32_t>(digits.find(list.at(at++)));
      value |= (digit & 31) << shift;
      if (digit < 32) return value;
    }
  };
  // Blocks of 65536 entries are stored as the gap to the one before, less one. Starting from -1, a
  // first gap of 0 gives block 0, and no block can come twice.
  int64_t block = -1;
  while (at < list.size()) {
    block += next() + 1;
    const uint32_t first = static_cast<uint32_t>(block) * 65536;
    if (next() == 0) {
      // Entries are gaps less one too, so the count starts just before the block. In block 0 this
      // wraps round to the largest uint32_t and the first addition wraps it back: gaps 0 and 2
      // give entries 0 and 3.
      uint32_t id = first - 1;
      for (uint32_t k = next(); k > 0; --k) ids.push_back(id += next() + 1);
    } else {
      // A bitmap holds six entries to a character, rounded up, and stops at the last entry there
      // is: a full block takes 10923 characters, while the second block of 70002 entries has 4466
      // and takes 745.
      const size_t chars = (std::min<size_t>(65536, total - first) + 5) / 6;
      for (size_t c = 0; c < chars; ++c) {
        const auto six = static_cast<uint32_t>(digits.find(list.at(at + c)));
        for (uint32_t b = 0; b < 6; ++b) {
          if (six & (1u << b)) ids.push_back(first + static_cast<uint32_t>(c * 6 + b));
        }
      }
      at += chars;
    }
  }
  return ids;
}

// The list of a piece, from its shard or its own file.
std::string ListOf(const std::filesystem::path& folder, uint32_t piece) {
  // Shards key their lists by the piece number in base 36, so 12642 becomes "9r6"; the test for
  // empty text makes 0 come out as "0" and not as nothing.
  const std::string key = "\"" + [piece] {
    std::string text;
    for (uint32_t v = piece; v != 0 || text.empty(); v /= 36) {
      text.insert(text.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36]);
    }
    return text;
  }() + "\":";
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    const std::string name = file.path().filename().string();
    // A file of its own has the piece number in its name in decimal, unlike the base 36 key in the
    // shards.
    if (name == "index.search-p" + std::to_string(piece) + ".js") {
      const std::string text = ReadPage(file.path());
      // The list lies between the first quote after a comma and the last quote of the file.
      const size_t start = text.find(",\"") + 2;
      return text.substr(start, text.rfind('"') - start);
    }
    if (!name.starts_with("index.search-t")) continue;
    const std::string text = ReadPage(file.path());
    const size_t at = text.find(key);
    // A key that is not followed by a quoted list does not end the search; the loop goes on to the
    // other files, in whatever order the folder gives them.
    if (at == std::string::npos || text[at + key.size()] != '"') continue;
    const size_t start = at + key.size() + 1;
    return text.substr(start, text.find('"', start) - start);
  }
  return "";
}

// Lists over more than one block, as differences and as bitmaps, in shards
// and in files of their own, hold exactly the entries whose names hold the
// piece. Entries are numbered in natural order: a.txt, Photos/, IMG_0 ...
TEST(SearchIndex, EveryListHoldsExactlyItsEntries) {
  TempFolder folder("tavolin-search");
  // More than 65536, so that entries 65536 to 70001 fall into a second block.
  const size_t count = 70000;
  const Written written = Write(folder, TreeOf(count));
  ASSERT_TRUE(written.result.ok);
  const size_t total = count + 2;
  // The 39 codes of a character: letters 0 to 25, digits 26 to 35, 36 for anything else, then the
  // marks ^ and $.
  const auto code = [](char c) -> uint32_t {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= '0' && c <= '9') return 26 + (c - '0');
    return c == '^' ? 37u : c == '$' ? 38u : 36u;
  };
  // A piece is a three-digit number in base 39: "img" is 8, 12 and 6, so (8 * 39 + 12) * 39 + 6 =
  // 12642.
  const auto piece = [&](std::string_view p) {
    return (code(p[0]) * 39 + code(p[1])) * 39 + code(p[2]);
  };
  // The folded name of entry `id`.
  const auto name = [](uint32_t id) -> std::string {
    if (id == 0) return "a.txt";
    if (id == 1) return "photos";
    return "img_" + std::to_string(id - 2) + ".jpg";
  };
  struct Case {
    std::string_view piece;
    std::function<bool(const std::string&)> holds;
  };
  // A ^ in front ties a piece to the start of the name and a $ at the end to its end; ^ behind
  // fills up pieces shorter than three, so "7^^" is a 7 anywhere.
  const Case cases[] = {
      {"img", [](const std::string& n) { return n.find("img") != std::string::npos; }},
      {"^i^", [](const std::string& n) { return n.starts_with('i'); }},
      {"7^^", [](const std::string& n) { return n.find('7') != std::string::npos; }},
      {"^im", [](const std::string& n) { return n.starts_with("im"); }},
      {"999", [](const std::string& n) { return n.find("999") != std::string::npos; }},
      {"tos", [](const std::string& n) { return n.find("tos") != std::string::npos; }},
      {"os$", [](const std::string& n) { return n.ends_with("os"); }},
      {"_12", [](const std::string& n) { return n.find("_12") != std::string::npos; }},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> want;
    for (uint32_t id = 0; id < total; ++id) {
      if (c.holds(name(id))) want.push_back(id);
    }
    EXPECT_EQ(Decode(ListOf(folder.Path(), piece(c.piece)), total), want) << c.piece;
  }
  // "99." is "99" and any other character.
  std::vector<uint32_t> other;
  // In these names a 99 is followed by a digit or by the dot, so looking for "99." finds just the
  // names with another character there.
  for (uint32_t id = 0; id < total; ++id) {
    if (name(id).find("99.") != std::string::npos) other.push_back(id);
  }
  EXPECT_EQ(Decode(ListOf(folder.Path(), piece("99.")), total), other);
}

TEST(SearchIndex, SameBytesOnEveryRunAndNothingRewritten) {
  TempFolder folder("tavolin-search");
  const FolderTree tree = TreeOf(700);
  const Written first = Write(folder, tree);
  std::vector<std::string> bytes;
  std::vector<std::filesystem::file_time_type> times;
  for (const std::string& path : first.result.files) {
    bytes.push_back(testing::ReadBytes(path));
    times.push_back(std::filesystem::last_write_time(path));
  }
  const Written second = Write(folder, tree);
  EXPECT_EQ(second.result.files, first.result.files);
  // Equal bytes alone would also come from writing the files again; this count and the times below
  // show that they were left alone.
  EXPECT_EQ(second.result.unchanged, first.result.files.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(testing::ReadBytes(second.result.files[i]), bytes[i]);
    EXPECT_EQ(std::filesystem::last_write_time(second.result.files[i]), times[i]);
  }
}

// Over a changed tree or with other codes the index is made anew, the same
// as in an empty folder; over the same tree it is left as it is.
TEST(SearchIndex, MadeAnewWhenWhatItShowsChanged) {
  struct Case {
    std::string_view what;
    std::function<void(FolderTree&, CProject&)> change;
  };
  const Case cases[] = {
      {"nothing", [](FolderTree&, CProject&) {}},
      {"a name", [](FolderTree& t, CProject&) { t.Folders[1].Files[5].Name = "renamed.jpg"; }},
      {"a size", [](FolderTree& t, CProject&) { t.Folders[1].Files[5].Size = 99; }},
      {"a time", [](FolderTree& t, CProject&) { t.Folders[0].Files[0].Modified += 60; }},
      {"a file less", [](FolderTree& t, CProject&) { t.Folders[1].Files.pop_back(); }},
      {"link letter case", [](FolderTree&, CProject& p) { p.LINK_LINKS = "U"; }},
      {"date format", [](FolderTree&, CProject& p) { p.MISC_DATEFORMAT = "8"; }},
  };
  for (const Case& c : cases) {
    TempFolder folder("tavolin-search");
    TempFolder fresh("tavolin-search");
    FolderTree tree = TreeOf(300);
    CProject project = DefaultProject();
    project.TABLE_SEARCH = "Y";
    // The tree and the project are captured by reference, so the calls after the change see it,
    // and only the output folder differs between them.
    const auto write = [&](const TempFolder& out) {
      project.OUTPUT_FOLDER = out.Slash();
      std::atomic<bool> cancel{false};
      RecordingReporter reporter;
      return WriteSearchIndex(project, tree, cancel, reporter);
    };
    const SearchIndexResult first = write(folder);
    c.change(tree, project);
    // This run meets the index of the state before the change, while the next one starts in an
    // empty folder; the two must end with the same bytes.
    const SearchIndexResult again = write(folder);
    const SearchIndexResult made = write(fresh);
    // The loop below indexes both lists by the length of one, so a difference in length has to end
    // the test here.
    ASSERT_EQ(again.files.size(), made.files.size()) << c.what;
    for (size_t i = 0; i < made.files.size(); ++i) {
      EXPECT_EQ(testing::ReadBytes(again.files[i]), testing::ReadBytes(made.files[i]))
          << c.what << " " << made.files[i];
    }
    // Checked both ways: with no change every file is left alone, and with any of the others at
    // least one is not.
    EXPECT_EQ(again.unchanged == again.files.size(), c.what == "nothing") << c.what;
    EXPECT_EQ(again.entries, made.entries) << c.what;
    EXPECT_TRUE(first.ok && again.ok && made.ok) << c.what;
  }
}

TEST(SearchIndex, OffAddsNothing) {
  CProject project = DefaultProject();
  // The switch is exactly a capital Y; a small y counts as off.
  for (const std::string off : {"", "N", "y"}) {
    project.TABLE_SEARCH = off;
    EXPECT_FALSE(SearchOn(project));
    EXPECT_EQ(SearchStyleSheet(project), "");
  }
  project.TABLE_SEARCH = "Y";
  const std::string css = SearchStyleSheet(project);
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass the
  // comparison.
  for (const char c : css) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

// The page script names the index by an address a browser reads back as the
// file's name, and no title can end the script element.
TEST(SearchIndex, TheScriptNamesTheIndexSafely) {
  CProject project = DefaultProject();
  project.TABLE_SEARCH = "Y";
  // A bare # would start the fragment of an address and cut the file name short, and the closing
  // tag would end the element; both are percent-encoded, while the slash stays as it is.
  project.OUTPUT_TITLE = "my #1 </script> list";
  EXPECT_EQ(SearchIndexAddressStart(project), "my%20%231%20%3C/script%3E%20list.search");
  EXPECT_EQ(SearchScriptElement(project),
            "<script src=\"my%20%231%20%3C/script%3E%20list.search-ui.js\" defer></script>\n");
  const std::string script = SearchScriptFile(project, 0);
  EXPECT_EQ(script.find("</script>"), std::string::npos);
  EXPECT_NE(script.find("\"my%20%231%20%3C/script%3E%20list.search\");"), std::string::npos);
  EXPECT_NE(SearchScriptFile(project, 1).find("In allen Ordnern suchen"), std::string::npos);
}

}  // namespace
}  // namespace tavolin
