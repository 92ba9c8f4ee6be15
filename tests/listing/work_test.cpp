/*
 * Runs the listing job from start to end against a fake source and a real temporary output folder,
 * then judges it by the outcome flags, the reporter and the files left on disk. A test adjusts
 * project_ or disk_ and calls Run(), in some cases again to see how a second run treats what the
 * first one left. Run() builds a new CWork per call, so between runs the result of the earlier one
 * survives in the output folder, not in the job object. Two tests fork: one needs a run that dies
 * midway, the other the id of a process that has ended.
 */
#include "listing/work.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "fake_file_system.h"
#include "listing/page/page_test_support.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

using testing::DefaultProject;
using testing::RecordingReporter;

class WorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = DefaultProject();
    // Both folder settings end in a slash. The paths given to disk_ begin with this same text, so
    // change them together.
    project_.SOURCE_FOLDER = "/src/";
    project_.OUTPUT_FOLDER = out_.Slash();
    disk_.Add("/src/a.txt", 10);
    disk_.Add("/src/Sub/b.txt", 20);
  }

  // Takes the settings project_ holds at the time of the call, so a test can change them between
  // runs. The counters belong to the local CWork and are copied out before it is destroyed.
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
  // Folders first, files second, from the latest Run().
  std::pair<uint64_t, uint64_t> counters_;
};

TEST_F(WorkTest, EveryKnownLayoutWritesItsPages) {
  // The page for Sub goes next to index.html in mode 2 and under index--/0 in mode 3.
  const std::filesystem::path mode2Page = out_.Path() / "index-2.html";
  const std::filesystem::path mode3Page = out_.Path() / "index--" / "0" / "index-2.html";
  for (const int mode : {0, 1, 2, 3}) {
    project_.TABLE_MODE = mode;
    // Removing index.html proves that this round wrote it anew. The mode 2 page is left alone on
    // purpose: the mode 3 run itself has to clear it away for the check below to hold.
    std::filesystem::remove_all(out_.Path() / "index.html");
    const RunOutcome outcome = Run();
    EXPECT_FALSE(outcome.PagesFailed || outcome.SourceUnreadable || outcome.Cancelled);
    EXPECT_FALSE(outcome.NothingWritten);
    EXPECT_TRUE(std::filesystem::exists(out_.Path() / "index.html")) << mode;
    EXPECT_EQ(std::filesystem::exists(mode2Page), mode == 2) << mode;
    // The one folder counted is Sub, so the source folder itself does not count; the files are
    // a.txt and b.txt.
    EXPECT_EQ(counters_, std::make_pair(uint64_t{1}, uint64_t{2}));
  }
  // Checked after the loop, so it relies on 3 being the last mode tried.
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
  // The scan happened, as the file count shows, yet not even the record file may be left behind.
  EXPECT_TRUE(std::filesystem::is_empty(out_.Path()));
}

TEST_F(WorkTest, MissingSourceGivesAnEmptyListingAndSaysSo) {
  project_.SOURCE_FOLDER = "/elsewhere/";
  const RunOutcome outcome = Run();
  EXPECT_TRUE(outcome.SourceUnreadable);
  EXPECT_FALSE(outcome.PagesFailed);
  // The output folder holds no earlier listing to keep, so an index page is still written. With an
  // earlier listing the outcome is PreviousKept instead.
  EXPECT_TRUE(std::filesystem::exists(out_.Path() / "index.html"));
}

TEST_F(WorkTest, UnreadableSubfolderIsNamedAndTheRunSucceeds) {
  // Collects unreadable folders apart from calls, so the test can show that the folder is named
  // and that no error is reported for it.
  struct FolderReporter : RecordingReporter {
    void FolderUnreadable(std::string_view path) override { folders.emplace_back(path); }
    std::vector<std::string> folders;
  } reporter;
  disk_.Add("/src/Sub/Closed/c.txt", 5);
  disk_.MakeUnreadable("/src/Sub/Closed/");
  // Built by hand because Run() would pass the fixture's reporter_.
  CWork work(project_, RunEnvironment{0, "https://tavolin.example.com/"}, disk_, reporter);
  const RunOutcome outcome = work.Run();
  EXPECT_FALSE(outcome.PagesFailed || outcome.SourceUnreadable || outcome.Cancelled);
  EXPECT_EQ(reporter.folders, std::vector<std::string>{"/src/Sub/Closed/"});
  EXPECT_TRUE(reporter.calls.empty());
}

