// End to end: options set through the command rules the settings page uses,
// the project saved, the real program run without a window (--run), and the
// written pages checked for each option.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "project/project.h"
#include "project/project_file.h"
#include "shell_text.h"
#include "temp_folder.h"
#include "ui/logic/settings/command_rules.h"
#include "ui/logic/settings/list_draft.h"

namespace tavolin {
namespace {

namespace fs = std::filesystem;

// One click on a command link; `answer` is what the user gives the dialog it
// opens: the typed text, the list entry added, or the folder picked.
struct Click {
  std::string command;
  // A switch needs none. For a menu it is the code of the choice, not its shown text, and leaving
  // it out takes the next entry. Text, list and folder commands fail the test without it.
  std::optional<std::string> answer = std::nullopt;
};

struct OptionCase {
  // Also becomes the test's name, so it must stay unique once spaces and punctuation have turned
  // into underscores.
  std::string option;
  std::vector<Click> clicks;
  // In the main page: texts ("re:" begins a regular expression) that must be
  // there, texts that must not, and texts that must appear in this order.
  std::vector<std::string> present;
  // The empty defaults here and below let a case leave out the lists it does not need.
  std::vector<std::string> absent = {};
  std::vector<std::string> in_order = {};
  std::vector<std::string> files = {};  // written beside the main page
};

// GoogleTest finds this by argument lookup and prints the option's name instead of the struct's
// raw bytes.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.option; }

std::string Quote(const std::string& text) { return testing::ShellQuote(text); }
std::string ReadFile(const fs::path& path) { return testing::ReadWholeFile(path); }

// Parent folders are made on the way, so "Sub Folder/deeper/c.txt" needs no setup of its own.
// Binary mode keeps the byte count exact, which the size checks rely on.
void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The three characters of "re:" are cut off and the rest may match anywhere in the page. Other
// texts are compared literally, so dots and brackets in them need no escaping.
bool Contains(const std::string& page, const std::string& wanted) {
  if (wanted.starts_with("re:")) return std::regex_search(page, std::regex(wanted.substr(3)));
  return page.find(wanted) != std::string::npos;
}

class CommandsEndToEnd : public ::testing::TestWithParam<OptionCase> {
 protected:
  void SetUp() override {
    // The expected texts, such as "Up one level", are those of the English file. It is loaded
    // before the project is reset because the reset takes texts from it.
    ASSERT_TRUE(LoadLanguageFile(TAVOLIN_SOURCE_DIR "/res/english.lang", lang_));
    const fs::path src = root_ / "src";
    // 1536 bytes show as ">1 KB<" by default and as ">1,536 B<" in bytes, so one file tells the
    // units apart. Without .hidden the sizes add up to 1536 + 3 + 10 + 2 + 1 + 1 = 1553, the total
    // that the thousands separator case looks for.
    WriteFile(src / "a.txt", std::string(1536, 'a'));
    WriteFile(src / "z.txt", "zzz");
    // The upper-case extension matters: the list draft stores ".JPG" as ".jpg", and the include
    // case expects this file to be found all the same.
    WriteFile(src / "photo.JPG", "0123456789");
    WriteFile(src / ".hidden", "h");
    WriteFile(src / "Sub Folder" / "B File.TXT", "bb");
    WriteFile(src / "Sub Folder" / "deeper" / "c.txt", "c");
    WriteFile(src / "Another" / "x.txt", "x");
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "runtime");
    fs::create_directories(root_ / "out");

    // The reset comes first so that it cannot undo the paths set below.
    ResetProject(settings_.Project, lang_);
    CProject& project = settings_.Project;
    project.SOURCE_FOLDER = src.string() + "/";
    project.OUTPUT_FOLDER = (root_ / "out").string() + "/";
    // Title and extension together give index.html, the page SaveAndRun reads. The names in the
    // files lists, such as index-2.html and index.css, start from the same title.
    project.OUTPUT_TITLE = "index";
    project.OUTPUT_EXT = ".html";
    project.FilePath = (root_ / "options.kelo").string();
    project.FileName = "options.kelo";
  }

