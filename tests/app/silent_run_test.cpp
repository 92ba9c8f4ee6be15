// End-to-end: the real program, a real tree, a project file, exit statuses.
#include "app/silent_run.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "base/instance_lock.h"
#include "base/text.h"
#include "listing/output/output_folder_lock.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

namespace fs = std::filesystem;

// The built program, run as its own process. Its res folder with the language files lies beside
// it, which is why a copy made without that folder cannot start.
const std::string kTabulet = std::string(TAVOLIN_BINARY_DIR) + "/tabulet";

// Makes one word for the shell. Inside single quotes only the quote itself is special, so each one
// closes the text, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A file that is missing gives an empty string, not an error, so compare the contents or test for
// existence separately. Binary mode keeps the CR LF line ends that some tests check.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Expects the parent folder to exist, and does not report a failed write. An existing file is
// replaced.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Sets the size without writing the content: the file is created empty and then stretched, and
// reads as zero bytes. This keeps the file of 2000000 bytes cheap.
void MakeFile(const fs::path& path, uintmax_t size) {
  WriteFile(path, "");
  fs::resize_file(path, size);
}

// A private HOME, documents folder and lock per test, so tests never touch the
// real home and may run side by side.
class SilentRunTest : public ::testing::Test {
 protected:
  // No output folder is made here. Tests that need one create it themselves, because a missing
  // output folder is a case of its own.
  void SetUp() override {
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "runtime");
    fs::create_directories(root_ / "src");
    source_ = root_ / "src";
  }

  // Assignments in front of a shell command apply to that command alone, so the test process keeps
  // its own environment. The closing blank separates them from the program name that Run appends.
  // TZ fixes the time zone of the printed dates.
  std::string Environment() const {
    return "HOME=" + Quote((root_ / "home").string()) +
           " XDG_CONFIG_HOME=" + Quote((root_ / "home/.config").string()) +
           " XDG_RUNTIME_DIR=" + Quote((root_ / "runtime").string()) + " TZ=UTC ";
  }

  // Runs `program args...`; returns the exit status, keeps standard error.
  int Run(const std::string& program, const std::vector<std::string>& args) {
    // Each word is quoted separately, so paths with blanks, quotes or "#" reach the program
    // unchanged. Standard output is thrown away; a message printed there would not be seen by any
    // test.
    std::string command = Environment() + Quote(program);
    for (const auto& arg : args) command += " " + Quote(arg);
    command += " 2>" + Quote((root_ / "stderr.txt").string()) + " >/dev/null";
    const int status = std::system(command.c_str());
    // The shell empties the file at each start, so stderr_ holds the messages of the latest run
    // only.
    stderr_ = ReadFile(root_ / "stderr.txt");
    // -1 cannot be mistaken for a status of the program, since those lie between 0 and 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Writes a project file: UTF-16 LE, byte-order mark, CR LF, like the program does.
  fs::path WriteProject(const std::map<std::string, std::map<std::string, std::string>>& sections,
                        const std::string& name = "p.kelo") {
    // The maps are sorted, so sections and keys come out in alphabetical order and not in the
    // order a test wrote them.
    std::string text = "// Vornat Tavolin\r\n";
    for (const auto& [section, keys] : sections) {
      text += "[" + section + "]\r\n";
      for (const auto& [key, value] : keys) text += key + "=" + value + "\r\n";
    }
    // Without a name of its own each call overwrites p.kelo. A path kept from an earlier call then
    // leads to the newer contents.
    const fs::path path = root_ / name;
    // The mark is put in front as raw bytes after the conversion; as part of the UTF-8 text it
    // would not be valid input.
    WriteFile(path, "\xFF\xFE" + Utf8ToUtf16Le(text));
    return path;
  }

  std::map<std::string, std::map<std::string, std::string>> BaseProject(const fs::path& out,
                                                                        int mode) const {
    // The common start for the tests, returned by value so that each can add or replace keys. Both
    // FOLDER values end in a slash. DATEFORMAT 2 gives the form that MaskDates recognises, and
    // SIZETS P the dots in sizes such as "2.001.536".
    return {{"OUTPUT", {{"TITLE", "index"}, {"EXT", ".html"}, {"FOLDER", out.string() + "/"}}},
            {"SOURCE", {{"FOLDER", source_.string() + "/"}}},
            {"TABLE",
             {{"MODE", std::to_string(mode)}, {"WSIZE", "20%"}, {"WFILE", "60%"}, {"WDATE", "20%"}}},
            {"MISC", {{"DATEFORMAT", "2"}, {"SIZETS", "P"}}}};
  }

  const TempFolder folder_{"tavolin-run"};
  // A reference into folder_, so folder_ has to be declared first: members are initialised in the
  // order of their declaration.
  const fs::path& root_ = folder_.Path();
  fs::path source_;
  std::string stderr_;
};

