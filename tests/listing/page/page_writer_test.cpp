/*
 * Builds small folder trees in memory, lets PageWriter write them as HTML into a temporary folder
 * and compares the files with the expected text. Most tests go through PageRun, which holds the
 * project, the cancel flag and the recording reporter, picks the writer's entry point from
 * TABLE_MODE and reads pages back with dates masked. The trees come from Folder and AddFile, and
 * FillTotals must run after the last file is added, because the pages print totals and leave out
 * folders with nothing below them. The expected text is put together from shared section builders,
 * so one change in the markup shows in several tests. The later tests cover failures, cancelling,
 * folders swapped during a run, and very deep trees.
 */
#include "listing/page/page_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "base/html_escape.h"
#include "listing/links.h"
#include "listing/look/modern_look.h"
#include "listing/page/page_head.h"
#include "listing/page/page_test_support.h"
#include "listing/tree/tree.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

using testing::DefaultProject;
using testing::MaskDates;
using testing::ReadBytes;
using testing::ReadPage;
using testing::RecordingReporter;

// One time for the folders and files built here. Its value does not matter to the comparisons,
// since PageRun::Page turns printed dates into DATE.
constexpr int64_t kSomeTime = 1686825000;
constexpr std::string_view kBodyStart = "<body>\n<div class=\"kelo\">\n";
constexpr std::string_view kPageEnd = "</div>\n</body>\n</html>\n";
constexpr std::string_view kProductUrl = "https://www.example.com/tavolin/";

// `relPath` documents the folder's place; the writer builds paths from the
// names up the parent chain.
CFolderNode Folder(uint64_t id, uint64_t parent, std::string name,
                   [[maybe_unused]] std::string_view relPath) {
  CFolderNode folder;
  // In the trees of these tests the root has id 1 and parent 0, and folder n stands at index n - 1
  // of the list. Some tests index by that rule, so a new folder must be appended with the next
  // free id.
  folder.Id = id;
  folder.ParentId = parent;
  folder.Name = std::move(name);
  folder.Modified = kSomeTime;
  return folder;
}

void AddFile(CFolderNode& folder, std::string name, uint64_t size) {
  folder.Files.push_back(CFileEntry{std::move(name), kSomeTime, size});
  // The own counters must keep step with the file list, because FillTotals adds up these counters
  // and does not look at the files.
  folder.OwnSize += size;
  folder.OwnFiles += 1;
}

// Fills the totals as the scan does: own files plus everything below. Parents
// come before their children in the lists built here.
void FillTotals(FolderTree& tree) {
  // Starting again from the own values makes a second call give the same totals instead of
  // counting twice.
  for (CFolderNode& folder : tree.Folders) {
    folder.TotalSize = folder.OwnSize;
    folder.TotalFiles = folder.OwnFiles;
  }
  // Going from the last folder to the first, a folder's total is complete before it is added to
  // its parent. In NavigationTree the 2048 bytes of B reach A first and then the root, which ends
  // at 10 + 2048 + 0 = 2058 bytes in 3 files. The root's parent id 0 matches no folder. The test
  // in the loop head compares before it subtracts, so the unsigned index stops at 0 without
  // wrapping.
  for (size_t i = tree.Folders.size(); i-- > 0;) {
    for (CFolderNode& parent : tree.Folders) {
      if (parent.Id == tree.Folders[i].ParentId) {
        parent.TotalSize += tree.Folders[i].TotalSize;
        parent.TotalFiles += tree.Folders[i].TotalFiles;
      }
    }
  }
}

// a.txt (1536 bytes) and Photos/b c.jpg (2000000 bytes).
FolderTree ExampleTree() {
  FolderTree tree;
  tree.Folders.push_back(Folder(1, 0, "/", "/"));
  tree.Folders.push_back(Folder(2, 1, "Photos", "/Photos/"));
  AddFile(tree.Folders[0], "a.txt", 1536);
  AddFile(tree.Folders[1], "b c.jpg", 2000000);
  // Leaves the root with 2001536 bytes in 2 files and Photos with 2000000 bytes in 1, the numbers
  // in the total lines of the expected sections.
  FillTotals(tree);
  return tree;
}

// One run of the writer with all it needs. The members outlive the writer, so a test can set the
// cancel flag or change the project before Write and look at the flag, the reporter and the files
// afterwards.
struct PageRun {
  explicit PageRun(CProject projectIn, int languageId = 0) : project(std::move(projectIn)) {
    // Replaces any output folder the caller had set. A test that wants another one must change
    // run.project after construction.
    project.OUTPUT_FOLDER = out.Slash();
    environment.LanguageId = languageId;
    environment.ProductUrl = std::string(kProductUrl);
  }
  bool Write(const FolderTree& tree, unsigned threads = 1) {
    PageWriter writer(project, environment, tree, cancel, reporter, threads);
    // Modes 0 and 1 put everything on one page, the others give folders their own pages. Calling
    // the entry point that does not fit the mode would not test what a real run does.
    const bool mode01 = project.TABLE_MODE == 0 || project.TABLE_MODE == 1;
    const bool result = mode01 ? writer.WriteSinglePage() : writer.WriteFolderPages();
    // Kept because the writer ends with this call. It is a separate answer from the result: when a
    // folder page fails after the main page was written, the result is true and this is true as
    // well.
    failed = writer.Failed();
    return result;
  }
  std::string Page(const std::string& name) const { return MaskDates(ReadPage(out.Path() / name)); }
  // The expected head comes from PageHead with the same project, so these tests pin the body and
  // the title and base passed on, not the wording of the head. Errors raised here would land in
  // the same reporter as those of the run.
  std::string Head(const std::string& title, const std::string& base = "") {
    PageHead head(project, reporter);
    return head.MakePageHead(title, base);
  }

