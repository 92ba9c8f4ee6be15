#include "listing/work.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fake_file_system.h"
#include "page_test_support.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

using testing::DefaultProject;
using testing::RecordingReporter;

class WorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = DefaultProject();
    project_.SOURCE_FOLDER = "/src/";
    project_.OUTPUT_FOLDER = out_.Slash();
    disk_.Add("/src/a.txt", 10);
    disk_.Add("/src/Sub/b.txt", 20);
  }

  RunOutcome Run() {
    CWork work(project_, RunEnvironment{0, "https://tavolin.example.com/"}, disk_, reporter_);
    const RunOutcome outcome = work.Run();
    counters_ = {work.Counters.FoldersListed.load(), work.Counters.FilesListed.load()};
    return outcome;
  }

  TempFolder out_{"tavolin-page"};
  CProject project_;
  FakeFileSystem disk_;
  RecordingReporter reporter_;
  std::pair<uint64_t, uint64_t> counters_;
};

TEST_F(WorkTest, EveryKnownLayoutWritesItsPages) {
  const std::filesystem::path mode2Page = out_.Path() / "index-2.html";
  const std::filesystem::path mode3Page = out_.Path() / "index--" / "0" / "index-2.html";
  for (const int mode : {0, 1, 2, 3}) {
    project_.TABLE_MODE = mode;
    std::filesystem::remove_all(out_.Path() / "index.html");
    const RunOutcome outcome = Run();
    EXPECT_FALSE(outcome.PagesFailed || outcome.SourceUnreadable || outcome.Cancelled);
    EXPECT_FALSE(outcome.NothingWritten);
    EXPECT_TRUE(std::filesystem::exists(out_.Path() / "index.html")) << mode;
    EXPECT_EQ(std::filesystem::exists(mode2Page), mode == 2) << mode;
    EXPECT_EQ(counters_, std::make_pair(uint64_t{1}, uint64_t{2}));
  }
  EXPECT_TRUE(std::filesystem::exists(mode3Page));
  EXPECT_TRUE(reporter_.calls.empty());
}

TEST_F(WorkTest, UnknownLayoutScansButWritesNothing) {
  project_.TABLE_MODE = 7;
  const RunOutcome outcome = Run();
  EXPECT_FALSE(outcome.PagesFailed);
  EXPECT_TRUE(outcome.LayoutUnknown);
  EXPECT_TRUE(outcome.NothingWritten);
  EXPECT_EQ(counters_.second, 2u);
  EXPECT_TRUE(std::filesystem::is_empty(out_.Path()));
}

TEST_F(WorkTest, MissingSourceGivesAnEmptyListingAndSaysSo) {
  project_.SOURCE_FOLDER = "/elsewhere/";
  const RunOutcome outcome = Run();
  EXPECT_TRUE(outcome.SourceUnreadable);
  EXPECT_FALSE(outcome.PagesFailed);
  EXPECT_TRUE(std::filesystem::exists(out_.Path() / "index.html"));
}

TEST_F(WorkTest, UnreadableSubfolderIsNamedAndTheRunSucceeds) {
  struct FolderReporter : RecordingReporter {
    void FolderUnreadable(std::string_view path) override { folders.emplace_back(path); }
    std::vector<std::string> folders;
  } reporter;
  disk_.Add("/src/Sub/Closed/c.txt", 5);
  disk_.MakeUnreadable("/src/Sub/Closed/");
  CWork work(project_, RunEnvironment{0, "https://tavolin.example.com/"}, disk_, reporter);
  const RunOutcome outcome = work.Run();
  EXPECT_FALSE(outcome.PagesFailed || outcome.SourceUnreadable || outcome.Cancelled);
  EXPECT_EQ(reporter.folders, std::vector<std::string>{"/src/Sub/Closed/"});
  EXPECT_TRUE(reporter.calls.empty());
}

TEST_F(WorkTest, PageThatCannotBeOpenedIsAFailureNotACancel) {
  project_.OUTPUT_FOLDER = out_.Slash() + "missing/";
  const RunOutcome outcome = Run();
  EXPECT_TRUE(outcome.PagesFailed);
  EXPECT_FALSE(outcome.Cancelled);
  ASSERT_EQ(reporter_.calls.size(), 1u);
  EXPECT_EQ(reporter_.calls[0].first, "Page not written");
}

}  // namespace
}  // namespace tavolin
