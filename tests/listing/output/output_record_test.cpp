#include "listing/output/output_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "listing/page/page_test_support.h"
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

  UpdateOutputRecord(project, WrittenOutput{{project.OUTPUT_FOLDER + "index.html"}, {}, {}}, true);

  EXPECT_FALSE(fs::exists(out / "index-7.html"));
  EXPECT_TRUE(fs::exists(out / "index.html"));
  for (const fs::path& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(elsewhere / "0"));
  const std::string record = testing::ReadBytes(OutputRecordPath(project));
  EXPECT_NE(record.find("\nF index.html\n"), std::string::npos) << record;
  EXPECT_EQ(record.find("index-7"), std::string::npos) << record;
}

WrittenOutput FolderPages(const CProject& project, std::initializer_list<uint64_t> ids,
                          bool bucketed) {
  WrittenOutput written;
  written.files = {project.OUTPUT_FOLDER + "index.html", project.OUTPUT_FOLDER + "index.css"};
  written.folderPages.assign(1200, false);
  for (const uint64_t id : ids) written.folderPages[id] = true;
  if (bucketed) {
    for (const char* folder : {"index--", "index--/0", "index--/1"}) {
      written.folders.push_back(project.OUTPUT_FOLDER + folder);
    }
  }
  return written;
}

// The record's lines after its comment line and the page extension.
std::string RecordLines(const CProject& project) {
  const std::string record = testing::ReadBytes(OutputRecordPath(project));
  EXPECT_TRUE(record.starts_with("# ")) << record;
  const std::string lines = record.substr(record.find('\n') + 1);
  EXPECT_TRUE(lines.starts_with("E " + project.OUTPUT_EXT + "\n")) << record;
  return lines.substr(lines.find('\n') + 1);
}

void MakeFiles(const fs::path& out, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    fs::create_directories((out / path).parent_path());
    std::ofstream(out / path) << "page";
  }
}