  TempFolder out{"tavolin-page"};
  CProject project;
  RunEnvironment environment;
  std::atomic<bool> cancel{false};
  RecordingReporter reporter;
  bool failed = false;
};

// Mode 0 gives one page with a section per folder, 1 one table of all files, 2 a page per folder
// beside the main page, and 3 the same with the folder pages in numbered bucket folders.
CProject ExampleProject(int mode) {
  CProject project = DefaultProject();
  project.TABLE_MODE = mode;
  project.TABLE_WCUSTOM = "";
  return project;
}

const std::string kExampleHeadRow =
    "<table>\n<thead>\n<tr><td class=\"col-size\">Size</td><td class=\"col-file\">Name</td>"
    "<td class=\"col-date\">Date</td></tr>\n</thead>\n";
// Follows the </h3> of the last section directly, with no line break between them. The words
// around the link belong to language 0; language 1 has its own.
const std::string kFooter =
    "<p>&nbsp;</p><p>Created with <a href=\"https://www.example.com/tavolin/\" "
    "target=\"_blank\">Vornat Tavolin</a> 3.4 on DATE</p>\n";

// The link to Photos is the one thing that differs between the modes. Folder rows come before file
// rows, and a folder shows the total below it. Sizes are cut, not rounded: 1536 / 1024 = 1.5 gives
// "1 KB", 2000000 / 1024 = 1953.1 gives "1.953 KB", and 2001536 bytes are 1.908 MB, shown as "1,90
// MB".
std::string ExampleRootSection(const std::string& photosHref) {
  return "<h1 id=\"F1F\">My Files</h1>\n" + kExampleHeadRow +
         "<tr><td class=\"fols\">1.953 KB</td><td class=\"fold\"><a href=\"" + photosHref +
         "\">Photos/</a></td><td class=\"date\">DATE</td></tr>\n"
         "<tr><td class=\"size\">1 KB</td><td class=\"file\"><a href=\"./a.txt\">a.txt</a></td>"
         "<td class=\"date\">DATE</td></tr>\n"
         "</table>\n<h3>Total: 1,90 MB (2.001.536 Bytes) in 2 files</h3>";
}

// The heading is h2 as a section of the one page and h1 on a page of its own. Photos lies directly
// below the root, so it gets an "Up" row but no "Top" row, which would lead to the same place. The
// file link starts at the output folder in all modes, and its blank is %20 in the address but
// plain in the text.
std::string ExamplePhotosSection(const std::string& heading, const std::string& upHref) {
  return "<" + heading + " id=\"F2F\">Folder: Photos</" + heading + ">\n" + kExampleHeadRow +
         "<tr><td class=\"fols\"><span class=\"folsup\">..</span></td><td class=\"fold\">"
         "<a class=\"lnkup\" href=\"" + upHref + "\">Up</a></td><td class=\"date\">&nbsp;</td>"
         "</tr>\n<tr><td class=\"size\">1.953 KB</td><td class=\"file\">"
         "<a href=\"./Photos/b%20c.jpg\">b c.jpg</a></td><td class=\"date\">DATE</td></tr>\n"
         "</table>\n<h3>Total: 1,90 MB (2.000.000 Bytes) in 1 files</h3>";
}

TEST(PageWriter, WorkedExampleOnePage) {
  PageRun run(ExampleProject(0));
  ASSERT_TRUE(run.Write(ExampleTree()));
  // The byte-order mark and the CR LF line ends have to be checked on the raw bytes, as Page
  // removes both before the comparison below.
  const std::string bytes = ReadBytes(run.out.Path() / "index.html");
  EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBF<!DOCTYPE html>\r\n"));
  EXPECT_EQ(run.Page("index.html"),
            run.Head("My Files") + std::string(kBodyStart) + ExampleRootSection("#F2F") +
                ExamplePhotosSection("h2", "#F1F") + kFooter + std::string(kPageEnd));
  EXPECT_FALSE(run.failed);
  EXPECT_TRUE(run.reporter.calls.empty());
}

TEST(PageWriter, WorkedExamplePagePerFolder) {
  PageRun run(ExampleProject(2));
  ASSERT_TRUE(run.Write(ExampleTree()));
  EXPECT_EQ(run.Page("index.html"), run.Head("My Files") + std::string(kBodyStart) +
                                        ExampleRootSection("index-2.html") + kFooter +
                                        std::string(kPageEnd));
  // The title shows the path with its outer slashes, "/Photos/", while the heading on the same
  // page shows "Photos".
  EXPECT_EQ(run.Page("index-2.html"), run.Head("Folder: /Photos/") + std::string(kBodyStart) +
                                          ExamplePhotosSection("h1", "index.html") + kFooter +
                                          std::string(kPageEnd));
  EXPECT_FALSE(run.failed);
}