// The files are made while the test runs, so their times differ from run to run. Replacing them
// with a fixed word allows whole pages to be compared. The pattern needs the full form, day to
// minute, and leaves the numbers in sizes alone.
std::string MaskDates(const std::string& page) {
  static const std::regex kDate(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d)");
  return std::regex_replace(page, kDate, "DATE");
}

// The text between the body start and the end of the page, line ends as LF.
std::string Body(const std::string& page) {
  std::string text = page;
  // Has to come before the searches, because both markers are written with LF alone.
  ReplaceAll(text, "\r\n", "\n");
  const std::string start = "<div class=\"kelo\">\n";
  const size_t from = text.find(start);
  const size_t to = text.find("</div>\n</body>");
  // Returns the whole page with a note in front. A failing comparison then prints what was really
  // written, where a substr from npos would throw.
  if (from == std::string::npos || to == std::string::npos) return "(no body) " + text;
  return MaskDates(text.substr(from + start.size(), to - from - start.size()));
}

TEST_F(SilentRunTest, WorkedExampleModeZero) {
  // Sizes are cut, not rounded. 1536 / 1024 is 1.5 and shows as "1 KB"; 2000000 / 1024 is 1953.1
  // and shows as "1.953 KB", where the dot separates thousands. The total of 2001536 bytes is
  // 1.908 MB and shows as "1,90 MB".
  MakeFile(source_ / "a.txt", 1536);
  fs::create_directories(source_ / "Photos");
  MakeFile(source_ / "Photos" / "b c.jpg", 2000000);
  // In mode 0 all folders share one page. The source folder has the anchor F1F and Photos F2F; the
  // row of Photos links down to #F2F and its "Up" row back to #F1F.
  auto project = BaseProject(root_ / "out", 0);
  project["TEXT"] = {{"MAINTITLE", "My Files"}, {"FOLDERTITLE", "Folder:"}, {"COLFILE", "Name"},
                     {"COLSIZE", "Size"},       {"COLDATE", "Date"},        {"COLDESC", "Description"},
                     {"TOTAL", "Total:"},       {"IN", "in"},               {"FILE", "files"},
                     {"UP", "Up"}};
  project["LINK"] = {{"UP", "Y"}, {"TOP", "N"}, {"PREFIX", "./"}};
  project["TABLE"]["WCUSTOM"] = "";
  project["MISC"]["SIZEUNIT"] = "KB";
  project["MISC"]["FOLDERSIZE"] = "Y";
  project["MISC"]["CREATEDATE"] = "N";
  fs::create_directories(root_ / "out");
  const fs::path file = WriteProject(project);

  ASSERT_EQ(Run(kTabulet, {"/runsilent=" + file.string()}), 0) << stderr_;
  EXPECT_EQ(stderr_, "");
  const std::string page = ReadFile(root_ / "out" / "index.html");
  // The byte-order mark and the CR LF are checked on the raw page, because Body drops the start of
  // the page and turns the line ends into LF.
  ASSERT_TRUE(page.starts_with("\xEF\xBB\xBF<!DOCTYPE html>\r\n"));
  EXPECT_EQ(Body(page),
            "<h1 id=\"F1F\">My Files</h1>\n"
            "<table>\n"
            "<thead>\n"
            "<tr><td class=\"col-size\">Size</td><td class=\"col-file\">Name</td><td "
            "class=\"col-date\">Date</td></tr>\n"
            "</thead>\n"
            "<tr><td class=\"fols\">1.953 KB</td><td class=\"fold\"><a href=\"#F2F\">Photos/</a></td>"
            "<td class=\"date\">DATE</td></tr>\n"
            "<tr><td class=\"size\">1 KB</td><td class=\"file\"><a href=\"./a.txt\">a.txt</a></td>"
            "<td class=\"date\">DATE</td></tr>\n"
            "</table>\n"
            "<h3>Total: 1,90 MB (2.001.536 Bytes) in 2 files</h3><h2 id=\"F2F\">Folder: Photos</h2>\n"
            "<table>\n"
            "<thead>\n"
            "<tr><td class=\"col-size\">Size</td><td class=\"col-file\">Name</td><td "
            "class=\"col-date\">Date</td></tr>\n"
            "</thead>\n"
            "<tr><td class=\"fols\"><span class=\"folsup\">..</span></td><td class=\"fold\"><a "
            "class=\"lnkup\" href=\"#F1F\">Up</a></td><td class=\"date\">&nbsp;</td></tr>\n"
            "<tr><td class=\"size\">1.953 KB</td><td class=\"file\"><a "
            "href=\"./Photos/b%20c.jpg\">b c.jpg</a></td><td class=\"date\">DATE</td></tr>\n"
            "</table>\n"
            "<h3>Total: 1,90 MB (2.000.000 Bytes) in 1 files</h3>");

  // Mode 2: the main page links to the folder page, which links back.
  project["TABLE"]["MODE"] = "2";
  // The same project with one key changed, now through the --run form. The number in
  // "index-2.html" is the folder's number, the same 2 as in its anchor F2F.
  ASSERT_EQ(Run(kTabulet, {"--run", WriteProject(project).string()}), 0) << stderr_;
  const std::string main_page = Body(ReadFile(root_ / "out" / "index.html"));
  EXPECT_NE(main_page.find("<a href=\"index-2.html\">Photos/</a>"), std::string::npos) << main_page;
  const std::string folder_page = ReadFile(root_ / "out" / "index-2.html");
  EXPECT_NE(folder_page.find("<title>Folder: /Photos/</title>"), std::string::npos);
  EXPECT_NE(folder_page.find("<h1 id=\"F2F\">Folder: Photos</h1>"), std::string::npos);
  EXPECT_NE(folder_page.find("<a class=\"lnkup\" href=\"index.html\">Up</a>"), std::string::npos);
  EXPECT_TRUE(folder_page.ends_with("</div>\r\n</body>\r\n</html>\r\n"));
}

