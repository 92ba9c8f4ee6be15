#include "listing/output_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "listing/page_test_support.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

namespace fs = std::filesystem;

// A record edited by hand (or by someone else) can only ever name the run's
// own pages and bucket folders: nothing else is removed, nothing outside the
// output folder is reached, and a bucket folder that is a link is not entered.
TEST(OutputRecord, RemovesOnlyWhatARunOfThisTitleCanWrite) {
  TempFolder root{"tavolin-record"};
  const fs::path out = root.Path() / "out";
  const fs::path elsewhere = root.Path() / "elsewhere";
  fs::create_directories(out);
  fs::create_directories(elsewhere / "0");
  fs::create_symlink(elsewhere, out / "index--");  // a bucket root that is a link
  CProject project = testing::DefaultProject();
  project.OUTPUT_FOLDER = out.string() + "/";
  std::ofstream(out / "index-7.html") << "stale page";
  std::ofstream(out / "index.html") << "page";
  const std::vector<fs::path> kept = {out / "notes.txt", out / "index-notes.txt",
                                      root.Path() / "victim.txt", elsewhere / "0" / "index-9.html"};
  for (const fs::path& path : kept) std::ofstream(path) << "mine";
  std::ofstream(OutputRecordPath(project))
      << "# record\nF index-7.html\nF index.html\nF notes.txt\nF index-notes.txt\n"
         "F ../victim.txt\nF index--/../../victim.txt\nF " << root.Path().string()
      << "/victim.txt\nF index--/0/index-9.html\nD index--/0\nD ..\n";

  UpdateOutputRecord(project, WrittenOutput{{project.OUTPUT_FOLDER + "index.html"}, {}}, true);

  EXPECT_FALSE(fs::exists(out / "index-7.html"));
  EXPECT_TRUE(fs::exists(out / "index.html"));
  for (const fs::path& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(elsewhere / "0"));
  const std::string record = testing::ReadBytes(OutputRecordPath(project));
  EXPECT_NE(record.find("\nF index.html\n"), std::string::npos) << record;
  EXPECT_EQ(record.find("index-7"), std::string::npos) << record;
}

}  // namespace
}  // namespace tavolin