TEST_F(WorkTest, PageThatCannotBeOpenedIsAFailureNotACancel) {
  // This folder does not exist and the run is expected not to create it, so opening the page
  // fails.
  project_.OUTPUT_FOLDER = out_.Slash() + "missing/";
  const RunOutcome outcome = Run();
  EXPECT_TRUE(outcome.PagesFailed);
  EXPECT_FALSE(outcome.Cancelled);
  // ASSERT stops the test here if the list is empty; reading calls[0] would then be undefined.
  ASSERT_EQ(reporter_.calls.size(), 1u);
  EXPECT_EQ(reporter_.calls[0].first, "Page not written");
}

namespace fs = std::filesystem;

// Every file below `folder` with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      // Names relative to the folder, held in a sorted map, make two snapshots comparable with ==
      // whatever order the directory is read in.
      files[fs::relative(entry.path(), folder).string()] = testing::ReadBytes(entry.path());
    }
  }
  return files;
}

// A source that is not there at the hour of the run (an unmounted disk)
// leaves the earlier listing of every layout byte for byte, record included.
TEST_F(WorkTest, SourceThatCannotBeReadKeepsTheEarlierListing) {
  disk_.Add("/src/Sub/Deeper/c.txt", 30);
  disk_.Add("/src/Other/d.txt", 40);
  for (const int mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    // Starting empty keeps the files of one layout out of the next layout's snapshot.
    fs::remove_all(out_.Path());
    fs::create_directories(out_.Path());
    project_.TABLE_MODE = mode;
    project_.SOURCE_FOLDER = "/src/";
    project_.CSS_EXTERN = "Y";
    ASSERT_FALSE(Run().SourceUnreadable);
    const auto before = Snapshot(out_.Path());
    // Keeps the comparison below from passing on a nearly empty folder. Modes 2 and 3 need more
    // files because they write sub-folder pages.
    ASSERT_GE(before.size(), mode >= 2 ? 5u : 3u);
    project_.SOURCE_FOLDER = "/unmounted/";
    const RunOutcome outcome = Run();
    EXPECT_TRUE(outcome.SourceUnreadable);
    EXPECT_TRUE(outcome.PreviousKept);
    EXPECT_FALSE(outcome.PagesFailed);
    EXPECT_EQ(Snapshot(out_.Path()), before);
  }
}

// A sub-folder that became unreadable: its earlier page stays, and so does
// every other page of the earlier run, until a run can read it again.
TEST_F(WorkTest, SubfolderThatBecameUnreadableKeepsItsEarlierPage) {
  disk_.Add("/src/Sub/Closed/c.txt", 5);
  project_.TABLE_MODE = 2;
  ASSERT_FALSE(Run().PagesFailed);
  const auto before = Snapshot(out_.Path());
  disk_.MakeUnreadable("/src/Sub/Closed/");
  ASSERT_FALSE(Run().PagesFailed);
  // Compares names, not bytes, since the second run may write readable folders' pages again.
  for (const auto& [name, bytes] : before) {
    EXPECT_TRUE(fs::exists(out_.Path() / name)) << name;
  }
}