TEST_F(SilentRunTest, UnreadableSubfolderGivesOneLineAndStatusZero) {
  // Root can read a folder with no permissions at all, so the expected message would not appear.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  MakeFile(source_ / "a.txt", 10);
  MakeFile(source_ / "b.txt", 10);
  fs::create_directories(source_ / "closed" / "inner");
  fs::create_directories(root_ / "out");
  fs::permissions(source_ / "closed", fs::perms::none);
  const int status = Run(kTabulet, {"--run", WriteProject(BaseProject(root_ / "out", 0)).string()});
  // The permissions come back before any check, so that the temporary folder can be removed
  // whatever the result. That is why the status is kept in a variable first.
  fs::permissions(source_ / "closed", fs::perms::owner_all);
  EXPECT_EQ(status, 0);
  // Comparing the whole text also shows that there is just one line: the folder "inner" inside the
  // closed one is not reported separately.
  EXPECT_EQ(stderr_, "tabulet: cannot read the folder " + source_.string() +
                         "/closed/; its contents are not listed\n");
}

TEST_F(SilentRunTest, ExitStatusNamesTheCause) {
  MakeFile(source_ / "a.txt", 10);
  fs::create_directories(root_ / "out");

  EXPECT_EQ(Run(kTabulet, {"--run", (root_ / "missing.kelo").string()}), kExitProjectUnreadable);
  EXPECT_NE(stderr_.find("missing.kelo"), std::string::npos) << stderr_;

  auto project = BaseProject(root_ / "out", 0);
  // Title and extension make up the page name. With an empty extension the page would be called
  // "index", and the last check of this group looks for that file.
  project["OUTPUT"]["EXT"] = "";
  EXPECT_EQ(Run(kTabulet, {"--run", WriteProject(project).string()}), kExitFieldEmpty);
  EXPECT_NE(stderr_.find("OUTPUT.EXT"), std::string::npos) << stderr_;
  EXPECT_FALSE(fs::exists(root_ / "out" / "index"));

  project = BaseProject(root_ / "out", 0);
  // The same project with its extension restored runs without error, so the refusal above came
  // from that key alone.
  const fs::path file = WriteProject(project);
  EXPECT_EQ(Run(kTabulet, {"/runsilent=" + file.string()}), kExitOk) << stderr_;

  // A source folder that is missing: an empty listing, and a status that says so.
  project["SOURCE"]["FOLDER"] = (root_ / "gone").string() + "/";
  // This call has overwritten p.kelo, so file now names the missing source as well. The two starts
  // below end for their own causes, the language file and the program name, before that matters.
  EXPECT_EQ(Run(kTabulet, {"--run", WriteProject(project).string()}), kExitSourceUnreadable);

  // The program beside no language files, and under another name.
  fs::create_directories(root_ / "bin");
  // Copied without its res folder, so the program has its right name and only the language file is
  // missing.
  fs::copy_file(kTabulet, root_ / "bin" / "tabulet");
  EXPECT_EQ(Run((root_ / "bin" / "tabulet").string(), {"--run", file.string()}),
            kExitLanguageMissing);
  EXPECT_NE(stderr_.find("Language file not found"), std::string::npos) << stderr_;
  fs::copy_file(kTabulet, root_ / "bin" / "lister");
  // The renamed copy does get its language files, which leaves the name as the only cause. The -1
  // for a wrong name arrives as 255, because an exit status keeps just the low eight bits.
  fs::copy(std::string(TAVOLIN_BINARY_DIR) + "/res", root_ / "bin" / "res",
           fs::copy_options::recursive);
  EXPECT_EQ(Run((root_ / "bin" / "lister").string(), {"--run", file.string()}), 255);
}