  // Plays the part of the user interface for one click: RunCommand says what kind of dialog the
  // command needs, and the answer goes to the function that stores it.
  void Apply(const Click& click) {
    const CommandStep step = RunCommand(click.command, settings_, lang_);
    using Kind = CommandStep::Kind;
    switch (step.kind) {
      // A switch has already been flipped by RunCommand, so nothing is left to apply.
      case Kind::kChanged:
        break;
      case Kind::kAskText:
        ASSERT_TRUE(click.answer) << click.command;
        ASSERT_TRUE(ApplyTextAnswer(click.command, *click.answer, settings_.Project, lang_).stored)
            << click.command << " " << *click.answer;
        break;
      case Kind::kEditList: {
        ASSERT_TRUE(click.answer) << click.command;
        ListDraft draft(settings_.Project, step.includes);
        ASSERT_TRUE(draft.Add(*click.answer));
        // The draft is a copy. Without this step the added entry would never reach the project
        // that is saved.
        draft.StoreInto(settings_.Project);
        ApplyEditedList(settings_.Project);
        break;
      }
      // The modulus wraps from the last entry to the first. With nothing checked, current is -1
      // and the sum gives index 0.
      case Kind::kChooseValue: {
        // Without an answer the user takes the entry below the checked one.
        const std::string code = click.answer
                                     ? *click.answer
                                     : step.choices[(step.current + 1) % step.choices.size()].code;
        ASSERT_TRUE(ApplyChoice(click.command, code, settings_.Project)) << click.command;
        break;
      }
      case Kind::kPickFolder:
        ASSERT_TRUE(click.answer) << click.command;
        // The joined path has no slash at its end; ApplyPickedFolder adds it before storing.
        ASSERT_TRUE(ApplyPickedFolder((root_ / *click.answer).string(), settings_));
        break;
      // Help links and unknown names end up here, so a misspelt command in the table fails instead
      // of testing the defaults.
      default:
        FAIL() << click.command << " changes no option";
    }
    EXPECT_EQ(settings_.Project.Saved, 0) << click.command;
  }

  // Saves the project and runs the program on the saved file; the main page.
  std::string SaveAndRun() {
    // EXPECT is used because GoogleTest's fatal ASSERT forms return without a value and do not
    // compile in a function that returns a string.
    EXPECT_TRUE(SaveProject(settings_.Project));
    // HOME and the runtime folder point into the temporary folder, which keeps the user's own
    // settings out of the run, and TZ=UTC makes the times independent of the machine. Standard
    // error goes to a file so that a failure can show it.
    const std::string command = "HOME=" + Quote((root_ / "home").string()) +
                                " XDG_RUNTIME_DIR=" + Quote((root_ / "runtime").string()) +
                                " TZ=UTC " + Quote(TAVOLIN_BINARY_DIR "/tabulet") + " --run " +
                                Quote(settings_.Project.FilePath) + " >/dev/null 2>" +
                                Quote((root_ / "stderr.txt").string());
    // std::system returns a wait status, not the exit code. WEXITSTATUS means something only once
    // WIFEXITED holds, hence the order of the two tests.
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n"
                                                               << ReadFile(root_ / "stderr.txt");
    return ReadFile(root_ / "out" / "index.html");
  }