TEST(PageWriter, WorkedExampleBucketed) {
  PageRun run(ExampleProject(3));
  ASSERT_TRUE(run.Write(ExampleTree()));
  EXPECT_EQ(run.Page("index.html"), run.Head("My Files") + std::string(kBodyStart) +
                                        ExampleRootSection("index--/0/index-2.html") + kFooter +
                                        std::string(kPageEnd));
  // The page lies two folders down, so its base leads back to the main page. With it "index.html"
  // and "./Photos/b%20c.jpg" resolve as they do on the main page, and the section needs no links
  // of its own for this mode.
  EXPECT_EQ(run.Page("index--/0/index-2.html"),
            run.Head("Folder: /Photos/", "../../index.html") + std::string(kBodyStart) +
                ExamplePhotosSection("h1", "index.html") + kFooter + std::string(kPageEnd));
}

TEST(PageWriter, MakeRowColumnOrdersAndHiddenColumns) {
  struct Case {
    const char* order;
    const char* wsize;
    const char* wdate;
    const char* wcustom;
    const char* cells;
  };
  // The last column names the cells expected. A width of "0" or "" hides its column, so "SFDC"
  // without S and C leaves "FD". An order that is not known as it stands, be it too short, in
  // small letters or empty, falls back to "SFDC". The name column has no width here, as these
  // cases do not try to hide it.
  const Case cases[] = {
      {"SFDC", "20%", "20%", "10%", "SFDC"}, {"FSDC", "20%", "20%", "10%", "FSDC"},
      {"FDSC", "20%", "20%", "10%", "FDSC"}, {"DFSC", "20%", "20%", "10%", "DFSC"},
      {"CFSD", "20%", "20%", "10%", "CFSD"}, {"CSFD", "20%", "20%", "10%", "CSFD"},
      {"CDFS", "20%", "20%", "10%", "CDFS"}, {"CDFS", "20%", "20%", "", "DFS"},
      {"FSD", "20%", "20%", "10%", "SFDC"},  {"fsdc", "20%", "20%", "10%", "SFDC"},
      {"", "20%", "20%", "10%", "SFDC"},     {"SFDC", "0", "20%", "0", "FD"},
      {"DFSC", "20%", "", "10%", "FSC"},     {"SFDC", "0", "0", "", "F"},
  };
  for (const Case& c : cases) {
    CProject project = DefaultProject();
    project.TABLE_COLORDER = c.order;
    project.TABLE_WSIZE = c.wsize;
    project.TABLE_WDATE = c.wdate;
    project.TABLE_WCUSTOM = c.wcustom;
    FolderTree tree;
    std::atomic<bool> cancel{false};
    RecordingReporter reporter;
    const RunEnvironment environment;
    const PageWriter writer(project, environment, tree, cancel, reporter);
    const std::string row = writer.MakeRow("F", "S", "D", "C", false, false);
    // Reduces a cell to its one-letter content, so a row becomes "<tr>SFDC</tr>" and can be
    // compared with the case. It matches one character per cell, so the texts given to MakeRow
    // must stay that short.
    static const std::regex kCell(R"(<td class="[a-z-]+">(.)</td>)");
    const std::string cells = std::regex_replace(row, kCell, "$1");
    EXPECT_EQ(cells, "<tr>" + std::string(c.cells) + "</tr>\n") << c.order;
  }
}

TEST(PageWriter, MakeRowCellClassesByKind) {
  CProject project = DefaultProject();
  project.TABLE_COLORDER = "FSDC";
  project.TABLE_WCUSTOM = "10%";
  FolderTree tree;
  std::atomic<bool> cancel{false};
  RecordingReporter reporter;
  const RunEnvironment environment;
  const PageWriter writer(project, environment, tree, cancel, reporter);
  // The first flag asks for the head row, the second for a folder row. Folder and file rows differ
  // in the name and size cells alone; the date and custom cells have the same class in both.
  EXPECT_EQ(writer.MakeRow("f", "s", "d", "c", true, false),
            "<tr><td class=\"col-file\">f</td><td class=\"col-size\">s</td>"
            "<td class=\"col-date\">d</td><td class=\"col-cust\">c</td></tr>\n");
  EXPECT_EQ(writer.MakeRow("f", "s", "d", "c", false, true),
            "<tr><td class=\"fold\">f</td><td class=\"fols\">s</td><td class=\"date\">d</td>"
            "<td class=\"cust\">c</td></tr>\n");
  EXPECT_EQ(writer.MakeRow("f", "s", "d", "c", false, false),
            "<tr><td class=\"file\">f</td><td class=\"size\">s</td><td class=\"date\">d</td>"
            "<td class=\"cust\">c</td></tr>\n");
}