// The window of the same user is open (it holds the user-wide lock and
// listens for second starts): a scheduled run still writes its pages, and
// never asks the window to show itself.
TEST_F(SilentRunTest, RunWhileTheWindowIsOpenWritesItsPages) {
  MakeFile(source_ / "a.txt", 10);
  fs::create_directories(root_ / "out");
  const fs::path file = WriteProject(BaseProject(root_ / "out", 0));
  const std::string lock_path = (root_ / "runtime" / "tavolin.lock").string();
  // The test process plays the open window: it holds the lock for the rest of the test while the
  // runs are processes of their own.
  InstanceLock window(lock_path);
  ASSERT_TRUE(window.Acquire());
  const std::string socket_path = ShowUiSocketPath(lock_path);
  // Non-blocking, so that the accept at the end returns at once when no connection has come in. A
  // blocking socket would hang the test in the good case.
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socket_path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(listener, 4), 0);

  for (const std::string& form : {std::string("--run"), std::string("/runsilent=")}) {
    // The page of the round before has to go, or its presence would prove nothing about the second
    // form.
    fs::remove(root_ / "out" / "index.html");
    const int status = form == "--run" ? Run(kTabulet, {"--run", file.string()})
                                       : Run(kTabulet, {"/runsilent=" + file.string()});
    EXPECT_EQ(status, kExitOk) << form << ": " << stderr_;
    EXPECT_EQ(stderr_, "") << form;
    EXPECT_TRUE(fs::is_regular_file(root_ / "out" / "index.html")) << form;
  }
  // A connection made during the runs would still be waiting in the queue of the listening socket,
  // so a failing accept covers both runs.
  EXPECT_LT(accept(listener, nullptr, nullptr), 0);  // nobody asked for the window
  close(listener);
}

// Two writers of one output folder: the second ends at once, names the
// folder and writes nothing; a run into another folder goes ahead.
TEST_F(SilentRunTest, SecondWriterOfAnOutputFolderEndsAtOnce) {
  MakeFile(source_ / "a.txt", 10);
  fs::create_directories(root_ / "out");
  fs::create_directories(root_ / "other");
  // Held by this process until the test ends, so the last run also happens while the first folder
  // is still locked.
  const OutputFolderLock first_writer((root_ / "out").string() + "/");
  ASSERT_TRUE(first_writer.Held());
  EXPECT_EQ(Run(kTabulet, {"--run", WriteProject(BaseProject(root_ / "out", 0)).string()}),
            kExitOutputBusy);
  EXPECT_EQ(stderr_, "tabulet: another run is writing into the output folder " +
                         (root_ / "out").string() + "/; nothing generated\n");
  // The lock is in force at this moment and the folder is still empty, so the lock does not leave
  // a file among the pages either.
  EXPECT_TRUE(fs::is_empty(root_ / "out"));
  EXPECT_EQ(Run(kTabulet, {"--run", WriteProject(BaseProject(root_ / "other", 0)).string()}),
            kExitOk)
      << stderr_;
}