  CLanguageTable lang_;
  CAppSettings settings_;
  const TempFolder folder_{"tavolin-options"};
  // Refers to folder_ and must stay declared after it, since members are initialised in the order
  // of their declaration.
  const fs::path& root_ = folder_.Path();
};

TEST_P(CommandsEndToEnd, ThePagesFollowTheOption) {
  const OptionCase& c = GetParam();
  // A fatal failure inside Apply only leaves Apply. The wrapper ends the test as well, so the
  // program is not run with half of the clicks made.
  for (const Click& click : c.clicks) ASSERT_NO_FATAL_FAILURE(Apply(click));
  const std::string page = SaveAndRun();
  // An empty page would pass all the checks for absent texts, so it is ruled out first.
  ASSERT_FALSE(page.empty()) << c.option;
  for (const std::string& wanted : c.present)
    EXPECT_TRUE(Contains(page, wanted)) << c.option << ": missing " << wanted;
  for (const std::string& unwanted : c.absent)
    EXPECT_FALSE(Contains(page, unwanted)) << c.option << ": unexpected " << unwanted;
  // Each search starts behind the previous match. For files by name, descending, a page listing
  // a.txt first would match z.txt and then find no a.txt after it. When a text is missing the
  // position stays put, so the remaining ones are still looked for.
  size_t at = 0;
  for (const std::string& next : c.in_order) {
    const size_t found = page.find(next, at);
    EXPECT_NE(found, std::string::npos) << c.option << ": " << next << " not after position " << at;
    if (found != std::string::npos) at = found + next.size();
  }
  // The names are relative to the output folder and may include folders, as in
  // "index--/0/index-2.html".
  for (const std::string& file : c.files)
    EXPECT_TRUE(fs::exists(root_ / "out" / file)) << c.option << ": no " << file;
}

// Each case starts from a new project, so repeated clicks count from its defaults: one click on
// mode gives a single table, two give a page per folder, three put those pages in numbered
// folders. Some cases need a helper click, as "no row lines" sets a line colour found nowhere else
// to have something to search for. In the patterns, [^}]* keeps a match inside one style rule.
const OptionCase kOptions[] = {
    {"defaults",
     {},
     {"<title>Index of Files</title>", ">a.txt</a>", "Folder: Sub Folder", "Up one level",
      ">1 KB<"},
     {".hidden", "Back to top", ">1,536 B<"}},
    {"source folder", {{"selectfolder", "src/Sub Folder"}}, {">B File.TXT</a>"}, {"a.txt"}},
    {"no sub-folders", {{"subfolder"}}, {">a.txt</a>"}, {"B File.TXT", "Folder: Sub Folder"}},
    {"include list", {{"includes", ".JPG"}}, {">photo.JPG</a>"}, {"a.txt", "B File.TXT"}},
    {"exclude list", {{"excludes", "Sub Folder"}}, {">a.txt</a>"}, {"B File.TXT", "c.txt"}},
    {"hidden entries", {{"syshid"}}, {">.hidden</a>"}},
    {"files by name, descending",
     {{"sortfiles"}},
     {},
     {},
     {">z.txt</a>", ">photo.JPG</a>", ">a.txt</a>"}},
    {"folders by name, descending",
     {{"sortfolders"}},
     {},
     {},
     {"Folder: Sub Folder", "Folder: Another"}},
    {"one table of all files", {{"mode"}}, {"Sub Folder/B File.TXT"}, {"<h2"}},
    {"one page per folder", {{"mode"}, {"mode"}}, {}, {}, {}, {"index-2.html"}},
    {"pages in numbered folders",
     {{"mode"}, {"mode"}, {"mode"}},
     {},
     {},
     {},
     {"index--/0/index-2.html"}},
    {"table width", {{"wtable", " 800PX "}}, {"width: 800px;"}},
    {"centred", {{"walign"}}, {"margin: 0 auto;"}},
    {"right", {{"walign"}, {"walign"}}, {"margin: 0 0 0 auto;"}},
    {"no size column", {{"wsize", "0"}}, {}, {"class=\"col-size\""}},
    {"name column width", {{"wfile", "AUTO"}}, {"re:\\.col-file\\s*\\{\\s*width: auto;"}},
    {"no date column", {{"wdate", "0"}}, {}, {"class=\"col-date\""}},
    {"description column",
     {{"wcustom", "15%"}, {"coldesc", "Notes"}},
     {"class=\"col-cust\">Notes<"}},
    {"column order", {{"colorder"}}, {}, {}, {"class=\"col-file\"", "class=\"col-size\""}},
    {"no summary", {{"summary"}}, {}, {"Total:"}},
    {"no header", {{"header"}}, {}, {"<thead>"}},
    {"links open a new window", {{"linkfiles"}}, {"href=\"./a.txt\" target=\"_blank\">a.txt</a>"}},
    {"names without links", {{"linkfiles"}, {"linkfiles"}}, {"a.txt"}, {"href=\"./a.txt\""}},
    {"link prefix",
     {{"linkprefix", "https://files.example.com/pub/"}},
     {"href=\"https://files.example.com/pub/a.txt\""}},
    {"home link",
     {{"linkhome"}, {"linkurl", "https://example.com/start.html"}, {"hometext", "Start"}},
     {"href=\"https://example.com/start.html\">Start</a>"}},
    {"top links", {{"linktop"}, {"roottext", "To the top"}}, {">To the top</a>"}},
    {"no up links", {{"linkup"}}, {}, {"Up one level"}},
    {"up link text", {{"uptext", "Parent folder"}}, {">Parent folder</a>"}},
    {"spaces kept", {{"convertspaces"}}, {"href=\"./Sub Folder/B File.TXT\""}},
    {"addresses in lower case", {{"converturi"}}, {"href=\"./sub%20folder/b%20file.txt\""}},
    {"names in upper case", {{"convertfn"}, {"convertfn"}}, {">B FILE.TXT</a>"}},
    {"day.month.year", {{"dateformat"}}, {"re:\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d"}},
    {"no creation line", {{"createdate"}}, {}, {"Created with"}},
    {"sizes in bytes", {{"sizeunit"}, {"sizeunit"}}, {">1,536 B<"}, {">1 KB<"}},
    {"point as thousands separator", {{"sizets"}, {"sizets"}}, {"(1.553 Bytes)"}},
    {"no folder sizes", {{"foldersize"}}, {"&lt;DIR&gt;"}},
    {"titles and texts",
     {{"maintitle", "My Listing"},
      {"foldertitle", "Directory:"},
      {"colsize", "Bytes"},
      {"colfile", "File name"},
      {"coldate", "Changed"},
      {"texttotal", "Sum:"},
      {"textin", "within"},
      {"textfile", "items"}},
     {"<title>My Listing</title>", "<h1 id=\"F1F\">My Listing</h1>", "Directory: Sub Folder",
      ">Bytes<", ">File name<", ">Changed<", "Sum:", " within ", " items<"}},
    {"fonts and sizes",
     {{"fontfam", "Verdana, sans-serif"},
      {"fontsize", "15px"},
      {"h1size", "3em"},
      {"h2size", "2em"},
      {"h3size", "0.9em"}},
     {"font-family: Verdana, sans-serif;", "font-size: 15px;", "font-size: 3em;", "font-size: 2em;",
      "font-size: 0.9em;"}},
    {"colours",
     {{"textcolor", "#111111"},
      {"backcolor", "#FAFAFA"},
      {"linecolor", "#ABCDEF"},
      {"h1color", "#A10000"},
      {"h2color", "#A20000"},
      {"h3color", "#A30000"},
      {"linkcolor", "#B10000"},
      {"hovercolor", "#B20000"},
      {"flcolor", "#B30000"},
      {"fscolor", "#B40000"},
      {"gridnth", "#C10000"}},
     {"color: #111111;", "background-color: #FAFAFA;", "solid #ABCDEF",
      "re:tbody > tr > td\\s*\\{[^}]*#ABCDEF", "color: #A10000;", "color: #A20000;",
      "color: #A30000;", "color: #B10000;", "color: #B20000;", "color: #B30000;", "color: #B40000;",
      "background-color: #C10000;"}},
    {"no row lines",
     {{"lines"}, {"linecolor", "#ABCDEF"}},
     {},
     {"re:tbody > tr > td\\s*\\{[^}]*#ABCDEF"}},
    {"no grid colour", {{"gridnth", ""}}, {}, {"nth-child(even)"}},
    {"external style sheet", {{"externcss"}}, {"index.css"}, {"<style"}, {}, {"index.css"}},
    {"modern look", {{"modern"}}, {"<meta name=\"viewport\"", "<th scope=\"col\""}},
    {"filter and sort", {{"filter"}}, {"<script>"}},
    {"machine readable listing", {{"json"}}, {}, {}, {}, {"index.json"}},
    {"page forms on and off again",
     {{"modern"}, {"filter"}, {"json"}, {"modern"}, {"filter"}, {"json"}},
     {},
     {"viewport", "<script", "scope=\"col\""}},
};

// GoogleTest accepts only letters, digits and underscores here, so "no sub-folders" becomes
// no_sub_folders.
INSTANTIATE_TEST_SUITE_P(Options, CommandsEndToEnd, ::testing::ValuesIn(kOptions),
                         [](const ::testing::TestParamInfo<OptionCase>& info) {
                           std::string name;
                           // The cast in the loop is needed because isalnum is undefined for
                           // negative values, which a plain char can hold.
                           for (const char ch : info.param.option)
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

}  // namespace
}  // namespace tavolin
