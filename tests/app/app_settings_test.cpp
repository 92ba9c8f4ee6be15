/*
 * Checks how a start turns the program path, the documents folder, config.ini and a language file
 * into settings, and what it sends over the network. The fixture builds a temporary program folder
 * and hands InitApplication a FakePlatform, which supplies the paths and records errors and
 * questions instead of showing them. Table tests rewrite config.ini for each row and start with
 * new settings, so no value carries over from the row before. SetUp switches the silent run on; a
 * test of the update check has to set SilentRun to 0 and point UPDATEURL at the local machine
 * first. The last test covers the text of the window title.
 */
#include "app/app_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/linux_platform.h"
#include "base/test_http_server.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

namespace fs = std::filesystem;
using testing::TestHttpServer;

// Makes the parent folders first, because an ofstream does not create them. An existing file is
// cut to nothing before the write, which lets a loop replace config.ini row by row. The temporary
// stream closes at the end of its statement, so the bytes are in the file before the next call
// reads it.
void WriteFile(const std::string& path, std::string_view bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A language file in UTF-8 with its byte-order mark.
std::string LanguageFile(std::string_view untitled) {
  // The literal is split after the mark on purpose: a hex escape takes in all hex digits that
  // follow, so "\xBF0000" would be read as one oversized escape. Entry 0000 is the one the tests
  // read back through Text(0).
  return "\xEF\xBB\xBF" "0000=" + std::string(untitled) +
         "\r\n0031=http://tavolin.example.com/download\r\n0040=Update\r\n"
         "0041=A newer version is available. Download it?\r\n";
}

// Answers no to each question and keeps caption and text joined by "|", so that a test can compare
// both in one string. OpenUrl does nothing, so a test never starts a browser.
struct FakePrompt : UpdatePrompt {
  std::vector<std::string> questions;
  bool AskYesNo(std::string_view caption, std::string_view text) override {
    questions.push_back(std::string(caption) + "|" + std::string(text));
    return false;
  }
  void OpenUrl(std::string_view) override {}
};

// Its paths are plain fields that a test sets before the start. The object can be copied, and the
// update test uses this to begin each row with an empty record of questions.
class FakePlatform : public Platform {
 public:
  std::string program_path;
  std::string documents;
  std::vector<std::pair<std::string, std::string>> errors;
  FakePrompt prompt;
  bool has_window = false;

  std::string ProgramPath() const override { return program_path; }
  std::string DocumentsFolder() const override { return documents; }
  void ShowError(std::string_view caption, std::string_view text) override {
    // emplace_back builds both strings directly from the views. That conversion is explicit, so
    // push_back({caption, text}) would not compile.
    errors.emplace_back(caption, text);
  }
  // The null pointer stands for a start that has no window yet. The pointer belongs to this object
  // and is valid only as long as the object lives.
  UpdatePrompt* Prompt() override { return has_window ? &prompt : nullptr; }
};

// A program folder with res/english.lang and an empty documents folder.
class InitApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp also skips the test body, so no test goes on with paths built from
    // an empty root.
    ASSERT_FALSE(root_.Path().empty());
    programFolder_ = root_.Slash() + "program/";
    WriteFile(programFolder_ + "res/english.lang", LanguageFile("Untitled"));
    platform_.program_path = programFolder_ + "tabulet";
    // Only named here, not created: the tests without a config.ini rely on the start to make the
    // folders below it.
    platform_.documents = root_.Slash() + "home/Documents";
    settings_.SilentRun = 1;  // no network unless a test asks for it
  }

  // Spelled out from the root instead of being read from settings_, so that a changed folder name
  // makes the comparisons fail. The closing slash lets file names be appended directly.
  std::string DataFolder() const { return root_.Slash() + "home/Documents/Vornat Tavolin/"; }
  // WriteFile also creates the data folder on the way. A test that wants to see the start create
  // this folder must not call this first.
  void WriteConfig(std::string_view text) { WriteFile(DataFolder() + "config.ini", text); }
  InitResult Init() { return InitApplication(settings_, lang_, platform_); }

  TempFolder root_{"tavolin-appset"};
  std::string programFolder_;
  FakePlatform platform_;
  CAppSettings settings_;
  CLanguageTable lang_;
};

