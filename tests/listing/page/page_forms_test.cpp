// The opt-in page forms: the modern look and the filter and sort script.
#include <gtest/gtest.h>

#include <filesystem>

#include "listing/look/filter_sort_script.h"
#include "listing/look/modern_look.h"
#include "listing/page/page_head.h"
#include "listing/page/page_test_support.h"
#include "listing/page/page_writer.h"
#include "listing/look/readable_colours.h"
#include "listing/tree/tree.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

using testing::DefaultProject;
using testing::MaskDates;
using testing::ReadPage;
using testing::RecordingReporter;

// Every folder and file gets this time, so it comes back unchanged as the data-t key in the sort
// test.
constexpr int64_t kTime = 1686825000;

// /a.txt, /Photos/b c.jpg, /Photos/2019/a<b".jpg
FolderTree ThreeLevels() {
  // The folders form a chain: the parent of the folder at position i is the one at position i - 1.
  // The summing loop at the end depends on that.
  FolderTree tree;
  const auto folder = [&tree](uint64_t id, uint64_t parent, std::string name, std::string /*path*/) {
    CFolderNode node;
    node.Id = id;
    node.ParentId = parent;
    node.Name = std::move(name);
    node.Modified = kTime;
    tree.Folders.push_back(std::move(node));
  };
  // Ids run from 1 while positions in the vector run from 0, so folder 2 is tree.Folders[1]. The
  // ids are what the tests look for in anchors such as #F2F and in names such as index-2.html.
  folder(1, 0, "/", "/");
  folder(2, 1, "Photos", "/Photos/");
  folder(3, 2, "2019", "/Photos/2019/");
  const auto file = [&tree](size_t position, std::string name, uint64_t size) {
    CFolderNode& node = tree.Folders[position];
    node.Files.push_back(CFileEntry{std::move(name), kTime, size});
    node.OwnSize += size;
    node.OwnFiles += 1;
  };
  file(0, "a.txt", 1536);
  file(1, "b c.jpg", 2000000);
  file(2, "a<b\".jpg", 7);
  // Runs from the deepest folder up, so that a folder's total is complete before it is added to
  // its parent: 7, then 2000000 + 7 = 2000007, then 1536 + 2000007 = 2001543. The
  // test-and-decrement form gives the body 2, 1, 0 and stops without wrapping the unsigned index.
  for (size_t i = 3; i-- > 0;) {
    CFolderNode& node = tree.Folders[i];
    node.TotalSize += node.OwnSize;
    node.TotalFiles += node.OwnFiles;
    if (i > 0) {
      tree.Folders[i - 1].TotalSize += node.TotalSize;
      tree.Folders[i - 1].TotalFiles += node.TotalFiles;
    }
  }
  return tree;
}

// The root alone, with `count` files.
FolderTree ManyFiles(size_t count) {
  FolderTree tree;
  CFolderNode root;
  root.Id = 1;
  root.Name = "/";
  for (size_t i = 0; i < count; ++i) {
    // One byte per file makes the sum of the sizes equal to the number of files, so `count` serves
    // for both below.
    root.Files.push_back(CFileEntry{"f" + std::to_string(i), kTime, 1});
  }
  root.OwnSize = root.TotalSize = count;
  root.OwnFiles = root.TotalFiles = count;
  tree.Folders.push_back(std::move(root));
  return tree;
}

// Writes a complete listing while being constructed and keeps the folder, the flag and the
// reporter for as long as the test looks at the pages. The output folder is this object's own, so
// several listings in one test don't mix.
struct Pages {
  // The tree is only borrowed for the length of the constructor. A temporary such as
  // ManyFiles(...) lives until the end of the full expression, and the writer that uses it is a
  // local of the constructor body, so nothing refers to it afterwards.
  Pages(CProject projectIn, int languageId = 0, const FolderTree& tree = ThreeLevels())
      : project(std::move(projectIn)) {
    project.OUTPUT_FOLDER = out.Slash();
    environment.LanguageId = languageId;
    environment.ProductUrl = "https://www.example.com/tavolin/";
    PageWriter writer(project, environment, tree, cancel, reporter);
    // Modes 0 and 1 put the whole tree into one page; the other modes used here, 2 and 3, write a
    // page per folder.
    const bool single = project.TABLE_MODE == 0 || project.TABLE_MODE == 1;
    written = single ? writer.WriteSinglePage() : writer.WriteFolderPages();
  }
  std::string Page(const std::string& name) const { return MaskDates(ReadPage(out.Path() / name)); }