// The output folder is looked at before the source is read: a missing one is
// made when the folder above it exists (as copying tools make their
// destination); otherwise the run ends at once with the folder named. The
// source folder is missing too, which a scan would have reported first.
TEST_F(SilentRunTest, MissingOutputFolderIsMadeOrRefusedBeforeTheScan) {
  MakeFile(source_ / "a.txt", 10);
  // The folder above "new" exists, so a single missing level is created and the run succeeds.
  EXPECT_EQ(Run(kTabulet, {"--run", WriteProject(BaseProject(root_ / "new", 0)).string()}), kExitOk)
      << stderr_;
  EXPECT_TRUE(fs::is_regular_file(root_ / "new" / "index.html"));

  // Here two levels are missing, and the run has to refuse.
  auto project = BaseProject(root_ / "no" / "such", 0);
  project["SOURCE"]["FOLDER"] = (root_ / "gone").string() + "/";
  // With both folders missing the status tells the order of the checks: a run that scanned first
  // would end with kExitSourceUnreadable.
  EXPECT_EQ(Run(kTabulet, {"--run", WriteProject(project).string()}), kExitPageFailed);
  EXPECT_EQ(stderr_, "tabulet: nothing generated: the output folder " +
                         (root_ / "no" / "such").string() +
                         "/ does not exist, nor does the folder above it\n");
  // The refusal must not leave the upper level behind as a half-made path.
  EXPECT_FALSE(fs::exists(root_ / "no"));

  // A plain file with the name of the output folder: the path exists, so a test for existence
  // alone would let it through.
  MakeFile(root_ / "plain", 1);
  project = BaseProject(root_ / "plain", 0);
  EXPECT_EQ(Run(kTabulet, {"--run", WriteProject(project).string()}), kExitPageFailed);
  EXPECT_NE(stderr_.find("the output folder " + (root_ / "plain").string() + "/ is not a folder"),
            std::string::npos)
      << stderr_;
}

// A page that cannot be written is named with the system's reason, in the
// language in use, without any system function's name.
TEST_F(SilentRunTest, PageThatCannotBeWrittenIsNamedWithTheReason) {
  MakeFile(source_ / "a.txt", 10);
  // Opening a folder for writing fails for root as well, so this test needs no skip.
  fs::create_directories(root_ / "out" / "index.html");  // a folder where the page belongs
  EXPECT_EQ(Run(kTabulet, {"--run", WriteProject(BaseProject(root_ / "out", 0)).string()}),
            kExitPageFailed);
  // The comparison stops at the opening bracket, because the reason after it is the system's own
  // text.
  EXPECT_TRUE(stderr_.starts_with("tabulet: Error: Cannot open file for writing ... " +
                                  (root_ / "out" / "index.html").string() + " ("))
      << stderr_;
  EXPECT_EQ(stderr_.find("_wfopen"), std::string::npos);
}

TEST_F(SilentRunTest, RunsThatWriteNothingSaySo) {
  MakeFile(source_ / "a.txt", 10);
  fs::create_directories(root_ / "out");

  // Mode 7 is not a known layout. The run names the key and the value and leaves the folder empty
  // instead of choosing another layout.
  auto project = BaseProject(root_ / "out", 7);
  EXPECT_EQ(Run(kTabulet, {"--run", WriteProject(project).string()}), kExitLayoutUnknown);
  EXPECT_NE(stderr_.find("TABLE.MODE 7"), std::string::npos) << stderr_;
  EXPECT_TRUE(fs::is_empty(root_ / "out"));

  // A title or extension that would name a file elsewhere.
  for (const auto& [key, value] : {std::pair{"TITLE", "../escaped"}, std::pair{"EXT", "/.html"}}) {
    // Built anew in each round, so that exactly one key is bad and the message can be tied to it.
    project = BaseProject(root_ / "out", 0);
    project["OUTPUT"][key] = value;
    EXPECT_EQ(Run(kTabulet, {"--run", WriteProject(project).string()}), kExitFieldEmpty);
    EXPECT_NE(stderr_.find(std::string("OUTPUT.") + key), std::string::npos) << stderr_;
    EXPECT_TRUE(fs::is_empty(root_ / "out"));
  }
  // Where "../escaped" with the extension ".html" would lead from the output folder.
  EXPECT_FALSE(fs::exists(root_ / "escaped.html"));

  // A FIFO as the project file, directly or through a link, is refused at once.
  ASSERT_EQ(::mkfifo((root_ / "fifo.kelo").c_str(), 0600), 0);
  fs::create_symlink(root_ / "fifo.kelo", root_ / "link.kelo");
  for (const char* name : {"fifo.kelo", "link.kelo"}) {
    // Opening a FIFO for reading waits until somebody writes to it. Nobody does here, so a program
    // that simply opened the file would hang and Run would not return; the type has to be checked
    // before, and through the link too.
    EXPECT_EQ(Run(kTabulet, {"--run", (root_ / name).string()}), kExitProjectUnreadable);
    EXPECT_NE(stderr_.find("is not a file"), std::string::npos) << stderr_;
  }
}

