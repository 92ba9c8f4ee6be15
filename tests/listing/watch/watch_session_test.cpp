#include "listing/watch/watch_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "listing/watch/inotify_watcher.h"
#include "listing/page/page_test_support.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

namespace fs = std::filesystem;
using testing::DefaultProject;
using testing::RecordingReporter;

const RunEnvironment kEnvironment{0, "https://tavolin.example.com/"};

std::map<std::string, std::string> FolderContents(const fs::path& root) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    if (entry.is_directory()) {
      contents[relative + "/"] = "";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      std::string bytes(std::istreambuf_iterator<char>(in), {});
      // The listing file names the moment it was made.
      if (relative.ends_with(".json")) {
        bytes = std::regex_replace(bytes,
                                   std::regex("\"generated(_seconds)?\":(\"[^\"]*\"|[0-9]+)"), "");
      }
      contents[relative] = std::move(bytes);
    }
  }
  return contents;
}

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A fake watcher: watches what it is allowed to, and the test names the
// changed folders itself.
class FakeWatcher final : public FolderWatcher {
 public:
  bool Watch(FolderHandle /*folder*/, const FolderIdentity& identity) override {
    if (refuse) return false;
    const std::lock_guard lock(mutex);
    watched.insert(identity.Inode);
    return true;
  }
  void Unwatch(const FolderIdentity& identity) override { watched.erase(identity.Inode); }
  std::mutex mutex;  // the scan's threads add watches at once
  bool refuse = false;
  std::set<uint64_t> watched;
};

FolderIdentity IdentityOfPath(const fs::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

class WatchSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = DefaultProject();
    project_.MISC_CREATEDATE = "N";
    project_.TABLE_MODE = 2;
    project_.SOURCE_FOLDER = src_.Slash();
    project_.OUTPUT_FOLDER = out_.Slash();
    for (const char* folder : {"a", "a/b", "c"}) fs::create_directories(src_.Path() / folder);
    Write(src_.Path() / "a/one.txt", "1");
    Write(src_.Path() / "c/two.txt", "22");
  }

  // What a fresh run of the project writes.
  std::map<std::string, std::string> FreshRun() {
    const TempFolder fresh{"tavolin-watch-fresh"};
    CProject fresh_project = project_;
    fresh_project.OUTPUT_FOLDER = fresh.Slash();
    RecordingReporter fresh_reporter;
    CWork(fresh_project, kEnvironment, disk_, fresh_reporter).Run();
    return FolderContents(fresh.Path());
  }

  TempFolder src_{"tavolin-watch-src"};
  TempFolder out_{"tavolin-watch-out"};
  CProject project_;
  RealFileSystem disk_;
  FakeWatcher watcher_;
  RecordingReporter reporter_;
};

TEST_F(WatchSessionTest, OnlyTheChangedFolderIsReadAgainAndOnlyItsPagesChange) {
  WatchSession session(project_, kEnvironment, disk_, watcher_, reporter_);
  session.Update(ChangeSet{});
  EXPECT_EQ(session.FoldersRead(), 4u);
  EXPECT_EQ(watcher_.watched.size(), 4u);
  const auto before = FolderContents(out_.Path());

  Write(src_.Path() / "a/b/three.txt", "333");
  ChangeSet changes;
  changes.Changed.push_back(IdentityOfPath(src_.Path() / "a/b"));
  const RunOutcome outcome = session.Update(changes);
  // With its parent, whose entry of it holds its time.
  EXPECT_EQ(session.FoldersRead(), 2u);
  const auto after = FolderContents(out_.Path());
  std::set<std::string> changed;
  std::string page_of_c;
  for (const auto& [name, bytes] : after) {
    if (!before.contains(name) || before.at(name) != bytes) changed.insert(name);
    if (bytes.find("two.txt") != std::string::npos) page_of_c = name;
  }
  // The folder's page (new: the folder had no file) and those above it whose
  // figures change; the page of c and the record stay as they were.
  EXPECT_EQ(changed.size(), 4u);  // with the record, which names the new page
  EXPECT_TRUE(changed.contains("index.html"));
  EXPECT_FALSE(changed.contains(page_of_c));
  EXPECT_EQ(outcome.PagesWritten - outcome.PagesUnchanged, 3u);
}

