/*
 * Checks that settings text can be parsed, queried, changed and written back without disturbing
 * what was not changed. Most tests parse a string, call Set and compare the exact bytes from
 * Serialize; the others go through Load and Save on real files in a temporary folder. The expected
 * strings therefore fix line ends, encoding and the place of new lines, and a change to any of
 * these shows up as a byte difference.
 */
#include "base/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "base/text.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

using Encoding = SettingsFile::Encoding;

// GoogleTest builds a new fixture for each test, so every test starts with its own TempFolder
// object. Files are written and read in binary mode to keep line ends and byte order marks as they
// are.
class SettingsFileTest : public ::testing::Test {
 protected:
  std::string PathOf(std::string_view name) const { return (dir_.Path() / name).string(); }
  static void Write(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A missing file and an empty one both come out as an empty string, so a test that must tell
  // them apart has to check for the file itself.
  static std::string Read(const std::string& path) {
    std::ostringstream out;
    out << std::ifstream(path, std::ios::binary).rdbuf();
    return out.str();
  }

  const TempFolder dir_{"tavolin-settings"};
};

TEST_F(SettingsFileTest, GetMatchesNamesWithoutCaseAndCleansValues) {
  const auto file = SettingsFile::Parse(
      "// header\r\nTOP=preamble\r\n[Sec]\r\nA = value \r\na=second\r\nB=\"quoted\"\r\n"
      "C='single'\r\nD=\"mismatch'\r\nE=\r\nF= \" in \" \r\nG==x\r\n[Other]\r\nA=2",
      Encoding::kUtf8);
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  };
  // The first of two equal names wins, so A gives value and not second. Quotes go only as a
  // matching pair and protect the blanks inside them. G==x is split at the first equals sign, and
  // a line before the first section cannot be reached, even with an empty section name.
  const Case cases[] = {
      {"SEC", "a", "value"},       {"sec", "B", "quoted"},    {"Sec", "C", "single"},
      {"Sec", "D", "\"mismatch'"}, {"Sec", "E", ""},          {"Sec", "F", " in "},
      {"Sec", "G", "=x"},          {"Other", "a", "2"},       {"Sec", "missing", std::nullopt},
      {"None", "A", std::nullopt}, {"", "TOP", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(file.Get(c.section, c.key), c.value) << c.key;
  EXPECT_EQ(file.GetOr("Sec", "missing", "dflt"), "dflt");
}

TEST_F(SettingsFileTest, SetKeepsEveryOtherLineByteForByte) {
  auto file =
      SettingsFile::Parse("; note\n[A]\r\n  Key = old ; not a comment\r\nforeign=1\n\r\n\n[B]\nx=1",
                          Encoding::kUtf16Le);
  file.Set("a", "KEY", "new");
  file.Set("A", "ADDED", "v");
  file.Set("B", "Y", "2");
  file.Set("C", "Z", "line\r\nbreak");
  // Set keeps the line up to its equals sign and replaces all that follows, including what looks
  // like a comment. A new key goes after the last filled line of its section, ahead of the blank
  // lines. Line breaks in a value turn into blanks, one per character, so a value cannot start a
  // line of its own. The text had no byte order mark, so it stays narrow although kUtf16Le was
  // passed.
  EXPECT_EQ(
      file.Serialize(),
      "; note\n[A]\r\n  Key =new\r\nforeign=1\nADDED=v\n\r\n\n[B]\nx=1\nY=2\n[C]\nZ=line  break\n");
  EXPECT_EQ(file.Get("c", "z"), "line  break");
}

TEST_F(SettingsFileTest, Utf16FileKeepsEncodingAndBom) {
  // The mark is put in front by hand because Utf8ToUtf16Le adds none. It overrides the kUtf8
  // passed to Parse.
  const std::string bytes =
      "\xFF\xFE" + Utf8ToUtf16Le("// Vornat Tavolin\r\n[OUTPUT]\r\nTITLE=Grüße\r\n");
  auto file = SettingsFile::Parse(bytes, Encoding::kUtf8);
  EXPECT_EQ(file.encoding(), Encoding::kUtf16Le);
  EXPECT_EQ(file.Get("output", "title"), "Grüße");
  file.Set("OUTPUT", "TITLE", "😀");
  file.Set("OUTPUT", "EXT", ".html");
  EXPECT_EQ(
      file.Serialize(),
      "\xFF\xFE" + Utf8ToUtf16Le("// Vornat Tavolin\r\n[OUTPUT]\r\nTITLE=😀\r\nEXT=.html\r\n"));
}

TEST_F(SettingsFileTest, NewFileGetsHeaderAndChosenEncodingExistingFileDoesNot) {
  const std::string path = PathOf("new.kelo");
  auto created = SettingsFile::Load(path, Encoding::kUtf16Le);
  EXPECT_FALSE(created.Existed());
  created.SetNewFileHeader("// Vornat Tavolin");
  created.Set("OUTPUT", "TITLE", "index");
  ASSERT_TRUE(created.Save());
  EXPECT_EQ(Read(path),
            "\xFF\xFE" + Utf8ToUtf16Le("// Vornat Tavolin\r\n[OUTPUT]\r\nTITLE=index\r\n"));

  const std::string config = PathOf("config.ini");
  Write(config, "[CONFIG]\nLANGFILE=english.lang\n");
  auto existing = SettingsFile::Load(config, Encoding::kUtf16Le);
  EXPECT_TRUE(existing.Existed());
  existing.SetNewFileHeader("// Vornat Tavolin");
  existing.Set("CONFIG", "AUTOUPDATE", "0");
  ASSERT_TRUE(existing.Save());
  // An existing file keeps its narrow encoding and its bare \n, and gets neither the header nor a
  // byte order mark.
  EXPECT_EQ(Read(config), "[CONFIG]\nLANGFILE=english.lang\nAUTOUPDATE=0\n");
  // No temporaries left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 2);
}

TEST_F(SettingsFileTest, FailedSaveLeavesDiskUnchanged) {
  // Loading from a folder that does not exist is no error; the failure shows only in Save.
  auto nowhere = SettingsFile::Load(PathOf("missing/folder/x.ini"), Encoding::kUtf8);
  nowhere.Set("A", "B", "C");
  EXPECT_FALSE(nowhere.Save());
  EXPECT_FALSE(SettingsFile::Parse("[A]", Encoding::kUtf8).Save());  // no path

  std::filesystem::create_directory(PathOf("folder.ini"));
  auto folder = SettingsFile::Load(PathOf("folder.ini"), Encoding::kUtf8);
  EXPECT_TRUE(folder.Existed());
  folder.Set("A", "B", "C");
  EXPECT_FALSE(folder.Save());
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("folder.ini")));
}