// The part after the last slash has to equal "tabulet" as a whole, without regard to case:
// "tabulet2", "mytabulet" and "tabulet/other" are refused. A bare "tabulet" without any folder is
// refused too.
TEST_F(InitApplicationTest, ProgramFileNameMustBeTabulet) {
  struct Case {
    std::string path;
    bool proceeds;
  };
  const Case cases[] = {
      {programFolder_ + "tabulet", true},
      {programFolder_ + "TABULET", true},
      {" \t" + programFolder_ + "tabulet", true},  // leading blanks go
      {"\"" + programFolder_ + "tabulet\"", false},  // a quote is part of a Linux name
      {programFolder_ + "tabulet2", false},
      {programFolder_ + "mytabulet", false},
      {programFolder_ + "tabulet/other", false},
      {"tabulet", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // New objects for each row: the empty DataFolder and the empty entry 0 expected of a refused
    // row would otherwise still hold the values of an accepted one.
    CAppSettings settings;
    CLanguageTable lang;
    settings.SilentRun = 1;
    platform_.program_path = c.path;
    const InitResult result = InitApplication(settings, lang, platform_);
    EXPECT_EQ(result.proceed, c.proceeds) << c.path;
    // A refused name ends with -1, which a shell sees as 255; the silent-run tests expect that
    // number from a renamed copy of the program.
    EXPECT_EQ(result.exit_code, c.proceeds ? 0 : -1) << c.path;
    if (c.proceeds) {
      // This holds for the row with leading blanks as well, so the blanks must be gone from the
      // folder and not just from the name test.
      EXPECT_EQ(settings.ProgramFolder, programFolder_);
    } else {
      // Nothing is read or created before the name test.
      EXPECT_EQ(settings.DataFolder, "") << c.path;
      EXPECT_EQ(lang.Text(0), "") << c.path;
    }
    EXPECT_TRUE(platform_.errors.empty()) << c.path;
  }
}

// SetUp writes no config.ini and makes no documents folder, so the start has to create the missing
// levels down to "Vornat Tavolin" itself, and each setting must come from its default.
TEST_F(InitApplicationTest, FoldersAndDefaultsWithoutConfig) {
  const InitResult result = Init();
  ASSERT_TRUE(result.proceed);
  EXPECT_EQ(settings_.DataFolder, DataFolder());
  EXPECT_TRUE(fs::is_directory(DataFolder()));
  EXPECT_EQ(settings_.ConfigPath, DataFolder() + "config.ini");
  EXPECT_FALSE(fs::exists(settings_.ConfigPath));  // reading never creates it
  EXPECT_EQ(settings_.AUTOUPDATE, 0);              // nothing goes online before the user said yes
  EXPECT_EQ(settings_.LANGFILE, "english.lang");
  EXPECT_EQ(settings_.LanguageId, 0);
  EXPECT_EQ(settings_.MRUSFOLDER, DataFolder());
  EXPECT_EQ(settings_.MRUOFOLDER, DataFolder());
  EXPECT_EQ(settings_.MRUPFOLDER, DataFolder());
  EXPECT_EQ(settings_.UPDATEURL, kDefaultUpdateUrl);
  EXPECT_EQ(lang_.Text(0), "Untitled");
}

// Two results are kept apart here: AUTOUPDATE is 1 for the value 1 alone, while ask_auto_update
// says whether the key is absent.
TEST_F(InitApplicationTest, AutoUpdateIsOnOnlyForOne) {
  struct Case {
    const char* config;
    uint8_t flag;
  };
  const Case cases[] = {
      {"[CONFIG]\r\nAUTOUPDATE=1\r\n", 1},          {"[config]\r\nautoupdate = 1 \r\n", 1},
      {"[CONFIG]\r\nAUTOUPDATE=0\r\n", 0},          {"[CONFIG]\r\nAUTOUPDATE=2\r\n", 0},
      {"[CONFIG]\r\nAUTOUPDATE=yes\r\n", 0},        {"[CONFIG]\r\nAUTOUPDATE=\r\n", 0},
      {"[CONFIG]\r\nLANGFILE=english.lang\r\n", 0},  // never answered: asked by the window
  };
  for (const Case& c : cases) {
    WriteConfig(c.config);
    CAppSettings settings;
    settings.SilentRun = 1;
    const InitResult result = InitApplication(settings, lang_, platform_);
    ASSERT_TRUE(result.proceed) << c.config;
    EXPECT_EQ(settings.AUTOUPDATE, c.flag) << c.config;
    // The expected answer is taken from the row's own text. "AUTOUPDATE=" with no value counts as
    // answered, so nothing is asked; the row that has only LANGFILE has no answer yet and expects
    // true, even in a silent run.
    EXPECT_EQ(result.ask_auto_update, !ContainsNoCase(c.config, "autoupdate")) << c.config;
  }
}

TEST_F(InitApplicationTest, RecentFoldersAreTrimmedCutAndDefaultToDataFolder) {
  // One slash and 300 letters make 301 characters. The start keeps 259 of them, the slash and 258
  // letters, without reporting an error.
  const std::string long_folder = "/" + std::string(300, 'x');
  WriteConfig("[CONFIG]\r\nMRUSFOLDER=  /src/a b/  \r\nMRUPFOLDER=\r\nMRUOFOLDER=" +
              long_folder + "\r\nUPDATEURL=http://127.0.0.1:1/sub\r\n");
  ASSERT_TRUE(Init().proceed);
  EXPECT_EQ(settings_.MRUSFOLDER, "/src/a b/");
  EXPECT_EQ(settings_.MRUPFOLDER, DataFolder());
  EXPECT_EQ(settings_.MRUOFOLDER, long_folder.substr(0, 259));
  // The address in the file ends in "/sub"; the start adds the closing slash, so that paths can be
  // appended to it.
  EXPECT_EQ(settings_.UPDATEURL, "http://127.0.0.1:1/sub/");
}

// The files on disk have lower-case names, so "Deutsch.LANG" is found on a case-sensitive file
// system only if the start lowers the name first. The language number does not need the exact
// name: "mydeutsch.lang.bak" gives 1 as well.
TEST_F(InitApplicationTest, LanguageFileChoosesLanguage) {
  WriteFile(programFolder_ + "res/deutsch.lang", LanguageFile("Unbenannt"));
  WriteFile(programFolder_ + "res/mydeutsch.lang.bak", LanguageFile("Sicherung"));
  struct Case {
    const char* config;
    const char* langfile;
    int32_t language;
    const char* entry0;
  };
  const Case cases[] = {
      {"[CONFIG]\r\nLANGFILE=Deutsch.LANG\r\n", "deutsch.lang", 1, "Unbenannt"},
      {"[CONFIG]\r\nLANGFILE=mydeutsch.lang.bak\r\n", "mydeutsch.lang.bak", 1, "Sicherung"},
      {"[CONFIG]\r\nLANGFILE=English.lang\r\n", "english.lang", 0, "Untitled"},
      {"[CONFIG]\r\nLANGFILE=\r\n", "english.lang", 0, "Untitled"},
      {"", "english.lang", 0, "Untitled"},
      // Only a file name: a path would read a file outside res/.
      {"[CONFIG]\r\nLANGFILE=../res/deutsch.lang\r\n", "english.lang", 0, "Untitled"},
      {"[CONFIG]\r\nLANGFILE=..\r\n", "english.lang", 0, "Untitled"},
  };
  // lang_ is shared by the rows while the settings are new. Where neighbouring rows differ, as
  // "Sicherung" and "Untitled" do, this also shows that a load replaces the old entry.
  // "../res/deutsch.lang" exists, so following that path would show up as "Unbenannt".
  for (const Case& c : cases) {
    WriteConfig(c.config);
    CAppSettings settings;
    settings.SilentRun = 1;
    ASSERT_TRUE(InitApplication(settings, lang_, platform_).proceed) << c.config;
    EXPECT_EQ(settings.LANGFILE, c.langfile) << c.config;
    EXPECT_EQ(settings.LanguageId, c.language) << c.config;
    EXPECT_EQ(lang_.Text(0), c.entry0) << c.config;
  }
}

// A named language file that is missing ends the start even though english.lang is there; only an
// empty or unusable name falls back to it. The exit code is 0, so a caller has to look at proceed
// or language_missing.
TEST_F(InitApplicationTest, MissingLanguageFileIsReportedInWindowRun) {
  WriteConfig("[CONFIG]\r\nLANGFILE=french.lang\r\nUPDATEURL=http://127.0.0.1:9/\r\n");
  settings_.SilentRun = 0;
  platform_.has_window = true;
  const InitResult result = Init();
  EXPECT_FALSE(result.proceed);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(result.language_missing);
  ASSERT_EQ(platform_.errors.size(), 1u);
  EXPECT_EQ(platform_.errors[0].first, "Critical Error");
  EXPECT_EQ(platform_.errors[0].second,
            "Language file not found or damaged.\nPlease re-install the software.");
}

TEST_F(InitApplicationTest, MissingLanguageFileInSilentRunGoesToStandardError) {
  // Quotes and apostrophes are ordinary characters of a Linux path: a program
  // folder holding one still finds its language file.
  const std::string folder = root_.Slash() + "it's \"here\"/";
  WriteFile(folder + "res/english.lang", LanguageFile("Untitled"));

  // Replaces the two path methods and inherits the rest, so the error goes through the real
  // ShowError of LinuxPlatform and can be captured below.
  class SilentPlatform : public LinuxPlatform {
   public:
    std::string program_path;
    std::string documents;
    std::string ProgramPath() const override { return program_path; }
    std::string DocumentsFolder() const override { return documents; }
  } platform;
  platform.program_path = folder + "tabulet";
  platform.documents = platform_.documents;
  settings_.SilentRun = 1;
  // This first start must succeed; it shows that the quotes in the folder name do no harm, so the
  // failure after the removal can only come from the missing file.
  EXPECT_TRUE(InitApplication(settings_, lang_, platform).proceed);
  EXPECT_EQ(settings_.ProgramFolder, folder);

  std::filesystem::remove(folder + "res/english.lang");
  ::testing::internal::CaptureStderr();
  const InitResult result = InitApplication(settings_, lang_, platform);
  const std::string output = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(result.proceed);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(result.language_missing);
  // Caption and text are joined by ": " and closed by a line end; the line break inside the
  // message stays as it is.
  EXPECT_EQ(output,
            "Critical Error: Language file not found or damaged.\nPlease re-install the "
            "software.\n");
}

TEST_F(InitApplicationTest, DataFolderThatCannotBeCreatedLeavesDefaults) {
  WriteFile(root_.Slash() + "plainfile", "not a folder");
  // A folder below a plain file cannot be created by any user, root included, so the test does not
  // depend on permissions.
  platform_.documents = root_.Slash() + "plainfile";
  const InitResult result = Init();
  EXPECT_TRUE(result.proceed);
  EXPECT_TRUE(platform_.errors.empty());
  // DataFolder keeps the path although nothing exists there: a filled DataFolder does not prove
  // that the folder could be made.
  EXPECT_EQ(settings_.DataFolder, root_.Slash() + "plainfile/Vornat Tavolin/");
  EXPECT_EQ(settings_.AUTOUPDATE, 0);
  EXPECT_EQ(settings_.LANGFILE, "english.lang");
  EXPECT_EQ(settings_.MRUPFOLDER, settings_.DataFolder);
}

// With no documents folder the paths must stay empty and not turn into something like "/Vornat
// Tavolin/" at the top of the file system.
TEST_F(InitApplicationTest, NoDocumentsFolderLeavesDataFolderEmpty) {
  platform_.documents = "";
  ASSERT_TRUE(Init().proceed);
  EXPECT_EQ(settings_.DataFolder, "");
  EXPECT_EQ(settings_.ConfigPath, "");
  EXPECT_EQ(settings_.MRUSFOLDER, "");
  EXPECT_EQ(settings_.LANGFILE, "english.lang");
}

TEST_F(InitApplicationTest, WindowRunSurvivesRefusedServer) {
  // The test counts on no server listening at this local port, so the connection is refused at
  // once and nothing leaves the machine.
  WriteConfig("[CONFIG]\r\nAUTOUPDATE=1\r\nUPDATEURL=http://127.0.0.1:9/\r\n");
  settings_.SilentRun = 0;
  platform_.has_window = true;
  EXPECT_TRUE(Init().proceed);
  // -1 means that no version was received. The user is neither asked nor shown an error, and the
  // start goes on.
  EXPECT_EQ(settings_.Update.V, -1);
  EXPECT_TRUE(platform_.prompt.questions.empty());
  EXPECT_TRUE(platform_.errors.empty());
}

// What the vendor server sees, and whether the notice is shown, by run and config.
TEST_F(InitApplicationTest, UpdateCheckAndFirstStartRequest) {
  TestHttpServer server;
  // The server offers 3.5, which is above the 3.4 in the window title, so a start with a window
  // has a reason to ask.
  server.Serve("download/online-update-KELO.txt", "<V>3</V><M>5</M><B>0</B><R>1</R><Y>2024</Y>");
  WriteFile(programFolder_ + "res/deutsch.lang", LanguageFile("Unbenannt"));
  struct Case {
    const char* config_lines;  // section CONFIG
    const char* window_lines;  // section WINDOW
    uint8_t silent;
    bool window;
    std::vector<std::string> requests;
    size_t questions;
  };
  const std::string fetch = "/download/online-update-KELO.txt";
  // The install request goes out when section WINDOW has no usable TOP: missing, empty or "UNK".
  // TOP=120 shows an earlier start, and only the version file is fetched. The vectors are compared
  // in order, so the fetch has to come first.
  const Case cases[] = {
      {"AUTOUPDATE=1\r\n", "", 0, true, {fetch, "/install/KELO-EN"}, 1},
      {"AUTOUPDATE=1\r\nLANGFILE=deutsch.lang\r\n", "", 0, true, {fetch, "/install/KELO-DE"}, 1},
      {"AUTOUPDATE=1\r\n", "TOP=120\r\n", 0, true, {fetch}, 1},
      {"AUTOUPDATE=1\r\n", "TOP= UNK \r\n", 0, true, {fetch, "/install/KELO-EN"}, 1},
      {"AUTOUPDATE=1\r\n", "TOP=\r\n", 0, false, {fetch, "/install/KELO-EN"}, 0},  // no window yet
      // Switched off or never answered: nothing goes online.
      {"AUTOUPDATE=0\r\n", "TOP=120\r\n", 0, true, {}, 0},
      {"", "", 0, true, {}, 0},
      {"AUTOUPDATE=1\r\n", "", 1, true, {}, 0},  // a silent run never uses the network
  };
  for (const Case& c : cases) {
    // The server's log runs on through all rows. The length is noted before the start, and only
    // the entries after it belong to this row.
    const size_t seen_before = server.Requests().size();
    // The row's own lines for CONFIG have to stand before the [WINDOW] header, or they would fall
    // into the wrong section.
    WriteConfig("[CONFIG]\r\nUPDATEURL=" + server.Url() + "\r\n" + c.config_lines +
                "[WINDOW]\r\n" + c.window_lines);
    CAppSettings settings;
    settings.SilentRun = c.silent;
    // platform_ itself is never started in this test, so each copy begins with no questions
    // recorded.
    FakePlatform platform = platform_;
    platform.has_window = c.window;
    ASSERT_TRUE(InitApplication(settings, lang_, platform).proceed) << c.config_lines;

    std::vector<std::string> paths;
    const auto requests = server.Requests();
    for (size_t i = seen_before; i < requests.size(); ++i) paths.push_back(requests[i].path);
    EXPECT_EQ(paths, c.requests) << c.config_lines << c.window_lines;
    EXPECT_EQ(platform.prompt.questions.size(), c.questions) << c.config_lines << c.window_lines;
    if (c.questions > 0) {
      EXPECT_EQ(platform.prompt.questions[0], "Update|A newer version is available. Download it?");
    }
    EXPECT_EQ(settings.Update.V, c.requests.empty() ? -1 : 3) << c.config_lines;
  }
}

// The window asks the server itself, after it is shown: initialisation then
// stays off the network and hands over what the check needs.
TEST_F(InitApplicationTest, WindowCanLeaveTheUpdateCheckToTheCaller) {
  TestHttpServer server;
  server.Serve("download/online-update-KELO.txt", "<V>3</V><M>5</M><B>0</B><R>1</R><Y>2024</Y>");
  WriteFile(programFolder_ + "res/deutsch.lang", LanguageFile("Unbenannt"));
  // There is no AUTOUPDATE here, yet update_check is filled and the check below goes online. A
  // caller has to look at the user's answer itself before it runs the check.
  WriteConfig("[CONFIG]\r\nUPDATEURL=" + server.Url() + "\r\nLANGFILE=deutsch.lang\r\n");
  settings_.SilentRun = 0;
  platform_.has_window = true;
  const InitResult result = InitApplication(settings_, lang_, platform_, UpdateCheckTiming::kByCaller);
  ASSERT_TRUE(result.proceed);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(settings_.Update.V, -1);
  EXPECT_EQ(result.update_check.update_url, server.Url());
  EXPECT_EQ(result.update_check.language_code, "DE");
  EXPECT_TRUE(result.update_check.first_start);

  // Works from the handed-over values alone and returns the version. It puts no question to the
  // user, which the last line confirms; showing the notice is left to the caller.
  const UpdateInfo info = RunStartupUpdateCheck(result.update_check);
  EXPECT_EQ(info.V, 3);
  EXPECT_EQ(info.M, 5);
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[1].path, "/install/KELO-DE");
  EXPECT_TRUE(platform_.prompt.questions.empty());
}

