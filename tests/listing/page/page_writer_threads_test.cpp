// The page writer on several threads writes the same bytes as on one, and
// reports errors and stops on the calling thread.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "listing/page/page_test_support.h"
#include "listing/page/page_writer.h"
#include "listing/tree/tree.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

using testing::DefaultProject;
using testing::ReadBytes;

constexpr int64_t kSomeTime = 1686825000;

// Ids are list positions + 1; parents come before their children.
class TreeBuilder {
 public:
  TreeBuilder() { Add(0, "/"); }
  uint64_t Add(uint64_t parent, std::string name) {
    CFolderNode folder;
    folder.Id = tree.Folders.size() + 1;
    folder.ParentId = parent;
    folder.Name = std::move(name);
    folder.Modified = kSomeTime;
    tree.Folders.push_back(std::move(folder));
    return tree.Folders.size();
  }
  void AddFiles(uint64_t id, size_t count) {
    CFolderNode& folder = tree.Folders[id - 1];
    for (size_t i = 0; i < count; ++i) {
      const uint64_t size = 1000 + i * 37;
      folder.Files.push_back(CFileEntry{"file " + std::to_string(i) + ".dat",
                                        kSomeTime + static_cast<int64_t>(i % 3) * 86400, size});
      folder.OwnSize += size;
      folder.OwnFiles += 1;
    }
  }
  FolderTree Done() {
    for (CFolderNode& folder : tree.Folders) {
      folder.TotalSize = folder.OwnSize;
      folder.TotalFiles = folder.OwnFiles;
    }
    for (size_t i = tree.Folders.size(); i-- > 1;) {
      CFolderNode& parent = tree.Folders[tree.Folders[i].ParentId - 1];
      parent.TotalSize += tree.Folders[i].TotalSize;
      parent.TotalFiles += tree.Folders[i].TotalFiles;
    }
    return std::move(tree);
  }

 private:
  FolderTree tree;
};

// Several thousand rows, so that one page is cut into several pieces and the
// modern look's row groups run across them; a chain, folders without files,
// and folders whose files are all further down; one folder with more rows
// than a piece may hold, which is written straight into the page between
// pieces made by the helpers.
FolderTree BigTree() {
  TreeBuilder tree;
  tree.AddFiles(1, 3);
  for (int top = 0; top < 40; ++top) {
    const uint64_t topId = tree.Add(1, "Top " + std::to_string(top));
    if (top == 20) tree.AddFiles(topId, 10000);
    for (int sub = 0; sub < 3; ++sub) {
      tree.AddFiles(tree.Add(topId, "Sub & " + std::to_string(sub)), 30 + top % 7);
    }
    if (top % 9 == 0) tree.Add(topId, "empty");
  }
  uint64_t chain = tree.Add(1, "chain");
  for (int level = 0; level < 40; ++level) chain = tree.Add(chain, "level " + std::to_string(level));
  tree.AddFiles(chain, 2);
  return tree.Done();
}

struct Written {
  std::map<std::string, std::string> files;  // name below the output folder: bytes
  std::set<std::string> record;
  size_t unchanged = 0;
  bool failed = false;
  std::vector<std::pair<std::string, std::string>> errors;
};

std::map<std::string, std::string> FilesBelow(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[std::filesystem::relative(entry.path(), folder).string()] = ReadBytes(entry.path());
    }
  }
  return files;
}

Written WritePages(const CProject& project, const FolderTree& tree, unsigned threads,
                   std::atomic<bool>& cancel) {
  testing::RecordingReporter reporter;
  const RunEnvironment environment{0, "https://www.example.com/"};
  PageWriter writer(project, environment, tree, cancel, reporter, threads);
  const bool one = project.TABLE_MODE == 0 || project.TABLE_MODE == 1;
  EXPECT_TRUE(one ? writer.WriteSinglePage() : writer.WriteFolderPages());
  Written written;
  written.files = FilesBelow(project.OUTPUT_FOLDER);
  const WrittenOutput output = writer.Written();
  const std::vector<std::string> files = WrittenFilePaths(project, output);
  written.record.insert(files.begin(), files.end());
  written.record.insert(output.folders.begin(), output.folders.end());
  written.unchanged = writer.PagesUnchanged();
  written.failed = writer.Failed();
  written.errors = reporter.calls;
  return written;
}