// The pages of a folder that is gone go with it; files the run did not write
// stay, whatever their names.
TEST_F(SilentRunTest, PagesOfRemovedFoldersAreRemoved) {
  for (const int mode : {2, 3}) {
    const fs::path out = root_ / ("out" + std::to_string(mode));
    fs::create_directories(out);
    // Both modes share the source folder, so it is emptied and built again for each.
    fs::remove_all(source_);
    for (const char* sub : {"Keep", "Private"}) {
      fs::create_directories(source_ / sub);
      MakeFile(source_ / sub / "a.txt", 10);
    }
    auto project = BaseProject(out, mode);
    const fs::path file = WriteProject(project);
    ASSERT_EQ(Run(kTabulet, {"--run", file.string()}), kExitOk) << stderr_;
    // Mode 2 puts the folder pages beside the main page, mode 3 into the folder "index--/0".
    const fs::path folder = mode == 2 ? out : out / "index--" / "0";
    // The source is folder 1, Keep is 2 and Private is 3, so "index-3.html" is the page of
    // Private. The next check confirms this before the test relies on its removal.
    ASSERT_TRUE(fs::exists(folder / "index-3.html"));
    EXPECT_NE(ReadFile(folder / "index-3.html").find("Private"), std::string::npos);
    WriteFile(out / "index-99.html", "mine");  // looks like a page, was never written
    WriteFile(folder / "notes.txt", "mine");

    // The folder stays on disk and is merely excluded, which removes it from the listing just the
    // same. The value is a tagged list with one entry, and "/private/" matches the folder
    // "Private" without regard to case.
    project["SOURCE"]["EXCLUDES"] = "<EXC><NUM>1</NUM><ID0>/private/</ID0></EXC>";
    ASSERT_EQ(Run(kTabulet, {"--run", WriteProject(project).string()}), kExitOk) << stderr_;
    EXPECT_FALSE(fs::exists(folder / "index-3.html")) << mode;
    // Keep still has the number 2, so its page has to survive the clean-up.
    EXPECT_TRUE(fs::exists(folder / "index-2.html")) << mode;
    EXPECT_EQ(ReadFile(out / "index-99.html"), "mine");
    EXPECT_EQ(ReadFile(folder / "notes.txt"), "mine");

    // Back to one page: the bucket folder holding a foreign file stays.
    project["TABLE"]["MODE"] = "0";
    ASSERT_EQ(Run(kTabulet, {"--run", WriteProject(project).string()}), kExitOk) << stderr_;
    // One page now holds everything, so the last folder page must go as well, while the file that
    // no run wrote keeps its folder alive.
    EXPECT_FALSE(fs::exists(folder / "index-2.html")) << mode;
    EXPECT_TRUE(fs::exists(folder / "notes.txt")) << mode;
  }
}

// A page or bucket folder planted as a link never lets a run write elsewhere.
TEST_F(SilentRunTest, LinksInTheOutputAreNeverWrittenThrough) {
  fs::create_directories(source_ / "Sub");
  MakeFile(source_ / "Sub" / "a.txt", 10);
  const fs::path out = root_ / "out";
  fs::create_directories(out);
  fs::create_directories(root_ / "elsewhere");
  WriteFile(root_ / "victim.txt", "precious");
  // Two traps: the main page is a link to a file outside the output folder, and the folder that
  // mode 3 uses is a link to another folder.
  fs::create_symlink(root_ / "victim.txt", out / "index.html");
  fs::create_symlink(root_ / "elsewhere", out / "index--");

  EXPECT_EQ(Run(kTabulet, {"--run", WriteProject(BaseProject(out, 0)).string()}), kExitOk)
      << stderr_;
  EXPECT_EQ(ReadFile(root_ / "victim.txt"), "precious");
  // The link itself is replaced by a real page, so the run can succeed and the file behind the
  // link keeps its contents.
  EXPECT_FALSE(fs::is_symlink(out / "index.html"));

  // A linked folder is treated differently from a linked page: it is not replaced, and the run
  // fails and names it. Nothing may appear in the folder behind the link.
  EXPECT_EQ(Run(kTabulet, {"--run", WriteProject(BaseProject(out, 3)).string()}),
            kExitPageFailed);
  EXPECT_NE(stderr_.find("index--"), std::string::npos) << stderr_;
  EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
}