  TempFolder out{"tavolin-forms"};
  CProject project;
  RunEnvironment environment;
  std::atomic<bool> cancel{false};
  RecordingReporter reporter;
  bool written = false;
};

bool Contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

CProject Modern(int mode) {
  CProject project = DefaultProject();
  project.TABLE_MODE = mode;
  project.CSS_MODERN = "Y";
  return project;
}

TEST(ModernLook, HeadDeclaresLanguageViewportAndColourSchemes) {
  for (const auto& [languageId, lang] : {std::pair{0, "en"}, std::pair{1, "de"}}) {
    const Pages pages(Modern(0), languageId);
    ASSERT_TRUE(pages.written);
    const std::string page = pages.Page("index.html");
    // Checked with starts_with because the order counts too: doctype, language, viewport and
    // colour scheme all come before the content type.
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"" + std::string(lang) +
                                 "\">\n<head>\n<meta name=\"viewport\" content=\"width=device-"
                                 "width, initial-scale=1\">\n<meta name=\"color-scheme\" "
                                 "content=\"light dark\">\n<meta content=\"text/html;"))
        << page.substr(0, 200);
    EXPECT_TRUE(Contains(page, "</title>\n<style>\n"));
    EXPECT_TRUE(Contains(page, "@media (prefers-color-scheme: dark)"));
    EXPECT_TRUE(Contains(page, "@media (max-width: 40em)"));
  }
}

TEST(ModernLook, HeaderCellsTooltipsAndSummaries) {
  const Pages pages(Modern(0));
  const std::string page = pages.Page("index.html");
  EXPECT_TRUE(Contains(page, "<tr><th scope=\"col\" class=\"col-size\">Size</th>"
                             "<th scope=\"col\" class=\"col-file\">Name</th>"
                             "<th scope=\"col\" class=\"col-date\">Date</th></tr>"));
  EXPECT_TRUE(Contains(page, "<td class=\"file\" title=\"a.txt\"><a href=\"./a.txt\">a.txt</a>"));
  EXPECT_TRUE(Contains(page, "<td class=\"fold\" title=\"Photos\"><a href=\"#F2F\">Photos/</a>"));
  // The tooltip stands inside a double-quoted attribute, so the quote in a<b".jpg has to become
  // &quot; or it would end the attribute early.
  EXPECT_TRUE(Contains(page, "<td class=\"file\" title=\"a&lt;b&quot;.jpg\">"));
  EXPECT_TRUE(Contains(page, "<p class=\"sum\">Total: "));
  // The summary paragraph and the th cells take the place of the classic h3 and td markup; neither
  // old form may remain beside the new one.
  EXPECT_FALSE(Contains(page, "<h3>"));
  EXPECT_FALSE(Contains(page, "<td class=\"col-"));
}

// Every folder above is one click away, in each layout's own addresses.
TEST(ModernLook, FolderPathIsClickable) {
  // All three cases show folder 3, whose own name is plain text while folders 1 and 2 are links.
  // Mode 0 links to anchors in the same page, mode 2 to files side by side. In mode 3 the page
  // lies two folders down, yet its links are written from the output folder, so they need a base
  // address that points there.
  const struct {
    int mode;
    std::string page;
    std::string heading;
  } cases[] = {
      {0, "index.html",
       "<h2 id=\"F3F\">Folder: <a href=\"#F1F\">My Files</a> / <a href=\"#F2F\">Photos</a> / "
       "2019</h2>"},
      {2, "index-3.html",
       "<h1 id=\"F3F\">Folder: <a href=\"index.html\">My Files</a> / "
       "<a href=\"index-2.html\">Photos</a> / 2019</h1>"},
      {3, "index--/0/index-3.html",
       "<h1 id=\"F3F\">Folder: <a href=\"index.html\">My Files</a> / "
       "<a href=\"index--/0/index-2.html\">Photos</a> / 2019</h1>"},
  };
  for (const auto& c : cases) {
    const Pages pages(Modern(c.mode));
    EXPECT_TRUE(Contains(pages.Page(c.page), c.heading)) << c.mode;
  }
}

