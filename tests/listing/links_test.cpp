/*
 * Compares the page paths, addresses and HTML snippets that Links produces with exact expected
 * strings. A test sets fields of a CProject, constructs a Links from it and asks for one piece of
 * output at a time; the table tests start from a new default project for each row, so no setting
 * carries over. Page paths, folder links and user texts come first, then FileLink under many
 * settings. DecodeAddress and UnescapeText undo the two kinds of escaping, so that the test with
 * awkward names can check a link against the name it was made from.
 */
#include "listing/links.h"

#include <gtest/gtest.h>

#include <regex>

#include "base/html_escape.h"
#include "listing/page/page_test_support.h"
#include "listing/tree/tree.h"

namespace tavolin {
namespace {

using testing::DefaultProject;

// Only the id and the name are set, which is all the folder links below depend on: the id goes
// into the address and the name into the shown text.
CFolderNode Folder(uint64_t id, std::string name) {
  CFolderNode folder;
  folder.Id = id;
  folder.Name = std::move(name);
  return folder;
}

CFileEntry File(std::string name) {
  CFileEntry file;
  file.Name = std::move(name);
  return file;
}

TEST(Links, PagePathsAndBuckets) {
  CProject project = DefaultProject();
  project.OUTPUT_FOLDER = "/out/";
  const Links links(project);
  EXPECT_EQ(links.MainPagePath(), "/out/index.html");
  EXPECT_EQ(links.Mode2PagePath(1234), "/out/index-1234.html");
  // The bucket is the id divided by 1000 without the remainder: 1234 goes to bucket 1, 999 to
  // bucket 0, and 1000 is the first id of bucket 1.
  EXPECT_EQ(links.Mode3PagePath(1234), "/out/index--/1/index-1234.html");
  EXPECT_EQ(links.Mode3PagePath(999), "/out/index--/0/index-999.html");
  EXPECT_EQ(links.Mode3PagePath(1000), "/out/index--/1/index-1000.html");
  EXPECT_EQ(links.BucketRootPath(), "/out/index--");
  EXPECT_EQ(links.BucketFolderPath(7), "/out/index--/7");
  EXPECT_EQ(links.StyleSheetPath(), "/out/index.css");
}

// Modes 0 and 1 link to anchors inside one page, modes 2 and 3 to a page per folder. Folder 1 is
// the top, so with separate pages it maps to index.html and not to a numbered page.
TEST(Links, FolderLinksByMode) {
  struct Case {
    int mode;
    const char* href1;
    const char* href1234;
    const char* subfolder;
    const char* upToParent;
    const char* top;
  };
  const Case cases[] = {
      {0, "#F1F", "#F1234F", "<a href=\"#F1234F\">Photos/</a>",
       "<a class=\"lnkup\" href=\"#F1234F\">Up</a>", "<a class=\"lnkup\" href=\"#F1F\">Top</a>"},
      {1, "#F1F", "#F1234F", "<a href=\"#F1234F\">Photos/</a>",
       "<a class=\"lnkup\" href=\"#F1234F\">Up</a>", "<a class=\"lnkup\" href=\"#F1F\">Top</a>"},
      {2, "index.html", "index-1234.html", "<a href=\"index-1234.html\">Photos/</a>",
       "<a class=\"lnkup\" href=\"index-1234.html\">Up</a>",
       "<a class=\"lnkup\" href=\"index.html\">Top</a>"},
      {3, "index.html", "index--/1/index-1234.html",
       "<a href=\"index--/1/index-1234.html\">Photos/</a>",
       "<a class=\"lnkup\" href=\"index--/1/index-1234.html\">Up</a>",
       "<a class=\"lnkup\" href=\"index.html\">Top</a>"},
  };
  for (const Case& c : cases) {
    CProject project = DefaultProject();
    project.TABLE_MODE = c.mode;
    const Links links(project);
    EXPECT_EQ(links.FolderHref(1), c.href1) << c.mode;
    EXPECT_EQ(links.FolderHref(1234), c.href1234) << c.mode;
    EXPECT_EQ(links.SubfolderLink(Folder(1234, "Photos")), c.subfolder) << c.mode;
    // The argument is the id of the folder the link leads to, not of the folder that shows the
    // link.
    EXPECT_EQ(links.UpLink(1234), c.upToParent) << c.mode;
    EXPECT_EQ(links.TopLink(), c.top) << c.mode;
  }
}

// Texts set by the user are shown literally: markup in them is escaped, and an & in the home
// address becomes &amp; inside the attribute.
TEST(Links, UserTextsInFolderLinks) {
  CProject project = DefaultProject();
  project.TEXT_UP = "<Up & away>";
  project.TEXT_HOME = "<b>Home</b>";
  project.LINK_HOMEURL = "https://example.com/?a=1&b=2";
  project.LINK_FILENAMES = "U";
  const Links links(project);
  EXPECT_EQ(links.UpLink(1), "<a class=\"lnkup\" href=\"#F1F\">&lt;Up &amp; away&gt;</a>");
  EXPECT_EQ(links.HomeLink(),
            "<p><a class=\"lnkho\" href=\"https://example.com/?a=1&amp;b=2\">"
            "&lt;b&gt;Home&lt;/b&gt;</a></p>\n");
  // The case setting changes only the shown name. The address is built from the id, so it stays
  // #F5F.
  EXPECT_EQ(links.SubfolderLink(Folder(5, "Fotos 2019")),
            "<a href=\"#F5F\">FOTOS 2019/</a>");
}

TEST(Links, CaseConversionsChangeAsciiOnly) {
  CProject project = DefaultProject();
  project.LINK_FILENAMES = "U";
  project.LINK_LINKS = "L";
  project.LINK_SPACES = "Y";
  const Links links(project);
  // LINK_FILENAMES governs the shown name. Bytes outside ASCII pass unchanged, so the small ä
  // keeps its case while the letters around it turn to capitals.
  EXPECT_EQ(links.DisplayName("Äpfel und äpfel.txt"), "ÄPFEL UND äPFEL.TXT");
  // LINK_LINKS governs the address. The blank becomes %20, but Ö stays as raw UTF-8 and the
  // closing slash is kept.
  EXPECT_EQ(links.UrlPart("My Ölfolder/"), "my%20Ölfolder/");
}

TEST(FileLink, SettingsTable) {
  struct Case {
    const char* prefix;
    // Case of the whole address, prefix included: O leaves it, U and L convert its ASCII letters.
    const char* links;
    // The same letters, applied to the shown text only.
    const char* filenames;
    // Y writes a blank in the address as %20, N leaves it as it is.
    const char* spaces;
    // Y makes a link, YO one that opens in a new window, N gives the bare text.
    const char* files;
    int mode;
    const char* relPath;
    const char* name;
    const char* expected;
  };
  // The prefix and the folder path meet in exactly one slash: "./" with "/Sub/" gives ./Sub/, and
  // "files" with "/" gives files/. An empty prefix leaves the leading slash of the folder path.
  // Mode 1 shows the folder path before the name, without its leading slash. In the last row the
  // byte FF stays reachable as %FF in the address, while the shown text has the replacement
  // character.
  const Case cases[] = {
      {"./", "O", "O", "Y", "Y", 0, "/", "a.txt", "<a href=\"./a.txt\">a.txt</a>"},
      {"./", "O", "O", "Y", "Y", 0, "/Sub/", "a b.txt", "<a href=\"./Sub/a%20b.txt\">a b.txt</a>"},
      {"./", "O", "O", "N", "Y", 0, "/Sub/", "a b.txt", "<a href=\"./Sub/a b.txt\">a b.txt</a>"},
      {"my files/", "O", "O", "Y", "Y", 0, "/", "a.txt",
       "<a href=\"my%20files/a.txt\">a.txt</a>"},
      {"files", "O", "O", "Y", "Y", 0, "/", "a.txt", "<a href=\"files/a.txt\">a.txt</a>"},
      {".\\", "O", "O", "Y", "Y", 0, "/", "a.txt", "<a href=\"./a.txt\">a.txt</a>"},
      {"", "O", "O", "Y", "Y", 0, "/Sub/", "a.txt", "<a href=\"/Sub/a.txt\">a.txt</a>"},
      {"http://host/share/", "O", "O", "Y", "Y", 0, "/Sub/", "a.txt",
       "<a href=\"http://host/share/Sub/a.txt\">a.txt</a>"},
      {"HTTPS://Host/", "L", "O", "Y", "Y", 0, "/Sub/", "A.txt",
       "<a href=\"https://host/sub/a.txt\">A.txt</a>"},
      {"Ftps://h/", "O", "O", "Y", "Y", 0, "/", "a", "<a href=\"ftps://h/a\">a</a>"},
      {"FTP://h/", "U", "O", "Y", "Y", 0, "/", "a", "<a href=\"FTP://H/A\">a</a>"},
      {"hTTp://h/", "O", "O", "Y", "Y", 0, "/", "a", "<a href=\"hTTp:/h/a\">a</a>"},
      {"./", "O", "U", "Y", "Y", 0, "/", "Read Me.txt",
       "<a href=\"./Read%20Me.txt\">READ ME.TXT</a>"},
      {"./", "O", "O", "Y", "YO", 0, "/", "a.txt",
       "<a href=\"./a.txt\" target=\"_blank\">a.txt</a>"},
      {"./", "O", "O", "Y", "N", 0, "/Sub/", "a.txt", "a.txt"},
      {"./", "O", "O", "Y", "N", 1, "/Photos/2019/", "a.jpg", "Photos/2019/a.jpg"},
      {"./", "O", "L", "Y", "Y", 1, "/Photos/2019/", "A B.jpg",
       "<a href=\"./Photos/2019/A%20B.jpg\">photos/2019/a b.jpg</a>"},
      {"./", "O", "O", "Y", "Y", 1, "/", "a.txt", "<a href=\"./a.txt\">a.txt</a>"},
      // A backslash and "//" belong to the name, never joined or turned around.
      {"./", "O", "O", "Y", "N", 1, "/x\\y/", "b\\c", "x\\y/b\\c"},
      {"./", "O", "O", "Y", "Y", 0, "/", "a#b.txt", "<a href=\"./a%23b.txt\">a#b.txt</a>"},
      {"./", "U", "L", "Y", "Y", 0, "/", "Ab&C d<\xC3\x89>\xFFq\".txt",
       "<a href=\"./AB&amp;C%20D%3C\xC3\x89%3E%FFQ%22.TXT\">"
       "ab&amp;c d&lt;\xC3\x89&gt;\xEF\xBF\xBDq&quot;.txt</a>"},
  };
  for (const Case& c : cases) {
    CProject project = DefaultProject();
    project.LINK_PREFIX = c.prefix;
    project.LINK_LINKS = c.links;
    project.LINK_FILENAMES = c.filenames;
    project.LINK_SPACES = c.spaces;
    project.LINK_FILES = c.files;
    project.TABLE_MODE = c.mode;
    Links links(project);
    EXPECT_EQ(links.FileLink(c.relPath, File(c.name)), c.expected)
        << c.prefix << " " << c.relPath << c.name;
  }
}

// One Links object answers for /A/, /A/B/ and /A/ again, so anything it kept from an earlier
// folder would show up as a wrong path.
TEST(FileLink, FolderPartsFollowTheFolder) {
  CProject project = DefaultProject();
  Links links(project);
  EXPECT_EQ(links.FileLink("/A/", File("f")), "<a href=\"./A/f\">f</a>");
  EXPECT_EQ(links.FileLink("/A/B/", File("f")), "<a href=\"./A/B/f\">f</a>");
  EXPECT_EQ(links.FileLink("/A/", File("g")), "<a href=\"./A/g\">g</a>");
}

// Reverses the escaping of an address attribute and its percent-encoding.
std::string DecodeAddress(const std::string& address) {
  std::string unescaped = address;
  // This comes first because the attribute escaping was applied last. Only & needs it: quotes and
  // angle brackets are percent-encoded in an address.
  ReplaceAll(unescaped, "&amp;", "&");
  std::string bytes;
  for (size_t i = 0; i < unescaped.size(); ++i) {
    // A percent sign counts only with two characters after it. The single pass never decodes its
    // own result: 100%2525 gives 100%25, not 100%.
    if (unescaped[i] == '%' && i + 2 < unescaped.size()) {
      bytes += static_cast<char>(std::stoi(unescaped.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      bytes += unescaped[i];
    }
  }
  return bytes;
}

std::string UnescapeText(std::string text) {
  ReplaceAll(text, "&lt;", "<");
  ReplaceAll(text, "&gt;", ">");
  ReplaceAll(text, "&quot;", "\"");
  // The ampersand comes last. Done first, it would turn &amp;lt; into &lt;, and a later step would
  // make that a bracket the name never had.
  ReplaceAll(text, "&amp;", "&");
  return text;
}

TEST(FileLink, AwkwardNamesInjectNothingAndAddressesReachTheFile) {
  // "a&amp;b" and "100%25" look escaped already and must be escaped once more to survive. The
  // literal after \xFE is split because a hex escape takes in all hex digits that follow, and the
  // b of "bytes" is one.
  const std::string names[] = {
      "<img src=x onerror=alert(1)>", "a\"b", "a&b", "a&amp;b", "a#b", "50%", "100%25",
      "a?b=c", "back\\slash", "bad\xFF\xFE" "bytes", "cut\xE2\x82", "new\nline", "tab\tcr\r",
      "del\x7F", "Grüße 日本", "sp ace's", "a//b",
  };
  const std::string folderNames[] = {"plain", "<b>x</b> & \"q\"", "dir\xC3", "50% #1 ?"};
  for (const std::string& folderName : folderNames) {
    for (const std::string& name : names) {
      for (const char* spaces : {"Y", "N"}) {
        CProject project = DefaultProject();
        project.LINK_SPACES = spaces;
        Links links(project);
        const std::string relPath = "/" + folderName + "/";
        const std::string cell = links.FileLink(relPath, File(name));
        // The pattern must match the whole cell, and neither group admits a quote or an angle
        // bracket, so a name that ended the attribute or opened a tag would fail here.
        static const std::regex kLink(R"re(<a href="([^"<>]*)">([^"<>]*)</a>)re");
        std::smatch match;
        ASSERT_TRUE(std::regex_match(cell, match, kLink)) << cell;
        const std::string address = match[1];
        // A raw # or ? would end the path part of the address, and browsers read a backslash as a
        // slash and drop tabs and line breaks. A blank is not in the list, since LINK_SPACES "N"
        // keeps it raw.
        EXPECT_EQ(address.find_first_of("#?\\\r\n\t"), std::string::npos) << address;
        // The address must give back the exact bytes, even invalid UTF-8; the shown text below is
        // only held to the sanitized name.
        EXPECT_EQ(DecodeAddress(address), "./" + folderName + "/" + name) << address;
        EXPECT_EQ(UnescapeText(match[2]), SanitizeUtf8(name)) << cell;
      }
    }
  }
}

// The modern look: an address holds no character a URL may not hold raw, and
// a name's control characters show as symbols; the link still reaches the
// file. Without the look both keep their bytes.
TEST(FileLink, ModernLookKeepsAddressesValidAndControlsVisible) {
  const struct {
    std::string name;
    std::string modernAddress;
    // A control character shows as the symbol at U+2400 plus its code, so 1B becomes U+241B; 7F
    // has its own symbol, U+2421.
    std::string modernText;
  } cases[] = {
      {"esc\x1b[1]^.txt", "./d/esc%1B%5B1%5D%5E.txt", "esc\xE2\x90\x9B[1]^.txt"},
      {"a{b|c}`d", "./d/a%7Bb%7Cc%7D%60d", "a{b|c}`d"},
      {"new\nline\x7F", "./d/new%0Aline%7F", "new\xE2\x90\x8Aline\xE2\x90\xA1"},
      {"plain.txt", "./d/plain.txt", "plain.txt"},
  };
  for (const auto& c : cases) {
    CProject project = DefaultProject();
    project.CSS_MODERN = "Y";
    Links modern(project);
    EXPECT_EQ(modern.FileLink("/d/", File(c.name)),
              "<a href=\"" + c.modernAddress + "\">" + c.modernText + "</a>");
    // Checks the table itself: the expected address has to decode to the name.
    EXPECT_EQ(DecodeAddress(c.modernAddress), "./d/" + c.name);
    project.CSS_MODERN = "N";
    Links plain(project);
    const std::string cell = plain.FileLink("/d/", File(c.name));
    // The raw name can be searched for because no name in this table needs HTML escaping.
    EXPECT_NE(cell.find(">" + c.name + "</a>"), std::string::npos) << cell;
  }
}

TEST(NameText, EscapedAndInvalidBytesShownAsReplacement) {
  CProject project = DefaultProject();
  const Links links(project);
  EXPECT_EQ(links.NameText("<img src=x onerror=alert(1)>"),
            "&lt;img src=x onerror=alert(1)&gt;");
  // FF is invalid alone, and E2 82 is a three-byte sequence cut short; each gives a single
  // replacement character.
  EXPECT_EQ(links.NameText("a\xFF" "b\xE2\x82"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  // An overlong form here and a surrogate below. How many replacement characters they give is left
  // to SanitizeUtf8; the test only requires the same result.
  EXPECT_EQ(links.NameText("\xE0\x80\xAF"), HtmlEscape(SanitizeUtf8("\xE0\x80\xAF")));
  EXPECT_EQ(links.NameText("\xED\xA0\x80x"), HtmlEscape(SanitizeUtf8("\xED\xA0\x80x")));
}

}  // namespace
}  // namespace tavolin