// Values from a foreign project file never become markup in the page.
TEST_F(SilentRunTest, HostileProjectValuesInjectNothing) {
  MakeFile(source_ / "a.txt", 10);
  const fs::path out = root_ / "out";
  fs::create_directories(out);
  const std::string kScript = "<script>alert(1)</script>";
  auto project = BaseProject(out, 0);
  // Each value tries to leave its place in another way: closing the rule and the style element,
  // opening a rule of its own, starting a comment that swallows the rest, or ending an attribute.
  project["CSS"] = {{"TEXTCOLOR", "red}</style>" + kScript},
                    {"FONTFAM", "x;}body{display:none"},
                    {"GRIDNTH", "#eee}</style>" + kScript},
                    {"H1SIZE", "2em/*"}};
  project["TABLE"]["WIDTH"] = "100%</style>" + kScript;
  project["LINK"] = {{"HOME", "Y"},
                     {"HOMEURL", "x\" onmouseover=\"alert(1)"},
                     {"PREFIX", "javascript:alert(1)//"}};
  project["TEXT"] = {{"HOME", kScript}, {"COLFILE", kScript}, {"MAINTITLE", kScript}};
  // With N the style rules are expected inside the page, with Y in index.css, so both ways of
  // writing them have to withstand the same values.
  for (const std::string extern_css : {"N", "Y"}) {
    project["CSS"]["EXTERN"] = extern_css;
    ASSERT_EQ(Run(kTabulet, {"--run", WriteProject(project).string()}), kExitOk) << stderr_;
    // A refused value does not fail the run. It is left out and named on standard error, so the
    // status alone does not tell a user about it.
    EXPECT_NE(stderr_.find("CSS.TEXTCOLOR"), std::string::npos) << stderr_;
    EXPECT_NE(stderr_.find("LINK.PREFIX"), std::string::npos) << stderr_;
    const std::string page = ReadFile(out / "index.html");
    EXPECT_EQ(page.find("<script"), std::string::npos) << page;
    // The quote belongs to the search: as escaped text the word may stand in the page, as an
    // attribute it may not.
    EXPECT_EQ(page.find("onmouseover=\""), std::string::npos);
    EXPECT_EQ(page.find("javascript:"), std::string::npos);
    EXPECT_EQ(page.find("display:none"), std::string::npos);
    EXPECT_EQ(page.find("/*"), std::string::npos);
    // The refused prefix is replaced by "./", so the file still has a working link.
    EXPECT_NE(page.find("<a href=\"./a.txt\">"), std::string::npos);
    // As many closing as opening braces: a value that ended a rule early or opened one would upset
    // the balance.
    EXPECT_EQ(std::count(page.begin(), page.end(), '{'), std::count(page.begin(), page.end(), '}'));
    if (extern_css == "Y") {
      const std::string css = ReadFile(out / "index.css");
      EXPECT_EQ(css.find("<"), std::string::npos);
      EXPECT_EQ(std::count(css.begin(), css.end(), '{'), std::count(css.begin(), css.end(), '}'));
    }
  }
}

TEST_F(SilentRunTest, OutputInsideTheSourceIsNeverListed) {
  MakeFile(source_ / "a.txt", 10);
  fs::create_directories(source_ / "Sub");
  MakeFile(source_ / "Sub" / "b.txt", 10);
  for (const int mode : {0, 3}) {
    // Source and output are the same folder. The first run finds no pages, the second finds those
    // of the first; if it listed them, the two results would differ.
    const fs::path file = WriteProject(BaseProject(source_, mode));
    ASSERT_EQ(Run(kTabulet, {"--run", file.string()}), 0) << stderr_;
    // Kept with its dates masked, because the second run may fall into another minute.
    const std::string first = MaskDates(ReadFile(source_ / "index.html"));
    ASSERT_EQ(Run(kTabulet, {"--run", file.string()}), 0) << stderr_;
    EXPECT_EQ(MaskDates(ReadFile(source_ / "index.html")), first) << "mode " << mode;
    EXPECT_EQ(first.find("index.html\""), std::string::npos);
    // The first mention of "index--" has to be the link to the page of Sub, not a row for the
    // folder itself. In mode 0 neither text occurs, both searches give npos and the comparison
    // holds too.
    EXPECT_EQ(first.find("index--"), first.find("index--/0/index-2.html"));
  }
}

// "&amp;" has to come last. Done first, it would turn "&amp;lt;" into "&lt;" and the next step
// into "<", although the page shows the text "&lt;".
std::string HtmlUnescape(std::string text) {
  ReplaceAll(text, "&quot;", "\"");
  ReplaceAll(text, "&lt;", "<");
  ReplaceAll(text, "&gt;", ">");
  ReplaceAll(text, "&amp;", "&");
  return text;
}