// The listing is the main landmark, the footer (the product link underlined,
// as are the folder links of a heading) follows it.
TEST(ModernLook, ListingIsTheMainLandmarkFooterFollows) {
  for (const auto& [mode, name] : {std::pair{0, "index.html"}, std::pair{2, "index-3.html"}}) {
    const Pages pages(Modern(mode));
    const std::string page = pages.Page(name);
    // The text stops at "<h" so that it fits a heading of any level.
    EXPECT_TRUE(Contains(page, "<body>\n<div class=\"kelo\">\n<main>\n<h")) << name;
    EXPECT_TRUE(Contains(page, " files</p></main>\n<footer><p>&nbsp;</p><p>Created with <a"))
        << name;
    EXPECT_TRUE(page.ends_with("</p>\n</footer>\n</div>\n</body>\n</html>\n")) << name;
  }
  CProject noFooter = Modern(0);
  // Without the footer, main is followed directly by the end of the wrapping div, with no empty
  // footer element left.
  noFooter.MISC_CREATEDATE = "N";
  EXPECT_TRUE(
      Pages(noFooter).Page("index.html").ends_with("</p></main>\n</div>\n</body>\n</html>\n"));
  const std::string css = ModernStyleSheet(Modern(0));
  EXPECT_TRUE(Contains(css,
                       ".kelo h1 a[href], .kelo h2 a[href], .kelo footer a[href]\n{\n"
                       "\ttext-decoration: underline;"));
}

// Off screen a group of rows keeps the room of its own rows, not of a full
// group.
TEST(ModernLook, RowGroupsReserveTheirOwnHeight) {
  // A row counts 2.4em: 249 rows give 597.6em. A group of 250 gets no style of its own, so the
  // plain tag marks a full group.
  EXPECT_EQ(GroupOpening(0), "<tbody style=\"contain-intrinsic-size: auto 0em\">\n");
  EXPECT_EQ(GroupOpening(1), "<tbody style=\"contain-intrinsic-size: auto 2.4em\">\n");
  EXPECT_EQ(GroupOpening(249), "<tbody style=\"contain-intrinsic-size: auto 597.6em\">\n");
  EXPECT_EQ(GroupOpening(250), "<tbody>\n");
  for (const int mode : {0, 1}) {
    // Two full groups and ten rows over: the first two groups open plainly and the third reserves
    // 10 × 2.4 = 24em.
    const std::string page =
        Pages(Modern(mode), 0, ManyFiles(2 * kRowsPerGroup + 10)).Page("index.html");
    const size_t first = page.find("<tbody");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(page.compare(first, 8, "<tbody>\n"), 0) << mode;
    EXPECT_NE(page.find("</tbody>\n<tbody>\n"), std::string::npos) << mode;
    EXPECT_NE(page.find("</tbody>\n<tbody style=\"contain-intrinsic-size: auto 24em\">\n"),
              std::string::npos)
        << mode;
  }
  // 4.8em is two rows, as many as the root has entries: Photos and a.txt.
  EXPECT_TRUE(Contains(Pages(Modern(0)).Page("index.html"),
                       "<tbody style=\"contain-intrinsic-size: auto 4.8em\">\n<tr>"));
}