// With the date of making in the footer, a page whose contents did not
// change keeps its old date; the pages that change get the new one.
TEST_F(WatchSessionTest, OnlyChangedPagesGetTheNewDate) {
  project_.MISC_CREATEDATE = "Y";
  project_.MISC_DATEFORMAT = "5";  // with seconds
  WatchSession session(project_, kEnvironment, disk_, watcher_, reporter_);
  session.Update(ChangeSet{});
  const auto before = FolderContents(out_.Path());
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  Write(src_.Path() / "c/two.txt", "2222");
  ChangeSet changes;
  changes.Changed.push_back(IdentityOfPath(src_.Path() / "c"));
  session.Update(changes);
  const auto after = FolderContents(out_.Path());
  size_t kept = 0;
  size_t changed = 0;
  for (const auto& [name, bytes] : after) {
    if (!name.ends_with(".html")) continue;
    const bool lists_c = bytes.find("two.txt") != std::string::npos;
    const bool same = before.at(name) == bytes;
    EXPECT_NE(lists_c || name == "index.html", same) << name;
    (same ? kept : changed) += 1;
  }
  EXPECT_EQ(kept, 1u);     // the page of a
  EXPECT_EQ(changed, 2u);  // the main page (totals) and the page of c
}

// A file added to a listed folder two levels down: only that folder and its
// parent are read from the disk, only its page and those above it are
// written, and the folder's new time (a second later) is on its parent's
// page, as a fresh run shows it.
TEST_F(WatchSessionTest, AFileAddedIsTakenUpWithoutWalkingTheTree) {
  project_.MISC_DATEFORMAT = "5";  // with seconds
  Write(src_.Path() / "top.txt", "55555");
  Write(src_.Path() / "a/b/three.txt", "333");
  WatchSession session(project_, kEnvironment, disk_, watcher_, reporter_);
  session.Update(ChangeSet{});
  const auto before = FolderContents(out_.Path());
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  Write(src_.Path() / "a/b/new.txt", "4444");
  ChangeSet changes;
  changes.Changed.push_back(IdentityOfPath(src_.Path() / "a/b"));
  const RunOutcome outcome = session.Update(changes);
  EXPECT_TRUE(session.LastUpdateWasPartial());
  EXPECT_EQ(session.FoldersRead(), 2u);
  EXPECT_EQ(outcome.PagesWritten - outcome.PagesUnchanged, 3u);  // b's, a's and the main page

  const auto after = FolderContents(out_.Path());
  EXPECT_EQ(after, FreshRun());
  EXPECT_NE(after.at("index.html"), before.at("index.html"));
}

// A walk cancelled (a signal came) leaves it to the next update to walk the
// tree again: that one completes the listing.
TEST_F(WatchSessionTest, AnUpdateAfterACancelledWalkCompletesTheListing) {
  WatchSession session(project_, kEnvironment, disk_, watcher_, reporter_);
  session.CancelUpdate();
  EXPECT_TRUE(session.Update(ChangeSet{}).Cancelled);
  Write(src_.Path() / "a/b/three.txt", "333");
  ChangeSet changes;
  changes.Changed.push_back(IdentityOfPath(src_.Path() / "a/b"));
  EXPECT_FALSE(session.Update(changes).Cancelled);
  EXPECT_FALSE(session.LastUpdateWasPartial());

  EXPECT_EQ(FolderContents(out_.Path()), FreshRun());
}

TEST_F(WatchSessionTest, AFolderWithoutWatchIsReadByEveryUpdate) {
  watcher_.refuse = true;
  WatchSession session(project_, kEnvironment, disk_, watcher_, reporter_);
  session.Update(ChangeSet{});
  EXPECT_EQ(session.FoldersUnwatched(), 4u);
  Write(src_.Path() / "c/new.txt", "n");
  session.Update(ChangeSet{});  // the periodic rescan: nothing was reported
  EXPECT_EQ(session.FoldersRead(), 4u);
  bool listed = false;
  for (const auto& [name, bytes] : FolderContents(out_.Path())) {
    listed = listed || (name != "index.html" && bytes.find("new.txt") != std::string::npos);
  }
  EXPECT_TRUE(listed);
}

