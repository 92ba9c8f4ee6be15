// The index of the search over the whole listing: its files, names as data,
// the same bytes on every run, nothing rewritten when nothing changed.
#include "listing/search_index.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "listing/page_test_support.h"
#include "listing/search_script.h"
#include "listing/tree.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

using testing::DefaultProject;
using testing::ReadPage;
using testing::RecordingReporter;

TEST(SearchIndex, NamesAreDataInAScriptString) {
  struct Case {
    std::string_view name;
    std::string_view literal;
  };
  const Case cases[] = {
      {"plain.txt", "\"plain.txt\""},
      {"</script>", "\"\\u003c/script\\u003e\""},
      {"quote\"back\\", "\"quote\\\"back\\\\\""},
      {"line\nfeed\r", "\"line\\u000afeed\\u000d\""},
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "\"a\\u2028b\\u2029\""},
      {"a&b", "\"a\\u0026b\""},
      {"Caf\xC3\xA9", "\"Caf\xC3\xA9\""},
      {"bad\xFF", "\"bad\\udcff\""},
      // One ill-formed sequence of two bytes: its first byte and the next.
      {"x\xE2\x82(", "\"x\\udce2\\udd82(\""},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendScriptString(out, c.name);
    EXPECT_EQ(out, c.literal) << c.name;
  }
}

TEST(SearchIndex, FoldsAsThePageScriptsDo) {
  // Case and accents go, but the sharp s stays one letter, and a broken byte becomes U+FFFD,
  // losing its value. The literals are split after some hex escapes because a following hex digit,
  // such as the C of CODE, would be read as part of the escape.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Caf\xC3\xA9.TXT", "cafe.txt"},
      {"\xC3\x9CN\xC3\x8F" "CODE", "unicode"},
      {"\xC3\x84rger 2024", "arger 2024"},
      {"bad\xFF", "bad\xEF\xBF\xBD"},
      {"Stra\xC3\x9F" "e", "stra\xC3\x9F" "e"},
  };
  for (const auto& [name, folded] : cases) EXPECT_EQ(FoldForSearch(name), folded) << name;
}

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
    photos.Files.push_back(CFileEntry{"IMG_" + std::to_string(i) + ".jpg", 1686825000, i});
    photos.TotalSize += i;
  }
  // The tree comes from no scan, so the sums are filled in by hand and must agree with the files.
  // Image i has i bytes: 700 images make 699 * 700 / 2 = 244650 bytes, and the top folder adds the
  // 1536 bytes of a.txt.
  photos.TotalFiles = photos.OwnFiles = count;
  photos.OwnSize = photos.TotalSize;
  root.OwnSize = 1536;
  root.OwnFiles = 1;
  root.TotalSize = photos.TotalSize + 1536;
  root.TotalFiles = count + 1;
  tree.Folders.push_back(std::move(root));
  tree.Folders.push_back(std::move(photos));
  return tree;
}

struct Written {
  SearchIndexResult result;
  std::vector<std::string> names;
};

// Writes the index of the tree into the folder and expects the reporter to stay silent. The names
// are the paths without their folder, so that tests can compare them although the temporary folder
// differs.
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
  EXPECT_TRUE(reporter.calls.empty());
  return out;
}

TEST(SearchIndex, PartsShardsAndTheHeadLast) {
  TempFolder folder("tavolin-search");
  const FolderTree tree = TreeOf(2 * kSearchPartEntries);  // and a.txt and Photos/
  const Written written = Write(folder, tree);
  ASSERT_TRUE(written.result.ok);
  // The images fill two parts' worth of entries; a.txt and Photos/ are the two more that call for
  // a third part. The top folder itself is not counted.
  EXPECT_EQ(written.result.entries, 2 * kSearchPartEntries + 2);
  const std::vector<std::string> names = {"index.search-e0.js", "index.search-e1.js",
                                          "index.search-e2.js", "index.search-t0.js",
                                          "index.search.js"};
  EXPECT_EQ(written.names, names);
  const std::string head = ReadPage(folder.Path() / "index.search.js");
  EXPECT_TRUE(head.starts_with("tavolinSearch.head({\"version\":1,\"parts\":3,\"shards\":1,"));
  const std::string first = ReadPage(folder.Path() / "index.search-e0.js");
  EXPECT_TRUE(first.starts_with("tavolinSearch.part(0,\n[[\"1\",\"/\",\"./\"],\n[\"2\",\"/Photos/\","
                                "\"./Photos/\"]],\n[\"Photos\",\"0 "))
      << first.substr(0, 200);
  // Every piece of "img" names the three parts that hold it.
  EXPECT_NE(ReadPage(folder.Path() / "index.search-t0.js").find("\"img\":\"0,1,1\""),
            std::string::npos);
}

TEST(SearchIndex, SameBytesOnEveryRunAndNothingRewritten) {
  TempFolder folder("tavolin-search");
  const FolderTree tree = TreeOf(700);
  const Written first = Write(folder, tree);
  std::vector<std::string> bytes;
  // The times are taken before the second run, since equal bytes alone would not tell a file left
  // alone from one written again with the same contents.
  std::vector<std::filesystem::file_time_type> times;
  for (const std::string& path : first.result.files) {
    bytes.push_back(testing::ReadBytes(path));
    times.push_back(std::filesystem::last_write_time(path));
  }
  const Written second = Write(folder, tree);
  EXPECT_EQ(second.result.files, first.result.files);
  EXPECT_EQ(second.result.unchanged, first.result.files.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(testing::ReadBytes(second.result.files[i]), bytes[i]);
    EXPECT_EQ(std::filesystem::last_write_time(second.result.files[i]), times[i]);
  }
}

TEST(SearchIndex, OffAddsNothing) {
  CProject project = DefaultProject();
  // The switch is exact: a lower-case "y" counts as off, just as "N" and the empty setting do.
  for (const std::string off : {"", "N", "y"}) {
    project.TABLE_SEARCH = off;
    EXPECT_FALSE(SearchOn(project));
    EXPECT_EQ(SearchStyleSheet(project), "");
  }
  project.TABLE_SEARCH = "Y";
  const std::string css = SearchStyleSheet(project);
  // The cast matters where char is signed: the byte 0xC3 would be -61 there, which is less than
  // 0x80, and the check would pass.
  for (const char c : css) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

// The page script names the index by an address a browser reads back as the
// file's name, and no title can end the script element.
TEST(SearchIndex, TheScriptNamesTheIndexSafely) {
  CProject project = DefaultProject();
  project.TABLE_SEARCH = "Y";
  project.OUTPUT_TITLE = "my #1 </script> list";
  // An unescaped "#" would start the address's fragment and cut the file name short, so it becomes
  // %23; the slash is left as it is.
  EXPECT_EQ(SearchIndexAddressStart(project), "my%20%231%20%3C/script%3E%20list.search");
  const std::string script = SearchScript(project, 0);
  // The search finds the first closing tag, so one coming from the title would be found too early.
  // The tag has 9 characters, and size() - 10 leaves room for a single character after it.
  EXPECT_EQ(script.find("</script>"), script.size() - 10);
  EXPECT_NE(SearchScript(project, 1).find("In allen Ordnern suchen"), std::string::npos);
}

}  // namespace
}  // namespace tavolin