// Root; A without own files; A/B with a file; C with only an empty file; D
// with nothing listed below it.
FolderTree NavigationTree() {
  FolderTree tree;
  tree.Folders.push_back(Folder(1, 0, "/", "/"));
  tree.Folders.push_back(Folder(2, 1, "A", "/A/"));
  tree.Folders.push_back(Folder(3, 2, "B", "/A/B/"));
  tree.Folders.push_back(Folder(4, 1, "C", "/C/"));
  tree.Folders.push_back(Folder(5, 1, "D", "/D/"));
  AddFile(tree.Folders[0], "r.txt", 10);
  AddFile(tree.Folders[2], "b.txt", 2048);
  // The file adds nothing to the size but counts as a file, so C has a total of 0 bytes in 1 file
  // and is still listed. D has 0 files and must get neither a row nor a page.
  AddFile(tree.Folders[3], "empty", 0);
  FillTotals(tree);
  return tree;
}

TEST(PageWriter, NavigationAndSubfolderRowsOnOnePage) {
  CProject project = DefaultProject();
  project.TABLE_HEADER = "N";
  project.TABLE_SUMMARY = "N";
  project.MISC_CREATEDATE = "N";
  // With the date column, head row, total and footer gone, what is left to compare is the
  // navigation and folder rows.
  project.TABLE_WDATE = "0";
  project.MISC_FOLDERSIZE = "N";
  PageRun run(project);
  ASSERT_TRUE(run.Write(NavigationTree()));
  const std::string up = "<td class=\"fols\"><span class=\"folsup\">..</span></td>";
  const std::string top = "<td class=\"fols\"><span class=\"folsup\">/</span></td>";
  const std::string dir = "<td class=\"fols\">&lt;DIR&gt;</td>";
  // B lies two levels down and gets both "Top" to the root and "Up" to A, while A and C get just
  // "Up". Folder rows show <DIR> in place of a size because MISC_FOLDERSIZE is off. D, with id 5,
  // appears nowhere.
  EXPECT_EQ(
      run.Page("index.html"),
      run.Head("My Files") + std::string(kBodyStart) +
          "<h1 id=\"F1F\">My Files</h1>\n<table>\n"
          "<tr>" + dir + "<td class=\"fold\"><a href=\"#F2F\">A/</a></td></tr>\n"
          "<tr>" + dir + "<td class=\"fold\"><a href=\"#F4F\">C/</a></td></tr>\n"
          "<tr><td class=\"size\">0 KB</td><td class=\"file\"><a href=\"./r.txt\">r.txt</a></td>"
          "</tr>\n</table>\n"
          "<h2 id=\"F2F\">Folder: A</h2>\n<table>\n"
          "<tr>" + up + "<td class=\"fold\"><a class=\"lnkup\" href=\"#F1F\">Up</a></td></tr>\n"
          "<tr>" + dir + "<td class=\"fold\"><a href=\"#F3F\">B/</a></td></tr>\n</table>\n"
          "<h2 id=\"F3F\">Folder: A/B</h2>\n<table>\n"
          "<tr>" + top + "<td class=\"fold\"><a class=\"lnkup\" href=\"#F1F\">Top</a></td></tr>\n"
          "<tr>" + up + "<td class=\"fold\"><a class=\"lnkup\" href=\"#F2F\">Up</a></td></tr>\n"
          "<tr><td class=\"size\">2 KB</td><td class=\"file\"><a href=\"./A/B/b.txt\">b.txt</a>"
          "</td></tr>\n</table>\n"
          "<h2 id=\"F4F\">Folder: C</h2>\n<table>\n"
          "<tr>" + up + "<td class=\"fold\"><a class=\"lnkup\" href=\"#F1F\">Up</a></td></tr>\n"
          "<tr><td class=\"size\">0 KB</td><td class=\"file\"><a href=\"./C/empty\">empty</a>"
          "</td></tr>\n</table>\n" + std::string(kPageEnd));
}

TEST(PageWriter, NavigationRowsBetweenFolderPages) {
  for (const int mode : {2, 3}) {
    CProject project = DefaultProject();
    project.TABLE_MODE = mode;
    project.TABLE_WSIZE = "0";  // no S cell, also not in navigation rows
    PageRun run(project);
    ASSERT_TRUE(run.Write(NavigationTree()));
    const std::string b = run.Page(mode == 2 ? "index-3.html" : "index--/0/index-3.html");
    const std::string a = mode == 2 ? "index-2.html" : "index--/0/index-2.html";
    // Both rows lose their first cell together with the size column, so the name cell must follow
    // <tr> at once. "Up" goes from B to A, which is index-2.html or, in mode 3, the same name in
    // bucket 0.
    EXPECT_NE(b.find("<tr><td class=\"fold\"><a class=\"lnkup\" href=\"index.html\">Top</a></td>"
                     "<td class=\"date\">&nbsp;</td></tr>\n"
                     "<tr><td class=\"fold\"><a class=\"lnkup\" href=\"" + a + "\">Up</a></td>"
                     "<td class=\"date\">&nbsp;</td></tr>\n"),
              std::string::npos) << b;
    // The search starts at the body, so a style rule in the head that names the class does not
    // count.
    EXPECT_EQ(b.find("folsup", b.find("<body>")), std::string::npos);
    const std::string c = run.Page(mode == 2 ? "index-4.html" : "index--/0/index-4.html");
    EXPECT_NE(c.find("<tr><td class=\"fold\"><a class=\"lnkup\" href=\"index.html\">Up</a>"),
              std::string::npos);
    // D has no files below it. A page for it in either place would be one that no other page links
    // to.
    EXPECT_FALSE(std::filesystem::exists(run.out.Path() / "index-5.html"));
    EXPECT_FALSE(std::filesystem::exists(run.out.Path() / "index--/0/index-5.html"));
  }
}