TEST_F(WatchSessionTest, FoldersThatLeaveTheTreeLoseTheirWatch) {
  WatchSession session(project_, kEnvironment, disk_, watcher_, reporter_);
  session.Update(ChangeSet{});
  const uint64_t moved = IdentityOfPath(src_.Path() / "a").Inode;
  TempFolder away{"tavolin-watch-away"};
  fs::rename(src_.Path() / "a", away.Path() / "a");
  ChangeSet changes;
  changes.Changed.push_back(IdentityOfPath(src_.Path()));
  session.Update(changes);
  EXPECT_FALSE(watcher_.watched.contains(moved));
  EXPECT_EQ(watcher_.watched.size(), 2u);
}

// The main promise: after any sequence of changes has settled, the output
// folder is byte for byte what a fresh run writes.
struct RandomCase {
  int mode;
  bool forms;    // the opt-in page forms
  bool filters;  // include list and folder sort by size
  unsigned seed;
  bool filesOnly = false;  // no folder comes or goes: the updates read only the changed folders
};

class RandomChangesTest : public ::testing::TestWithParam<RandomCase> {};

class RandomTree {
 public:
  RandomTree(const fs::path& source, const fs::path& away, unsigned seed)
      : source_(source), away_(away), random_(seed) {
    for (const std::string& folder : {"Photos", "Photos/2019", "photos", "skip", "x10"}) {
      fs::create_directories(source_ / folder);
      for (int k = 0; k < 3; ++k) CreateFile(source_ / folder);
    }
  }

  void Step(bool filesOnly) {
    const std::vector<fs::path> folders = Folders();
    const fs::path folder = Pick(folders);
    switch (Below(filesOnly ? 6 : 13)) {
      case 0:
      case 1:
        CreateFile(folder);
        break;
      case 2:
        if (auto file = AnyFile(folder)) Append(*file);
        break;
      case 3:
        if (auto file = AnyFile(folder)) fs::resize_file(*file, Below(3));
        break;
      case 4:
        if (auto file = AnyFile(folder)) fs::remove(*file);
        break;
      case 5:
        if (auto file = AnyFile(folder)) {
          std::error_code ignored;  // onto a folder of that name: refused, as by mv
          fs::rename(*file, Pick(folders) / Name(), ignored);
        }
        break;
      case 6: {
        std::error_code ignored;  // where a file has the name: refused, as by mkdir
        fs::create_directory(folder / Name(), ignored);
        break;
      }
      case 7:
        if (folder != source_) fs::remove_all(folder);
        break;
      case 8:
        if (folder != source_) {
          fs::rename(folder, away_ / ("out" + std::to_string(++moved_)));
        }
        break;
      case 9:
        if (moved_ > 0) {
          std::error_code ignored;
          fs::rename(away_ / ("out" + std::to_string(moved_)), folder / Name(), ignored);
        }
        break;
      case 10:
        // A folder swapped for a link to it.
        if (folder != source_) {
          const fs::path parked = away_ / ("linked" + std::to_string(++linked_));
          fs::rename(folder, parked);
          fs::create_directory_symlink(parked, folder);
        }
        break;
      case 11:
        if (folder != source_ && geteuid() != 0) {
          chmod(folder.c_str(), Below(2) == 0 ? 0 : 0700);
        }
        break;
      default: {
        std::error_code ignored;
        fs::rename(folder, Pick(folders) / Name(), ignored);  // into itself: refused
        break;
      }
    }
  }