TEST_F(SettingsFileTest, SaveThroughSymbolicLinkUpdatesTheTarget) {
  Write(PathOf("real.ini"), "[A]\nB=1\n");
  // A relative link target is resolved from the folder of the link, so the bare name is enough.
  // Replacing the link by a new file would leave B=1 in real.ini.
  std::filesystem::create_symlink("real.ini", PathOf("link.ini"));
  auto file = SettingsFile::Load(PathOf("link.ini"), Encoding::kUtf8);
  file.Set("A", "B", "2");
  ASSERT_TRUE(file.Save());
  EXPECT_TRUE(std::filesystem::is_symlink(PathOf("link.ini")));
  EXPECT_EQ(Read(PathOf("real.ini")), "[A]\nB=2\n");
}

TEST_F(SettingsFileTest, LastLineWithoutLineEndIsEndedBeforeAddingLines) {
  auto file = SettingsFile::Parse("[A]\r\nB=1", Encoding::kUtf8);
  file.Set("A", "C", "2");
  EXPECT_EQ(file.Serialize(), "[A]\r\nB=1\r\nC=2\r\n");
  // The text holds no line end to copy, and the added lines get \r\n.
  auto wide = SettingsFile::Parse("\xFF\xFE" + Utf8ToUtf16Le("[A]") + "\x41", Encoding::kUtf8);
  wide.Set("B", "C", "2");  // the stray odd byte goes, the lines stay aligned
  EXPECT_EQ(wide.Serialize(), "\xFF\xFE" + Utf8ToUtf16Le("[A]\r\n[B]\r\nC=2\r\n"));
}

TEST_F(SettingsFileTest, MalformedInputNeverBreaksParsing) {
  std::mt19937 random(11);
  std::string noise;
  // The fixed seed makes a failure repeatable. The odd count leaves half a UTF-16 unit at the end
  // of the noise that follows the FF FE mark.
  for (int i = 0; i < 300001; ++i) noise.push_back(static_cast<char>(random() % 256));
  const std::string huge(1 << 20, 'v');
  // The checks after the loop use entries 3 and 4 by index, so new inputs belong at the end.
  const std::string inputs[] = {
      noise,
      "\xFF\xFE" + noise,
      "\xEF\xBB\xBF" + noise,
      "\xFF\xFE" + Utf8ToUtf16Le("[A]\nK=") + std::string("\x00\xD8\x41\x00", 4),
      "[A]\nK=" + huge,
      std::string(1 << 20, '['),
      std::string(1 << 18, '\n'),
  };
  for (const auto& input : inputs) {
    auto file = SettingsFile::Parse(input, Encoding::kUtf8);
    file.Set("A", "K", "new");
    const std::string bytes = file.Serialize();
    // Whatever stood before, a value that was set must be found again after writing and parsing.
    EXPECT_EQ(SettingsFile::Parse(bytes, Encoding::kUtf8).Get("a", "k"), "new");
  }
  EXPECT_EQ(SettingsFile::Parse(inputs[3], Encoding::kUtf8).Get("A", "K"),
            "\xEF\xBF\xBD"
            "A");
  EXPECT_EQ(SettingsFile::Parse(inputs[4], Encoding::kUtf8).Get("A", "K"), huge);
}

}  // namespace
}  // namespace tavolin