// Pages of a run killed before its end are named in the record already, so
// the next complete run removes those it no longer writes.
TEST_F(WorkTest, PagesOfARunKilledBeforeItsRecordAreRemovedLater) {
  // One page per folder makes the run long enough to be stopped partway.
  for (int k = 0; k < 3000; ++k) disk_.Add("/src/F" + std::to_string(k) + "/x.txt", 1);
  project_.TABLE_MODE = 2;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, so destructors and exit handlers of the copied test process do
  // not run in it.
  if (child == 0) {
    Run();
    ::_exit(0);
  }
  // Killed once some folder pages are in place, and most likely not all.
  const auto folderPages = [this] {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(out_.Path())) {
      count += entry.path().filename().string().starts_with("index-") ? 1 : 0;
    }
    return count;
  };
  bool exited = false;
  // Waits for 200 folder pages, with up to 30000 pauses of about a millisecond. WNOHANG lets the
  // loop also notice a child that finished by itself.
  for (int wait = 0; wait < 30000 && folderPages() < 200; ++wait) {
    if (::waitpid(child, nullptr, WNOHANG) == child) {
      exited = true;
      break;
    }
    ::usleep(1000);
  }
  // A child reaped in the loop must not be signalled again, as its id may already belong to
  // another process.
  if (!exited) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  // Read after the child is gone, so neither the record nor the set of pages can change during the
  // check.
  const std::string record = testing::ReadBytes(out_.Path() / ".index.tavolin");
  size_t pages = 0;
  for (const auto& entry : fs::directory_iterator(out_.Path())) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("index-")) continue;
    ++pages;
    // The line breaks on both sides force a match of the whole record line, not of a part of a
    // longer name.
    EXPECT_NE(record.find("\nF " + name + "\n"), std::string::npos) << name;
  }
  // This source has no sub-folders, so the next run writes no page starting with index-; one found
  // afterwards would be a leftover.
  disk_.Add("/small/a.txt", 1);
  project_.SOURCE_FOLDER = "/small/";
  ASSERT_FALSE(Run().PagesFailed);
  for (const auto& entry : fs::directory_iterator(out_.Path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("index-")) << entry.path();
  }
  std::printf("killed run had put %zu folder pages in place\n", pages);
}

// Temporary files of processes that no longer exist (runs killed between
// naming a new page and renaming it) are removed; those of a running process
// stay, wherever a run writes.
TEST_F(WorkTest, TemporaryFilesOfDeadProcessesAreRemoved) {
  // The child must be reaped as well as ended: until waitpid it stays in the process table and its
  // id still counts as existing.
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  project_.TABLE_MODE = 3;
  // Mode 3 writes here as well as in the output folder itself, so a leftover is planted in both
  // places.
  fs::create_directories(out_.Path() / "index--/0");
  const std::string deadName = ".tavolin-" + std::to_string(dead) + "-4.tmp";
  const std::vector<fs::path> gone = {out_.Path() / deadName, out_.Path() / "index--/0" / deadName};
  // Process 1 is running, so its file stays. The second name carries the dead id but ends in x
  // instead of a number, so it does not fit the pattern and stays too.
  const std::vector<fs::path> kept = {
      out_.Path() / ".tavolin-1-4.tmp",
      out_.Path() / (".tavolin-" + std::to_string(dead) + "-x.tmp")};
  for (const auto& path : gone) std::ofstream(path) << "left by a killed run";
  for (const auto& path : kept) std::ofstream(path) << "another process's";
  ASSERT_FALSE(Run().PagesFailed);
  for (const auto& path : gone) EXPECT_FALSE(fs::exists(path)) << path;
  for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
}

// A record that cannot be written is said, once, with its path; the pages
// are written all the same.
TEST_F(WorkTest, RecordThatCannotBeWrittenIsSaid) {
  const fs::path record = out_.Path() / ".index.tavolin";
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
    // In the second round this clears the FIFO, which would otherwise block creating the folder.
    fs::remove_all(record);
    if (fifo) {
      ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
    } else {
      fs::create_directories(record);
    }
    const RunOutcome outcome = Run();
    EXPECT_FALSE(outcome.PagesFailed);
    EXPECT_NE(outcome.RecordProblem.find("cannot write the record " + record.string()),
              std::string::npos)
        << outcome.RecordProblem;
    EXPECT_TRUE(fs::exists(out_.Path() / "index.html"));
  }
}

}  // namespace
}  // namespace tavolin