TEST(PageWriter, AllFilesInOneTable) {
  CProject project = DefaultProject();
  project.TABLE_MODE = 1;
  project.TABLE_HEADER = "N";
  project.MISC_FOLDERSIZE = "N";
  project.MISC_CREATEDATE = "N";
  project.TABLE_WDATE = "";
  PageRun run(project);
  ASSERT_TRUE(run.Write(NavigationTree()));
  // Files of all folders stand in one table without folder or navigation rows, so the link text
  // carries the path from the root, as in "A/B/b.txt".
  EXPECT_EQ(run.Page("index.html"),
            run.Head("My Files") + std::string(kBodyStart) +
                "<h1 id=\"F1F\">My Files</h1>\n<table>\n"
                "<tr><td class=\"size\">0 KB</td><td class=\"file\"><a href=\"./r.txt\">r.txt</a>"
                "</td></tr>\n"
                "<tr><td class=\"size\">2 KB</td><td class=\"file\"><a href=\"./A/B/b.txt\">"
                "A/B/b.txt</a></td></tr>\n"
                "<tr><td class=\"size\">0 KB</td><td class=\"file\"><a href=\"./C/empty\">"
                "C/empty</a></td></tr>\n"
                "</table>\n<h3>Total: 10 Bytes in 1 files</h3>" + std::string(kPageEnd));
}

TEST(PageWriter, TreeWithoutListedFiles) {
  FolderTree tree;
  tree.Folders.push_back(Folder(1, 0, "/", "/"));
  tree.Folders.push_back(Folder(2, 1, "empty", "/empty/"));
  for (const int mode : {0, 1, 2, 3}) {
    PageRun run(ExampleProject(mode));
    ASSERT_TRUE(run.Write(tree));
    const std::string start = run.Head("My Files") + std::string(kBodyStart);
    EXPECT_EQ(run.Page("index.html"), mode < 2 ? start + kFooter + std::string(kPageEnd) : start)
        << mode;
    // With nothing listed below the root there is no folder page to hold, so the bucket folder
    // must not be created either. It is checked in all modes, though mode 3 is the one that could
    // make it.
    EXPECT_FALSE(std::filesystem::exists(run.out.Path() / "index--")) << mode;
  }
}

TEST(PageWriter, HomeLinkAndGermanFooter) {
  CProject project = ExampleProject(0);
  project.LINK_HOME = "Y";
  // Language 1 changes the footer alone in this page; "Home", "Total:" and the headings come from
  // the project's texts and stay as set there.
  PageRun run(project, 1);
  ASSERT_TRUE(run.Write(ExampleTree()));
  const std::string page = run.Page("index.html");
  EXPECT_NE(page.find("<h1 id=\"F1F\">My Files</h1>\n<p><a class=\"lnkho\" "
                      "href=\"https://www.example.com/\">Home</a></p>\n<table>\n"),
            std::string::npos);
  EXPECT_TRUE(page.ends_with("</h3><p>&nbsp;</p><p>Erstellt mit <a href=\"" +
                             std::string(kProductUrl) +
                             "\" target=\"_blank\">Vornat Tavolin</a> 3.4 am DATE</p>\n" +
                             std::string(kPageEnd)));
  // The home link belongs to the first heading. The second section must go on with its table, not
  // with another paragraph.
  EXPECT_EQ(page.find("<h2 id=\"F2F\">Folder: Photos</h2>\n<p>"), std::string::npos);
}

TEST(PageWriter, BucketFoldersExistForIdsUpToOneThousand) {
  FolderTree tree;
  tree.Folders.push_back(Folder(1, 0, "/", "/"));
  for (uint64_t id = 2; id <= 1000; ++id) {
    const std::string name = "f" + std::to_string(id);
    tree.Folders.push_back(Folder(id, 1, name, "/" + name + "/"));
    // The file is needed for the folder to be listed at all; without it no page would be written
    // for the id.
    AddFile(tree.Folders.back(), "x", 1);
  }
  FillTotals(tree);
  CProject project = ExampleProject(3);
  project.TABLE_HEADER = "N";
  PageRun run(project);
  ASSERT_TRUE(run.Write(tree));
  EXPECT_TRUE(std::filesystem::is_directory(run.out.Path() / "index--/0"));
  EXPECT_TRUE(std::filesystem::is_directory(run.out.Path() / "index--/1"));
  // 999 is the last id in bucket 0 and 1000 the first in bucket 1, so the two ids stand on both
  // sides of the limit. The base in a bucket page is the same for all buckets, as they lie equally
  // deep.
  EXPECT_TRUE(std::filesystem::exists(run.out.Path() / "index--/0/index-999.html"));
  const std::string page = run.Page("index--/1/index-1000.html");
  EXPECT_NE(page.find("<base href=\"../../index.html\">\n<title>Folder: /f1000/</title>\n"),
            std::string::npos);
  EXPECT_NE(run.Page("index.html").find("<a href=\"index--/1/index-1000.html\">f1000/</a>"),
            std::string::npos);
  EXPECT_FALSE(run.failed);
}

