/*
 * Checks how a help entry is resolved to a bundled page, a web address or a missing page. The
 * outcome depends on which files exist, so the fixture builds a small program folder on disk, and
 * each entry is resolved against it.
 */
#include "ui/logic/files/help_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "temp_folder.h"

namespace tavolin {
namespace {

namespace fs = std::filesystem;
using Kind = HelpTarget::Kind;

// Besides one proper page the folder holds decoys: a text file, a directory named like a page, and
// a page outside res/help/. As they exist, their refusal cannot be put down to an absent file.
class HelpPages : public ::testing::Test {
 protected:
  HelpPages() {
    fs::create_directories(folder_.Path() / "res/help/en");
    std::ofstream(folder_.Path() / "res/help/en/source.html") << "<!DOCTYPE html>";
    std::ofstream(folder_.Path() / "res/help/en/notes.txt") << "notes";
    fs::create_directories(folder_.Path() / "res/help/en/folder.html");
    std::ofstream(folder_.Path() / "res/outside.html") << "<!DOCTYPE html>";
  }
  // The trailing slash matters, since the expected paths are formed by plain appending.
  const std::string& Program() const { return folder_.Slash(); }

  // Members are initialised before the constructor's body runs, so the folder is there when the
  // body fills it.
  TempFolder folder_{"tavolin-help"};
};

TEST_F(HelpPages, APageNameBecomesTheBundledFileAndAnAddressStaysAnAddress) {
  const std::string page = Program() + "res/help/en/source.html";
  const struct {
    const char* entry;
    Kind kind;
    std::string text;
  } kCases[] = {
      {"en/source.html", Kind::kBundledPage, page},
      {"  en/source.html ", Kind::kBundledPage, page},
      {"https://tavolin.example.com/help/en/source.html", Kind::kWebAddress,
       "https://tavolin.example.com/help/en/source.html"},
      {"HTTP://example.org/", Kind::kWebAddress, "HTTP://example.org/"},
      // A scheme the browser opener refuses is still an address, never a file below res/help/.
      {"file:///etc/passwd", Kind::kWebAddress, "file:///etc/passwd"},
      {"mailto:help@example.org", Kind::kWebAddress, "mailto:help@example.org"},
      {"en/missing.html", Kind::kMissingPage, Program() + "res/help/en/missing.html"},
      {"de/source.html", Kind::kMissingPage, Program() + "res/help/de/source.html"},
      {"en/folder.html", Kind::kMissingPage, Program() + "res/help/en/folder.html"},
      // Only web pages below res/help/ are opened.
      {"en/notes.txt", Kind::kMissingPage, "en/notes.txt"},
      {"../outside.html", Kind::kMissingPage, "../outside.html"},
      {"en/../../outside.html", Kind::kMissingPage, "en/../../outside.html"},
      {"/etc/motd.html", Kind::kMissingPage, "/etc/motd.html"},
      {"", Kind::kMissingPage, ""},
      {"1en:x.html", Kind::kMissingPage, Program() + "res/help/1en:x.html"},
  };
  for (const auto& c : kCases) {
    const HelpTarget target = ResolveHelp(c.entry, Program());
    EXPECT_EQ(target.kind, c.kind) << c.entry;
    // An acceptable page name that has no file comes back as the full path looked for; an entry
    // refused for its form comes back as it was given.
    EXPECT_EQ(target.text, c.text) << c.entry;
  }
}

}  // namespace
}  // namespace tavolin