// Turns "b%20c.jpg" back into "b c.jpg". A percent sign without two hex digits after it is kept as
// it stands, so a name that was not encoded would be looked up unchanged.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() + 0 && std::isxdigit(text[i + 1]) &&
        std::isxdigit(text[i + 2])) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Every relative link of every page leads to an existing file, page or anchor.
void CheckLinks(const fs::path& out) {
  // The keys are canonical paths, the same form that the link targets get below, so a target can
  // be looked up directly.
  std::map<fs::path, std::string> pages;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    const auto name = entry.path().filename().string();
    if (name.starts_with("index") && name.ends_with(".html")) {
      pages[fs::weakly_canonical(entry.path())] = ReadFile(entry.path());
    }
  }
  // Without this an empty folder would pass, because the loop would have nothing to check. The
  // assertion leaves this function only; the calling test goes on.
  ASSERT_FALSE(pages.empty());
  static const std::regex kHref("<a [^>]*href=\"([^\"]*)\"");
  static const std::regex kBase("<base href=\"([^\"]*)\">");
  for (const auto& [page, text] : pages) {
    // One of the test names begins with "<img". Unescaped, it would appear here as a real element.
    EXPECT_EQ(text.find("<img"), std::string::npos) << page;
    std::smatch base;
    fs::path directory = page.parent_path();
    // Relative links count from the base address when the page has one. Only its folder matters,
    // so parent_path drops what follows the last slash, as a browser does.
    if (std::regex_search(text, base, kBase)) directory = (directory / base[1].str()).parent_path();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kHref);
         it != std::sregex_iterator(); ++it) {
      // The layers come off in the reverse order of writing: HTML escapes first, then the split at
      // "#", then the percent signs. Decoding before the split would turn the "%23" of a name such
      // as "a#b.txt" into a separator.
      const std::string address = HtmlUnescape((*it)[1].str());
      if (address.starts_with("http")) continue;
      const size_t hash = address.find('#');
      const std::string path_part = PercentDecode(address.substr(0, hash));
      // An address that begins with "#" has no path and means the page it stands on.
      const fs::path target =
          path_part.empty() ? page : fs::weakly_canonical(directory / path_part);
      EXPECT_TRUE(fs::exists(target)) << address << " in " << page;
      if (hash != std::string::npos) {
        // Checked before at(), which would throw for a target that is not one of the pages. A link
        // with an anchor may therefore lead only to a generated page.
        ASSERT_TRUE(pages.count(target)) << address;
        const std::string anchor = "id=\"" + address.substr(hash + 1) + "\"";
        EXPECT_NE(pages.at(target).find(anchor), std::string::npos) << address;
      }
    }
  }
}

TEST_F(SilentRunTest, AwkwardNamesLinkToTheirFilesAndInjectNothing) {
  // Names that are markup, break out of an attribute, mean something in an address, or are not
  // valid UTF-8. The last has 251 + 4 = 255 bytes, the longest file name common Linux file systems
  // allow.
  const std::vector<std::string> names = {
      "<img src=x onerror=alert(1)>.txt", "a\"b.txt", "a&b.txt", "a#b.txt", "50%.txt",
      "a?b.txt", "back\\slash.txt", "bad\xFF\xFE.txt", "new\nline.txt", "sp ace.txt",
      std::string(251, 'n') + ".txt"};
  // "." is the source folder itself; the other two repeat the trouble in folder names, which also
  // appear in titles and page links.
  for (const auto& folder : {std::string("."), std::string("Sub & <b>Dir</b>"),
                             std::string("x#y?%")}) {
    fs::create_directories(source_ / folder);
    for (const auto& name : names) MakeFile(source_ / folder / name, 100);
  }
  for (const int mode : {0, 1, 2, 3}) {
    for (const char* spaces : {"Y", "N"}) {
      // The output goes into the source folder, so "./" links lead to the real files and
      // CheckLinks can test them on disk. All eight runs share this folder: pages left over from
      // an earlier mode would be checked as well.
      auto project = BaseProject(source_, mode);
      project["LINK"] = {{"SPACES", spaces}, {"UP", "Y"}, {"TOP", "Y"}};
      ASSERT_EQ(Run(kTabulet, {"--run", WriteProject(project).string()}), 0) << stderr_;
      SCOPED_TRACE("mode " + std::to_string(mode) + " spaces " + spaces);
      CheckLinks(source_);
      const std::string page = ReadFile(source_ / "index.html");
      // The name has to appear as readable text; dropping it from the listing would also avoid the
      // markup but fail here.
      EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace tavolin