 private:
  unsigned Below(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_); }
  template <typename T>
  const T& Pick(const std::vector<T>& from) {
    return from[Below(static_cast<unsigned>(from.size()))];
  }
  std::string Name() {
    static const std::vector<std::string> names = {
        "a.txt",  "B.dat", "c.bak", ".hidden",   "file10.txt", "file9.txt", "skip",  "Photos",
        "photos", "x10",   "x9",    "Grüße.txt", "new",        "Tmp",       "z.jpg", "a.TXT"};
    return Pick(names);
  }
  std::vector<fs::path> Folders() {
    std::vector<fs::path> folders{source_};
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(source_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) folders.push_back(it->path());
    }
    return folders;
  }
  std::optional<fs::path> AnyFile(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
      if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored))
        files.push_back(entry.path());
    }
    if (files.empty()) return std::nullopt;
    return Pick(files);
  }
  void CreateFile(const fs::path& folder) {
    std::error_code ignored;
    if (fs::is_directory(folder / Name(), ignored)) return;
    Write(folder / Name(), std::string(Below(3000), 'x'));
  }
  void Append(const fs::path& file) {
    std::ofstream(file, std::ios::binary | std::ios::app) << std::string(1 + Below(5000), 'y');
  }

  fs::path source_;
  fs::path away_;
  std::mt19937 random_;
  int moved_ = 0;
  int linked_ = 0;
};

TEST_P(RandomChangesTest, AfterTheChangesSettleTheListingIsThatOfAFreshRun) {
  const RandomCase c = GetParam();
  TempFolder root{"tavolin-watch-random"};
  const fs::path source = root.Path() / "src";
  const fs::path away = root.Path() / "away";
  fs::create_directories(source);
  fs::create_directories(away);
  RandomTree tree(source, away, c.seed);

  CProject project = DefaultProject();
  project.MISC_CREATEDATE = "N";
  project.TABLE_MODE = c.mode;
  project.SOURCE_FOLDER = source.string() + "/";
  project.SOURCE_EXCLUDES = {"/skip/", ".bak"};
  if (c.filters) {
    project.SOURCE_INCLUDES = {".txt", "x"};
    project.SORT_FOLDERS = "SD";
    project.SORT_FILES = "DD";
  }
  if (c.forms) {
    project.CSS_MODERN = "Y";
    project.TABLE_FILTER = "Y";
    project.OUTPUT_JSON = "Y";
  }
  CProject fresh_project = project;
  project.OUTPUT_FOLDER = root.Slash() + "watched/";
  fresh_project.OUTPUT_FOLDER = root.Slash() + "fresh/";
  fs::create_directories(project.OUTPUT_FOLDER);

  RealFileSystem disk;
  InotifyWatcher watcher;
  ASSERT_GE(watcher.Descriptor(), 0) << watcher.Error();
  RecordingReporter reporter;
  WatchSession session(project, kEnvironment, disk, watcher, reporter);
  session.Update(ChangeSet{});
  int partial = 0;
  for (int round = 0; round < 6; ++round) {
    for (int step = 0; step < 15; ++step) tree.Step(c.filesOnly);
    ChangeSet changes;
    watcher.ReadEvents(changes);
    session.Update(changes);
    partial += session.LastUpdateWasPartial() ? 1 : 0;

    fs::remove_all(fresh_project.OUTPUT_FOLDER);
    fs::create_directories(fresh_project.OUTPUT_FOLDER);
    RecordingReporter fresh_reporter;
    CWork(fresh_project, kEnvironment, disk, fresh_reporter).Run();
    ASSERT_EQ(FolderContents(project.OUTPUT_FOLDER), FolderContents(fresh_project.OUTPUT_FOLDER))
        << "round " << round;
  }
  if (c.filesOnly) EXPECT_GT(partial, 0);
}

std::vector<RandomCase> RandomCases() {
  std::vector<RandomCase> cases;
  unsigned seed = 1;
  for (int mode = 0; mode < 4; ++mode) {
    for (const bool forms : {false, true}) {
      for (const bool filters : {false, true}) cases.push_back({mode, forms, filters, seed++});
    }
    cases.push_back({mode, mode == 1, mode >= 2, seed++, true});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, RandomChangesTest, ::testing::ValuesIn(RandomCases()),
                         [](const auto& info) {
                           return "mode" + std::to_string(info.param.mode) +
                                  (info.param.forms ? "_forms" : "") +
                                  (info.param.filters ? "_filters" : "") +
                                  (info.param.filesOnly ? "_files" : "") + "_seed" +
                                  std::to_string(info.param.seed);
                         });

}  // namespace
}  // namespace tavolin