// Every text colour of the light look reads at 4.5:1 on the page and on the
// stripes; readable colours stay as the project has them.
TEST(ModernLook, FaintProjectColoursAreMadeReadable) {
  // The values mix notations on purpose: six digits, three digits and a colour name. Only the text
  // colour #222222 is dark enough to be left alone.
  CProject project = Modern(0);
  project.CSS_GRIDNTH = "#F6F8FA";
  project.CSS_FSCOLOR = "#888";
  project.CSS_H2COLOR = "#4682B4";
  project.CSS_HOVERCOLOR = "orange";
  project.CSS_TEXTCOLOR = "#222222";
  const std::string css = ModernStyleSheet(project);
  // Cut before the first media query, otherwise the search from the end below could find a rule of
  // the dark look instead.
  const std::string light = css.substr(0, css.find("@media"));
  // Takes the last rule for the selector, which is the one that wins when a selector is repeated.
  // The line feeds around it make the whole selector line match, so ".kelo" does not find ".kelo
  // h2". The value starts 7 characters on, after "color: ", and ends before the semicolon; a
  // missing rule gives nullopt.
  const auto colourOf = [&light](std::string_view selector) -> std::optional<Rgb> {
    const size_t rule = light.rfind("\n" + std::string(selector) + "\n{");
    if (rule == std::string::npos) return std::nullopt;
    const size_t value = light.find("color: ", rule);
    return ParseCssColour(light.substr(value + 7, light.find(';', value) - value - 7));
  };
  for (const std::string_view selector :
       {".kelo .fols", ".kelo h2", ".kelo a:hover, .kelo .fold a:hover", ".kelo h3, .kelo .sum",
        ".kelo table > thead > tr > th"}) {
    const auto colour = colourOf(selector);
    ASSERT_TRUE(colour.has_value()) << selector;
    // White is the page, the other colour is the stripe set in CSS_GRIDNTH. The stripe is slightly
    // darker, so a text colour that just passes on white can still fail on it.
    for (const Rgb back : {Rgb{255, 255, 255}, Rgb{0xF6, 0xF8, 0xFA}}) {
      EXPECT_GE(ContrastRatio(*colour, back), 4.5) << selector;
    }
  }
  EXPECT_FALSE(colourOf(".kelo").has_value()) << "the text colour reads already";
  // The project's heading colour reaches only about 4.1:1 on white, so it must have been replaced.
  EXPECT_FALSE(Contains(light, "#4682B4"));
}

TEST(FilterSort, RowsCarrySortKeysAndEachPageTheScript) {
  CProject project = DefaultProject();
  project.TABLE_MODE = 2;
  project.TABLE_FILTER = "Y";
  const Pages pages(project);
  for (const std::string name : {"index.html", "index-2.html", "index-3.html"}) {
    const std::string page = pages.Page(name);
    // The second search starts one character after the first hit, which proves that there is
    // exactly one script. It stands behind the listing, so the rows are already parsed when it
    // runs.
    const size_t script = page.find("<script>");
    ASSERT_NE(script, std::string::npos) << name;
    EXPECT_EQ(page.find("<script>", script + 1), std::string::npos) << name;
    EXPECT_TRUE(page.ends_with("</script>\n</div>\n</body>\n</html>\n")) << name;
  }
  const std::string main = pages.Page("index.html");
  // The keys are plain numbers, not the formatted text of the cells. The row for Photos carries
  // its total, subfolders included: 2000000 + 7.
  EXPECT_TRUE(Contains(main, "<tr data-s=\"2000007\" data-t=\"1686825000\"><td class=\"fols\">"));
  EXPECT_TRUE(Contains(main, "<tr data-s=\"1536\" data-t=\"1686825000\"><td class=\"size\">"));
  // Navigation rows carry no keys: they stay first.
  EXPECT_TRUE(Contains(pages.Page("index-2.html"), "<tr><td class=\"fols\"><span"));
  // The classic markup stays otherwise.
  EXPECT_TRUE(Contains(main, "<td class=\"col-size\">Size</td>"));
}

// The external style sheet is ASCII: the added rules must not need more.
TEST(PageForms, AddedRulesAreAscii) {
  CProject project = DefaultProject();
  project.CSS_MODERN = "Y";
  project.TABLE_FILTER = "Y";
  project.CSS_GRIDNTH = "#F6F8FA";
  const std::string css = ModernStyleSheet(project) + FilterSortStyleSheet(project);
  ASSERT_FALSE(css.empty());
  // Where char is signed, a byte such as 0xC3 is negative and would pass the comparison without
  // the cast.
  for (const char c : css) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  // The added rules have to come last in the sheet, since between rules of equal weight the later
  // one wins.
  EXPECT_TRUE(StyleSheetText(project).ends_with(css));
  EXPECT_TRUE(Contains(css, "color: #666666;"));  // the grey #808080, made readable
  EXPECT_FALSE(Contains(css, "#808080"));
}

TEST(PageForms, SwitchesOffAddNothing) {
  CProject project = DefaultProject();
  // Only a capital "Y" switches a form on; a small "y" counts as off, just like an empty value.
  for (const std::string off : {"", "N", "y"}) {
    project.CSS_MODERN = off;
    project.TABLE_FILTER = off;
    EXPECT_EQ(ModernStyleSheet(project), "");
    EXPECT_EQ(FilterSortStyleSheet(project), "");
  }
}

}  // namespace
}  // namespace tavolin