TEST(PageWriter, ExternalStyleSheetSharedByFolderPages) {
  CProject project = ExampleProject(2);
  project.CSS_EXTERN = "Y";
  PageRun run(project);
  ASSERT_TRUE(run.Write(ExampleTree()));
  // The style sheet takes its name from OUTPUT_TITLE, which is "index" here. Both pages must link
  // to this one file.
  EXPECT_TRUE(std::filesystem::exists(run.out.Path() / "index.css"));
  const std::string link = "<link href=\"index.css \" rel=\"stylesheet\" type=\"text/css\">\n";
  EXPECT_NE(run.Page("index.html").find(link), std::string::npos);
  EXPECT_NE(run.Page("index-2.html").find(link), std::string::npos);
}

TEST(PageWriter, NamesFromDiskCannotInjectMarkup) {
  FolderTree tree;
  tree.Folders.push_back(Folder(1, 0, "/", "/"));
  tree.Folders.push_back(Folder(2, 1, "<img src=x onerror=alert(1)>", "/<img src=x onerror=alert(1)>/"));
  // The byte FF cannot occur in UTF-8. The page must show the replacement character EF BF BD in
  // its place, which the heading check below looks for.
  tree.Folders.push_back(Folder(3, 1, "bad\xFF", "/bad\xFF/"));
  AddFile(tree.Folders[1], "a\"b<script>", 1);
  AddFile(tree.Folders[2], "x", 1);
  FillTotals(tree);
  for (const int mode : {0, 1, 2}) {
    PageRun run(ExampleProject(mode));
    ASSERT_TRUE(run.Write(tree));
    std::string pages = run.Page("index.html");
    if (mode == 2) pages += run.Page("index-2.html") + run.Page("index-3.html");
    EXPECT_EQ(pages.find("<img"), std::string::npos) << mode;
    // Searches the whole page, head included, so it relies on the project having no feature on
    // that puts a script of its own into the page.
    EXPECT_EQ(pages.find("<script"), std::string::npos) << mode;
    EXPECT_EQ(pages.find("\xFF"), std::string::npos) << mode;
    if (mode == 0) {
      EXPECT_NE(pages.find("<h2 id=\"F2F\">Folder: &lt;img src=x onerror=alert(1)&gt;</h2>"),
                std::string::npos);
      EXPECT_NE(pages.find("<h2 id=\"F3F\">Folder: bad\xEF\xBF\xBD</h2>"), std::string::npos);
      // The same name is written in two ways: percent codes in the address, where "<" is %3C and
      // the quote %22, and HTML entities in the visible text. Brackets and "=" stay as they are in
      // the address.
      EXPECT_NE(pages.find("<a href=\"./%3Cimg%20src=x%20onerror=alert(1)%3E/a%22b%3Cscript%3E\">"
                           "a&quot;b&lt;script&gt;</a>"),
                std::string::npos);
    }
    if (mode == 2) {
      EXPECT_NE(pages.find("<title>Folder: /&lt;img src=x onerror=alert(1)&gt;/</title>"),
                std::string::npos);
      EXPECT_NE(pages.find("<a href=\"index-2.html\">&lt;img src=x onerror=alert(1)&gt;/</a>"),
                std::string::npos);
    }
  }
}

TEST(PageWriter, MainPageThatCannotBeOpened) {
  for (const int mode : {0, 2}) {
    PageRun run(ExampleProject(mode));
    // Set after construction because PageRun puts its own folder there. The folder "missing" is
    // not created, and the writer is expected to report that, not to make it.
    run.project.OUTPUT_FOLDER = run.out.Slash() + "missing/";
    EXPECT_FALSE(run.Write(ExampleTree()));
    // An assertion, since the lines below index the first call. There must be one report per run,
    // not one for each page that could no longer be written.
    ASSERT_EQ(run.reporter.calls.size(), 1u);
    EXPECT_EQ(run.reporter.calls[0].first, "Page not written");
    EXPECT_EQ(run.reporter.calls[0].second,
              "Error: Cannot open file for writing ...\n" + run.out.Slash() +
                  "missing/index.html\n(No such file or directory)");
    EXPECT_TRUE(run.cancel);
    EXPECT_TRUE(run.failed);
  }
}

TEST(PageWriter, FolderPageThatCannotBeOpenedStopsTheRun) {
  PageRun run(ExampleProject(2));
  // A folder under the page's name makes opening the page fail while the main page can still be
  // written.
  std::filesystem::create_directory(run.out.Path() / "index-2.html");
  // True, since the main page is in place; the failure shows in the cancel flag and in failed. The
  // run uses one thread, so the pages come in order: A fails as index-2.html, and B and C, ids 3
  // and 4, are not begun.
  EXPECT_TRUE(run.Write(NavigationTree()));
  EXPECT_EQ(run.reporter.calls.size(), 1u);
  EXPECT_TRUE(run.cancel);
  EXPECT_TRUE(run.failed);
  EXPECT_TRUE(run.Page("index.html").ends_with(kPageEnd));  // written before the failure
  EXPECT_FALSE(std::filesystem::exists(run.out.Path() / "index-3.html"));
  EXPECT_FALSE(std::filesystem::exists(run.out.Path() / "index-4.html"));
}