// The record lists files, then folders, each in byte order of their paths
// (a later run and older ones read it so); a page no longer written is
// removed, and a record that does not change keeps its file.
TEST(OutputRecord, LinesInPathOrderAndThePageOfARemovedFolderRemoved) {
  struct Case {
    bool bucketed;
    std::string lines;  // after the first run
    std::string stalePage;
  };
  const std::vector<Case> cases = {
      {false,
       "F index-10.html\nF index-1000.html\nF index-2.html\nF index-9.html\nF index.css\n"
       "F index.html\n",
       "index-9.html"},
      {true,
       "F index--/0/index-10.html\nF index--/0/index-2.html\nF index--/0/index-9.html\n"
       "F index--/1/index-1000.html\nF index.css\nF index.html\n"
       "D index--\nD index--/0\nD index--/1\n",
       "index--/0/index-9.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bucketed ? "bucketed" : "beside the main page");
    TempFolder out{"tavolin-record"};
    CProject project = testing::DefaultProject();
    project.OUTPUT_FOLDER = out.Slash();
    project.TABLE_MODE = c.bucketed ? 3 : 2;
    const WrittenOutput first = FolderPages(project, {2, 9, 10, 1000}, c.bucketed);
    std::vector<std::string> files;
    for (const std::string& path : WrittenFilePaths(project, first)) {
      files.push_back(path.substr(out.Slash().size()));
    }
    MakeFiles(out.Path(), files);
    UpdateOutputRecord(project, first, true);
    EXPECT_EQ(RecordLines(project), c.lines);

    struct stat before {};
    ASSERT_EQ(::stat(OutputRecordPath(project).c_str(), &before), 0);
    UpdateOutputRecord(project, first, true);
    struct stat after {};
    ASSERT_EQ(::stat(OutputRecordPath(project).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);

    // Folder 9 is gone; a cancelled run removes nothing and forgets nothing.
    const WrittenOutput second = FolderPages(project, {2, 10, 1000}, c.bucketed);
    UpdateOutputRecord(project, second, false);
    EXPECT_TRUE(fs::exists(out.Path() / c.stalePage));
    EXPECT_EQ(RecordLines(project), c.lines);
    UpdateOutputRecord(project, second, true);
    EXPECT_FALSE(fs::exists(out.Path() / c.stalePage));
    std::string lines = c.lines;
    lines.erase(lines.find("F " + c.stalePage + "\n"), c.stalePage.size() + 3);
    EXPECT_EQ(RecordLines(project), lines);
  }
}

// Only names of the exact shapes a run writes are removed: a project saved
// beside its pages, a backup, another extension than the recorded ones, a
// number with a leading zero or in the wrong bucket all stay.
TEST(OutputRecord, PlantedNamesOfOtherShapesStay) {
  struct Case {
    const char* path;
    bool removed;
  };
  const Case cases[] = {
      {"index.php", false},
      {"index.kelo", false},
      {"index.html.bak", false},
      {"index-3.txt", false},
      {"index-03.html", false},
      {"index-0.html", false},
      {"index.css.bak", false},
      {"index--/0/index-1000.html", false},
      {"index--/00/index-2.html", false},
      {"index.search-x3.js", false},
      {"index.search-p.js", false},
      {"index.search-uix.js", false},
      {"index-3.html", true},
      {"index.css", true},
      {"index.json", true},
      {"index-12.htm", true},
      {"index.search.js", true},
      {"index.search-e12.js", true},
      {"index.search-t3.js", true},
      {"index.search-ui.js", true},
      {"index.search-p4711.js", true},
      {"index--/1/index-1000.html", true},
  };
  TempFolder out{"tavolin-record"};
  CProject project = testing::DefaultProject();
  project.OUTPUT_FOLDER = out.Slash();
  std::string record = "# planted\nE .kelo\nE .htm\nE .html/../x\n";
  for (const Case& c : cases) {
    MakeFiles(out.Path(), {c.path});
    record += std::string("F ") + c.path + "\n";
  }
  std::ofstream(OutputRecordPath(project)) << record;
  UpdateOutputRecord(project, WrittenOutput{}, true);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(out.Path() / c.path), !c.removed) << c.path;
}

// A record of many planted lines: the pages of the shapes named are removed
// all the same when a folder is listed instead of each name looked up, and
// bucket folders that do not exist are never opened.
TEST(OutputRecord, LongPlantedRecordRemovesWhatItNamesAndNothingElse) {
  TempFolder out{"tavolin-record"};
  CProject project = testing::DefaultProject();
  project.OUTPUT_FOLDER = out.Slash();
  MakeFiles(out.Path(), {"index-7.html", "index-70000.html", "index-8.txt",
                         "index--/5/index-5001.html", "index--/5/keep.txt"});
  std::string record = "# planted\n";
  for (int id = 2; id < 100000; ++id) {
    record += "F index-" + std::to_string(id) + ".html\n";
    record += "F index--/" + std::to_string(id / 1000) + "/index-" + std::to_string(id) + ".html\n";
  }
  for (int bucket = 0; bucket < 100; ++bucket)
    record += "D index--/" + std::to_string(bucket) + "\n";
  record += "D index--\n";
  std::ofstream(OutputRecordPath(project)) << record;
  UpdateOutputRecord(project, WrittenOutput{}, true);
  EXPECT_FALSE(fs::exists(out.Path() / "index-7.html"));
  EXPECT_FALSE(fs::exists(out.Path() / "index-70000.html"));
  EXPECT_FALSE(fs::exists(out.Path() / "index--/5/index-5001.html"));
  EXPECT_TRUE(fs::exists(out.Path() / "index-8.txt"));
  EXPECT_TRUE(fs::exists(out.Path() / "index--/5/keep.txt"));  // so its folder stays too
  EXPECT_EQ(RecordLines(project), "");
}

}  // namespace
}  // namespace tavolin
