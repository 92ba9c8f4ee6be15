/*
 * Tests the JSON listing at three levels: the time text alone, WriteJsonListing on a hand-made
 * tree, and whole runs through CWork. The direct calls pin down how the cancel flag, the return
 * value and the reporter work together when writing fails or the run is already cancelled. The
 * whole runs write to a temporary folder on disk and search the resulting index.json for exact
 * pieces of text, so a change in key order or spacing breaks them.
 */
#include "listing/json_listing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "fake_file_system.h"
#include "listing/page/page_test_support.h"
#include "listing/file_system.h"
#include "listing/work.h"
#include "listing/tree/tree.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

TEST(JsonListing, TimesInUtc) {
  EXPECT_EQ(IsoUtc(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(IsoUtc(1686825000), "2023-06-15T10:30:00Z");
  EXPECT_EQ(IsoUtc(-1), "1969-12-31T23:59:59Z");
}

// The smallest tree the writer is given here: one folder, the root at index 0, with Id 1 and no
// entries added.
FolderTree RootOnly() {
  FolderTree tree;
  tree.Folders.emplace_back();
  tree.Folders[0].Id = 1;
  return tree;
}

TEST(JsonListing, FileThatCannotBeWrittenIsReported) {
  CProject project = testing::DefaultProject();
  project.OUTPUT_FOLDER = "/nonexistent-tavolin-folder/";
  const FolderTree tree = RootOnly();
  std::atomic<bool> cancel{false};
  testing::RecordingReporter reporter;
  EXPECT_FALSE(WriteJsonListing(project, tree, cancel, reporter));
  // A failed write also sets the shared flag, so other work watching it can stop.
  EXPECT_TRUE(cancel);
  ASSERT_EQ(reporter.calls.size(), 1u);
  EXPECT_NE(reporter.calls[0].second.find("/nonexistent-tavolin-folder/index.json"),
            std::string::npos);
}

TEST(JsonListing, CancelledRunLeavesTheOldFile) {
  const TempFolder out{"tavolin-json"};
  CProject project = testing::DefaultProject();
  project.OUTPUT_FOLDER = out.Slash();
  const auto path = out.Path() / "index.json";
  { std::ofstream(path) << "old"; }
  const FolderTree tree = RootOnly();
  std::atomic<bool> cancel{true};
  testing::RecordingReporter reporter;
  // Being cancelled is not a failure: the result is true, nothing is reported, and the old file
  // must not have been opened for writing, since that would have emptied it.
  EXPECT_TRUE(WriteJsonListing(project, tree, cancel, reporter));
  EXPECT_EQ(testing::ReadBytes(path), "old");
  EXPECT_TRUE(reporter.calls.empty());
}

// A run writes the listing beside the pages; the next run without the switch
// removes it, as it removes the pages it no longer writes.
TEST(JsonListing, WrittenByTheRunAndRemovedOnceOff) {
  const TempFolder out{"tavolin-json"};
  CProject project = testing::DefaultProject();
  project.SOURCE_FOLDER = "/src/";
  project.OUTPUT_FOLDER = out.Slash();
  project.OUTPUT_JSON = "Y";
  FakeFileSystem disk;
  disk.Add("/src/a.txt", 10);
  testing::RecordingReporter reporter;
  // Captures project by reference, so the second call sees OUTPUT_JSON turned off. Each call makes
  // a new CWork, which leaves the output folder as the link between the two runs.
  const auto run = [&] {
    CWork work(project, RunEnvironment{0, "https://tavolin.example.com/"}, disk, reporter);
    return work.Run();
  };
  EXPECT_FALSE(run().PagesFailed);
  const std::string json = testing::ReadBytes(out.Path() / "index.json");
  EXPECT_TRUE(json.starts_with("{\"format\":\"tavolin-listing\""));
  EXPECT_NE(json.find("{\"name\":\"a.txt\",\"size\":10,"), std::string::npos);
  project.OUTPUT_JSON = "N";
  EXPECT_FALSE(run().PagesFailed);
  EXPECT_FALSE(std::filesystem::exists(out.Path() / "index.json"));
  EXPECT_TRUE(std::filesystem::exists(out.Path() / "index.html"));
  EXPECT_TRUE(reporter.calls.empty());
}

// The source folder is nobody's entry, so its time has to come from the
// folder itself; a sub-folder's comes from its parent.
TEST(JsonListing, EveryFolderCarriesItsOwnTimeTheSourceToo) {
  const TempFolder src{"tavolin-json-src"};
  const TempFolder out{"tavolin-json"};
  std::filesystem::create_directory(src.Path() / "Sub");
  { std::ofstream(src.Path() / "Sub" / "b.txt") << "b"; }
  // The second timespec is the modification time. The ASSERT leaves only this lambda, not the
  // test.
  const auto set_time = [](const std::filesystem::path& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  };
  // Times are set after all files exist, because creating an entry updates its parent's
  // modification time.
  set_time(src.Path() / "Sub", 1500000000);
  set_time(src.Path(), 1686825000);
  CProject project = testing::DefaultProject();
  project.SOURCE_FOLDER = src.Slash();
  project.OUTPUT_FOLDER = out.Slash();
  project.OUTPUT_JSON = "Y";
  RealFileSystem disk;
  testing::RecordingReporter reporter;
  CWork work(project, RunEnvironment{0, "https://tavolin.example.com/"}, disk, reporter);
  ASSERT_FALSE(work.Run().PagesFailed);
  const std::string json = testing::ReadBytes(out.Path() / "index.json");
  // One string spans path and time, which ties the time to the source folder's own record.
  EXPECT_NE(json.find("\"path\":\"/\",\"page\":\"index.html#F1F\","
                      "\"modified\":\"2023-06-15T10:30:00Z\",\"modified_seconds\":1686825000,"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"name\":\"Sub\""), std::string::npos);
  // This time was set on Sub alone, so finding it shows that Sub did not take over the source's
  // time.
  EXPECT_NE(json.find("\"modified_seconds\":1500000000,"), std::string::npos) << json;
}

}  // namespace
}  // namespace tavolin