// A page the cancel left without its sections is not put in place: the
// previous listing stays as it was.
// Layout 3 and 2: the moment the main page is in place, the bucket folder (or
// the output folder) is moved away and a link to a victim's folder put in its
// place. The pages go on into the folder that was opened, the victim's folder
// stays as it was, and the style sheet too is written where it belongs.
TEST(PageWriter, FolderSwappedForALinkAfterTheMainPageIsNeverWrittenThrough) {
  struct Case {
    int mode;
    const char* swapped;  // below the output folder, or "" for the output folder itself
    const char* page;     // the folder page, below the folder that was swapped
  };
  const Case cases[] = {{3, "index--/0", "index-2.html"}, {2, "", "index-2.html"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CProject project = ExampleProject(c.mode);
    project.CSS_EXTERN = "Y";
    PageRun run(project);
    // Lies beside the output folder, not in it, because in mode 2 the output folder itself is
    // moved away.
    const std::filesystem::path victim =
        run.out.Path().parent_path() / (run.out.Path().filename().string() + "-victim");
    std::filesystem::create_directories(victim);
    std::ofstream(victim / "index-2.html") << "the victim's own page";
    // Joining an empty path would add a trailing slash, and the "-moved" below would then name a
    // folder inside the one to be moved.
    const std::filesystem::path swapped =
        std::string(c.swapped).empty() ? run.out.Path() : run.out.Path() / c.swapped;
    const std::filesystem::path moved = swapped.string() + "-moved";
    // The bucket folder has to exist before the run, so that there is something to rename when the
    // callback comes.
    if (c.mode == 3) std::filesystem::create_directories(swapped);

    const FolderTree tree = ExampleTree();
    // PageRun::Write builds its own writer and offers no way to set the callback, so the writer is
    // made here. The callback must be set before WriteFolderPages starts.
    PageWriter writer(run.project, run.environment, tree, run.cancel, run.reporter);
    bool swappedNow = false;
    writer.OnMainPageInPlace([&] {
      // The rename comes first because it frees the name that the link then takes.
      std::filesystem::rename(swapped, moved);
      std::filesystem::create_directory_symlink(victim, swapped);
      swappedNow = true;
    });
    ASSERT_TRUE(writer.WriteFolderPages());
    EXPECT_TRUE(swappedNow);
    EXPECT_FALSE(writer.Failed());
    EXPECT_EQ(ReadBytes(victim / "index-2.html"), "the victim's own page");
    // Counting the entries also catches a file under another name, such as the style sheet, which
    // the check of index-2.html would miss.
    size_t inVictim = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(victim))
      ++inVictim;
    EXPECT_EQ(inVictim, 1u);
    EXPECT_TRUE(std::filesystem::exists(moved / c.page));
    // Removes the link, not the folder it points to. After that the real folder can take its name
    // back, so run.out again finds its folder where it expects it.
    std::filesystem::remove(swapped);
    std::filesystem::rename(moved, swapped);
    std::filesystem::remove_all(victim);
  }
}

TEST(PageWriter, CancelledRunKeepsThePreviousPage) {
  PageRun run(ExampleProject(0));
  std::ofstream(run.out.Path() / "index.html") << "previous listing";
  // Set before the run, so the writer sees it from the start. A cancelled run counts neither as
  // failed nor as a main page that could not be written.
  run.cancel = true;
  EXPECT_TRUE(run.Write(ExampleTree()));
  EXPECT_EQ(testing::ReadBytes(run.out.Path() / "index.html"), "previous listing");
  EXPECT_FALSE(run.failed);
}

// A chain far deeper than any call stack would allow for recursion.
TEST(PageWriter, VeryDeepTree) {
  constexpr uint64_t kDepth = 20000;
  FolderTree tree;
  tree.Folders.push_back(Folder(1, 0, "/", "/"));
  for (uint64_t id = 2; id <= kDepth; ++id) tree.Folders.push_back(Folder(id, id - 1, "d", "/d/"));
  AddFile(tree.Folders.back(), "leaf", 1);
  // One file of one byte lies at the end of the chain, so the totals are the same everywhere and
  // can be set directly. FillTotals searches the whole list for each folder, which here would be
  // 20000 * 20000 = 400 million comparisons.
  for (CFolderNode& folder : tree.Folders) {
    folder.TotalSize = 1;
    folder.TotalFiles = 1;
  }
  for (const int mode : {0, 1}) {
    CProject project = ExampleProject(mode);
    project.TABLE_HEADER = "N";
    project.TABLE_SUMMARY = "N";
    PageRun run(project);
    ASSERT_TRUE(run.Write(tree));
    // Read without masking the dates, which this test does not compare, so no regex has to run
    // over a very large page.
    const std::string page = ReadPage(run.out.Path() / "index.html");
    std::string path;
    // Adds "d/" 19999 times, once for each folder below the root. That is the path shown before
    // "leaf" in mode 1, while mode 0 is checked by the heading of the deepest folder.
    for (uint64_t id = 2; id <= kDepth; ++id) path += "d/";
    EXPECT_NE(page.find(mode == 0 ? "<h2 id=\"F20000F\">" : ">" + path + "leaf</a>"),
              std::string::npos);
    EXPECT_TRUE(page.ends_with(kPageEnd));
  }
}