// UpdateWindowTitle also changes the project: an empty FileName is replaced by entry 0 of the
// language table. After the call an empty name can no longer be used to recognise a new project.
// Saved equal to 0 adds " *" at the end.
TEST(UpdateWindowTitle, NameAndUnsavedMark) {
  CLanguageTable lang;
  lang.Set(0, "Untitled");
  struct Case {
    const char* file_name;
    uint8_t saved;
    const char* title;
    const char* file_name_after;
  };
  const Case cases[] = {
      {"", 1, "Vornat Tavolin 3.4 - Untitled", "Untitled"},
      {"", 0, "Vornat Tavolin 3.4 - Untitled *", "Untitled"},
      {"Plan.kelo", 0, "Vornat Tavolin 3.4 - Plan.kelo *", "Plan.kelo"},
      {"Plan.kelo", 1, "Vornat Tavolin 3.4 - Plan.kelo", "Plan.kelo"},
  };
  for (const Case& c : cases) {
    CAppSettings settings;
    settings.Project.FileName = c.file_name;
    settings.Project.Saved = c.saved;
    EXPECT_EQ(UpdateWindowTitle(settings, lang), c.title);
    EXPECT_EQ(settings.Project.FileName, c.file_name_after);
  }
}

}  // namespace
}  // namespace tavolin