CProject ProjectFor(int mode, bool modern, const TempFolder& out) {
  CProject project = DefaultProject();
  project.TABLE_MODE = mode;
  project.MISC_CREATEDATE = "N";  // no clock in the bytes
  project.OUTPUT_FOLDER = out.Slash();
  if (modern) {
    project.CSS_MODERN = "Y";
    project.TABLE_FILTER = "Y";
    project.CSS_EXTERN = "Y";
  }
  return project;
}

TEST(PageWriterThreads, SameBytesAndRecordWithAnyNumberOfThreads) {
  const FolderTree tree = BigTree();
  for (const int mode : {0, 1, 2, 3}) {
    for (const bool modern : {false, true}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + (modern ? " modern" : ""));
      TempFolder single{"tavolin-threads"};
      std::atomic<bool> cancel{false};
      const Written expected = WritePages(ProjectFor(mode, modern, single), tree, 1, cancel);
      ASSERT_FALSE(expected.failed);
      for (const unsigned threads : {2u, 3u}) {
        TempFolder out{"tavolin-threads"};
        const CProject project = ProjectFor(mode, modern, out);
        const Written written = WritePages(project, tree, threads, cancel);
        EXPECT_FALSE(written.failed);
        EXPECT_TRUE(written.errors.empty());
        EXPECT_EQ(written.record.size(), expected.record.size());
        EXPECT_EQ(written.record.size(), written.files.size() + (mode == 3 ? 2 : 0));
        ASSERT_EQ(written.files.size(), expected.files.size());
        for (const auto& [name, bytes] : expected.files) {
          EXPECT_TRUE(written.files.contains(name) && written.files.at(name) == bytes) << name;
        }
        // A second run finds every page as it is and leaves it alone.
        const Written again = WritePages(project, tree, threads, cancel);
        const size_t styleSheets = modern ? 1 : 0;  // not a page
        EXPECT_EQ(again.unchanged, again.files.size() - styleSheets);
        EXPECT_EQ(again.files, expected.files);
      }
    }
  }
}

class ThreadRecordingReporter : public testing::RecordingReporter {
 public:
  void ShowError(std::string_view caption, std::string_view text) override {
    threads.push_back(std::this_thread::get_id());
    RecordingReporter::ShowError(caption, text);
  }
  std::vector<std::thread::id> threads;
};

// A folder page that cannot be made stops the helpers; the error reaches the
// reporter on the caller's thread, once.
TEST(PageWriterThreads, PageErrorReportedOnTheCallingThread) {
  const FolderTree tree = BigTree();
  TempFolder out{"tavolin-threads"};
  const CProject project = ProjectFor(2, false, out);
  std::filesystem::create_directory(out.Path() / "index-60.html");
  std::atomic<bool> cancel{false};
  ThreadRecordingReporter reporter;
  const RunEnvironment environment;
  PageWriter writer(project, environment, tree, cancel, reporter, 2);
  EXPECT_TRUE(writer.WriteFolderPages());
  EXPECT_TRUE(writer.Failed());
  EXPECT_TRUE(cancel);
  ASSERT_EQ(reporter.calls.size(), 1u);
  EXPECT_NE(reporter.calls[0].second.find("index-60.html"), std::string::npos);
  EXPECT_EQ(reporter.threads[0], std::this_thread::get_id());
}

// Cancelled while the helpers write: the pages already in place are
// complete, no temporary file is left, and nothing counts as failed.
TEST(PageWriterThreads, CancelWhileWritingLeavesOnlyCompletePages) {
  const FolderTree tree = BigTree();
  TempFolder single{"tavolin-threads"};
  std::atomic<bool> noCancel{false};
  const Written complete = WritePages(ProjectFor(2, false, single), tree, 1, noCancel);

  TempFolder out{"tavolin-threads"};
  std::atomic<bool> cancel{false};
  std::jthread canceller([&out, &cancel](std::stop_token stop) {
    while (!stop.stop_requested() && !std::filesystem::exists(out.Path() / "index-2.html")) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    cancel = true;
  });
  const Written written = WritePages(ProjectFor(2, false, out), tree, 2, cancel);
  canceller.request_stop();
  canceller.join();
  EXPECT_TRUE(cancel);
  EXPECT_FALSE(written.failed);
  EXPECT_TRUE(written.errors.empty());
  EXPECT_EQ(written.record.size(), written.files.size());
  for (const auto& [name, bytes] : written.files) {
    EXPECT_TRUE(complete.files.contains(name) && complete.files.at(name) == bytes) << name;
  }
}

}  // namespace
}  // namespace tavolin