// Headings and titles are made from the path texts of the previous folder;
// they must read as the path escaped as a whole would. A chain of names that
// need escaping, a branch that leaves it half way and one beside it, so the
// path grows, shrinks and jumps; on one thread and on several, whose helpers
// take the folders turn about; in the modern look with a link per folder.
TEST(PageWriter, DeepChainHeadingsAndTitlesEqualThePathEscapedAsAWhole) {
  const std::vector<std::string> names{"a&b",        "<Q\"q>",    "caf\xC3\xA9", "bad\xFF\xE2\x82",
                                       "Mixed Case", "x\xE2\x82", "line\nbreak", "%20#?"};
  FolderTree tree;
  // Kept beside the tree and indexed by id - 1 like its folders. They give the test its own full
  // paths and parents, independent of how the writer finds them.
  std::vector<std::string> paths{"/"};
  std::vector<uint64_t> parents{0};
  tree.Folders.push_back(Folder(1, 0, "/", "/"));
  const auto add = [&](uint64_t parent, const std::string& name) {
    // Taken before the folder is appended: with n folders in the list the new one gets id n + 1
    // and lands at index n.
    const uint64_t id = tree.Folders.size() + 1;
    paths.push_back(paths[parent - 1] + name + "/");
    parents.push_back(parent);
    tree.Folders.push_back(Folder(id, parent, name, paths.back()));
    AddFile(tree.Folders.back(), "f", 1);
    return id;
  };
  uint64_t chain = 1;
  uint64_t branchPoint = 0;
  for (size_t level = 0; level < 60; ++level) {
    // The level at the end keeps the names of the chain apart. The 60 levels take the ids 2 to 61;
    // the folder of level 25, id 27, is where the branch leaves.
    chain = add(chain, names[level % names.size()] + std::to_string(level));
    if (level == 25) branchPoint = chain;
  }
  uint64_t branch = branchPoint;
  for (size_t level = 0; level < 30; ++level)
    branch = add(branch, names[(level + 3) % names.size()]);
  // Follows the end of the branch, 56 levels down, so the path falls back to a single name in one
  // step.
  add(1, "beside");
  FillTotals(tree);

  for (const auto& [mode, modern] : std::vector<std::pair<int, bool>>{
           {0, false}, {2, false}, {3, false}, {0, true}, {3, true}}) {
    for (const std::string letterCase : {"O", "U"}) {
      for (const unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode << " modern " << modern << " case "
                                          << letterCase << " threads " << threads);
        CProject project = ExampleProject(mode);
        project.LINK_FILENAMES = letterCase;
        project.TEXT_FOLDERTITLE = "F<o>&\"lder:";
        project.TEXT_MAINTITLE = "My <Files>";
        if (modern) project.CSS_MODERN = "Y";
        PageRun run(project);
        ASSERT_TRUE(run.Write(tree, threads));
        // Made from run.project, not project, so that it works with the same settings as the
        // writer.
        const Links links(run.project);
        const auto clickablePath = [&](uint64_t id) {
          std::vector<PathStep> steps;
          // Walks from the folder up to the root and puts each step in front, which gives the
          // order from the top down. The root is left out here and added afterwards, as it shows
          // the main title instead of its name.
          for (uint64_t at = id; at != 1; at = parents[at - 1]) {
            steps.insert(steps.begin(),
                         {links.FolderHref(at), links.NameText(tree.Folders[at - 1].Name)});
          }
          steps.insert(steps.begin(), {links.FolderHref(1), HtmlEscape(project.TEXT_MAINTITLE)});
          return ClickablePath(steps);
        };
        const std::string mainPage = ReadPage(run.out.Path() / "index.html");
        for (uint64_t id = 2; id <= tree.Folders.size(); ++id) {
          std::string_view path = paths[id - 1];
          const std::string tag = mode == 0 ? "h2" : "h1";
          const std::string heading =
              "<" + tag + " id=\"F" + std::to_string(id) + "F\">" +
              HtmlEscape(project.TEXT_FOLDERTITLE) + " " +
              (modern ? clickablePath(id) : links.NameText(path.substr(1, path.size() - 2))) +
              "</" + tag + ">";
          // Folders have no page and no title of their own in this mode, so the heading in the
          // main page is all there is to check.
          if (mode == 0) {
            EXPECT_NE(mainPage.find(heading), std::string::npos) << heading;
            continue;
          }
          const std::string name = "index-" + std::to_string(id) + ".html";
          const std::string page =
              ReadPage(run.out.Path() / (mode == 2 ? name : "index--/0/" + name));
          EXPECT_NE(page.find(heading), std::string::npos) << heading;
          // The modern look shows the line break of a name as its symbol.
          std::string shownPath;
          // The letter case is kept even when LINK_FILENAMES is "U": the setting acts on the
          // headings, while the title shows the names as they are.
          AppendNameText(shownPath, path, LetterCase::Keep, modern);
          const std::string title = "<title>" + HtmlEscape(project.TEXT_FOLDERTITLE + " ") +
                                    (modern ? shownPath : HtmlEscape(SanitizeUtf8(path))) +
                                    "</title>";
          EXPECT_NE(page.find(title), std::string::npos) << title;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tavolin
