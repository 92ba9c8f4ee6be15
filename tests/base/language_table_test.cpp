/*
 * Writes small language files byte by byte, loads them with LoadLanguageFile and checks the
 * entries left in a CLanguageTable. The fixture holds one temporary folder and one table: a test
 * passes its bytes to Write or WriteLines, loads the returned path and reads entries back through
 * Text. Each write replaces the same file, so it has to be loaded before the next one is written.
 */
#include "base/language_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "base/text.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

// Language files written to a fresh folder of their own.
class LanguageFileTest : public ::testing::Test {
 protected:
  std::string Write(std::string_view bytes) const {
    const std::string path = (dir_.Path() / "test.lang").string();
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. Binary mode keeps line ends and UTF-16 bytes unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Lines as UTF-16 LE with byte-order mark and CR LF line ends.
  std::string WriteLines(std::initializer_list<std::string_view> lines) const {
    std::string text;
    for (const auto line : lines) text.append(line).append("\r\n");
    return Write("\xFF\xFE" + Utf8ToUtf16Le(text));
  }

  const TempFolder dir_{"tavolin-lang"};
  CLanguageTable table_;
};

TEST_F(LanguageFileTest, LinesFollowTheEntryFormat) {
  struct Case {
    const char* line;
    int entry;
    const char* text;
  };
  const Case cases[] = {
      {"0010=Open", 10, "Open"},
      {"10=Open", 10, ""},  // "=" not at the fifth position
      {"0011 =x", 11, ""},
      {"  12=x", 12, "x"},  // leading blanks are part of the number
      {"0100=Line one\\nLine two", 100, "Line one\nLine two"},
      {"0101=a\\\\n", 101, "a\\\n"},  // backslash-n is replaced before the double backslash
      {"0102=say \\\"hi\\\"", 102, "say \"hi\""},
      {"abcd=x", 0, "x"},
      {"1999=x", 1999, "x"},
      {"-001=x", 1, ""},
      {"0007=", 7, ""},
      {"0008=x", 8, "x"},
      {"// 0009=x", 9, ""},
      {"0200=  lead  \t", 200, "  lead"},
      {"0030=http://evil.example.net/", 30, "ERROR-INVALID-URL:DAMAGED-LANGUAGE-FILE"},
      {"0031=https://tavolin.example.com/download", 31, "https://tavolin.example.com/download"},
      {"0034=HTTP://WWW.OTHER.COM", 34, "HTTP://WWW.OTHER.COM"},  // fragments match with case
      {"0035=http://WWW.EXAMPLE.COM", 35, "ERROR-INVALID-URL:DAMAGED-LANGUAGE-FILE"},
      {"0305=Name", 305, "Name"},
      {"0306=Datei.de", 306, "ERROR-INVALID-URL:DAMAGED-LANGUAGE-FILE"},
  };
  for (const auto& c : cases) {
    // Loading clears the table, so an entry left by an earlier case cannot satisfy a later one.
    ASSERT_TRUE(LoadLanguageFile(WriteLines({c.line}), table_));
    EXPECT_EQ(table_.Text(c.entry), c.text) << c.line;
  }
}

TEST_F(LanguageFileTest, LaterLineWinsAndLoadingClearsFirst) {
  table_.Set(5, "old");
  ASSERT_TRUE(LoadLanguageFile(WriteLines({"0001=a", "0001=b", "2000=x"}), table_));
  EXPECT_EQ(table_.Text(1), "b");
  EXPECT_EQ(table_.Text(5), "");
  // Entry 1999 still loads in the format cases, but 2000 does not; reading it or -1 gives empty
  // text.
  EXPECT_EQ(table_.Text(2000), "");
  EXPECT_EQ(table_.Text(-1), "");
}

TEST_F(LanguageFileTest, EncodingsAndLineEnds) {
  const std::string lines = "0010=Grüße\n0011=x\r\n";
  ASSERT_TRUE(LoadLanguageFile(Write("\xEF\xBB\xBF" + lines), table_));
  EXPECT_EQ(table_.Text(10), "Grüße");
  EXPECT_EQ(table_.Text(11), "x");
  ASSERT_TRUE(LoadLanguageFile(Write(Utf8ToUtf16Le(lines)), table_));  // no byte-order mark
  EXPECT_EQ(table_.Text(10), "Grüße");
  // UTF-8 without its mark reads as UTF-16: loaded, but no entry matches.
  ASSERT_TRUE(LoadLanguageFile(Write(lines), table_));
  EXPECT_EQ(table_.Text(10), "");
  EXPECT_EQ(table_.Text(11), "");
}

TEST_F(LanguageFileTest, MissingFileOrFolderIsNotLoaded) {
  table_.Set(1, "x");
  EXPECT_FALSE(LoadLanguageFile((dir_.Path() / "missing.lang").string(), table_));
  // A failed load clears the table as well: the "x" set above is gone.
  EXPECT_EQ(table_.Text(1), "");
  EXPECT_FALSE(LoadLanguageFile(dir_.Path().string(), table_));
  // An empty file counts as loaded, unlike a missing one or a folder.
  EXPECT_TRUE(LoadLanguageFile(Write(""), table_));
}

TEST_F(LanguageFileTest, LongLineIsReadInPieces) {
  // The head is 5 + 16378 = 16383 characters, exactly one piece, so "0002=" starts the second
  // piece and is read as an entry of its own. That piece holds 5 + 4 + 16374 characters; the last
  // 3626 of the 20000 b's form a third piece without "=", which sets nothing.
  const std::string head = "0001=" + std::string(16383 - 5, 'a');
  ASSERT_TRUE(LoadLanguageFile(WriteLines({head + "0002=tail" + std::string(20000, 'b')}), table_));
  EXPECT_EQ(table_.Text(1), head.substr(5));
  EXPECT_EQ(table_.Text(2), "tail" + std::string(16383 - 9, 'b'));
}

TEST_F(LanguageFileTest, LoneSurrogatesBecomeReplacementCharacters) {
  // The explicit length 2 is needed because the first byte is NUL and would end a plain literal.
  // The "b" keeps the high surrogate D800 and the low one DC00 from forming a pair.
  const std::string line = Utf8ToUtf16Le("0003=a") + std::string("\x00\xD8", 2) +
                           Utf8ToUtf16Le("b") + std::string("\x00\xDC", 2) + Utf8ToUtf16Le("\r\n");
  ASSERT_TRUE(LoadLanguageFile(Write("\xFF\xFE" + line), table_));
  EXPECT_EQ(table_.Text(3),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

TEST_F(LanguageFileTest, RandomBytesLoadWithoutHarm) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated. The three starts
  // send them through the readings without a mark, with the UTF-16 mark and with the UTF-8 mark.
  std::mt19937 random(7);
  for (const std::string_view start : {"", "\xFF\xFE", "\xEF\xBB\xBF"}) {
    std::string bytes(start);
    for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(random() % 256));
    ASSERT_TRUE(LoadLanguageFile(Write(bytes), table_));
    for (int n = 0; n < CLanguageTable::kSize; ++n) ASSERT_TRUE(IsValidUtf8(table_.Text(n)));
  }
}

}  // namespace
}  // namespace tavolin
