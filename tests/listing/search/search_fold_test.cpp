// Names folded for the search, as the page scripts fold them.
#include "listing/search/search_fold.h"

#include <gtest/gtest.h>

#include <unicode/unistr.h>

namespace tavolin {
namespace {

TEST(SearchFold, FoldsAsThePageScriptsDo) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Caf\xC3\xA9.TXT", "cafe.txt"},
      {"\xC3\x9CN\xC3\x8F" "CODE", "unicode"},
      {"\xC3\x84rger 2024", "arger 2024"},
      {"bad\xFF", "bad\xEF\xBF\xBD"},
      {"Stra\xC3\x9F" "e", "stra\xC3\x9F" "e"},
  };
  for (const auto& [name, folded] : cases) EXPECT_EQ(FoldForSearch(name), folded) << name;
}

std::u16string Utf16Of(const std::string& utf8) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  return {reinterpret_cast<const char16_t*>(text.getBuffer()),
          static_cast<size_t>(text.length())};
}

// The table that folds Latin names quickly gives what the whole-name fold
// gives, for every code point it covers and for names that mix them with
// others it does not (Greek sigma lowers by its place in a word).
TEST(SearchFold, TheQuickFoldAgreesWithTheWholeName) {
  std::vector<std::string> names = {
      "", "plain.TXT", "\xC4\xB0stanbul",  // capital I with dot
      "\xC7\x84" "ungla",                  // DZ with caron, one letter
      "\xC8\xBA\xC8\xBE",                  // A and T with stroke: lower beyond the table
      "\xCE\xA3\xCE\x91\xCE\xA3 \xCE\xA3",  // sigmas
      "a\xCC\x81" "b",                     // a combining accent
      "x\xE2\x82(", "\xF0\x9F\x98\x80 smile", "mixed \xC3\xA9\xE4\xB8\xAD"};
  for (char32_t c = 0x80; c < 0x800; ++c) {
    std::string one;
    one += static_cast<char>(0xC0 | (c >> 6));
    one += static_cast<char>(0x80 | (c & 0x3F));
    names.push_back("A" + one + "b");
  }
  for (const std::string& name : names) {
    std::u16string folded = u"kept ";
    AppendFoldedUtf16(name, folded);
    EXPECT_EQ(folded, u"kept " + Utf16Of(FoldForSearch(name))) << name;
  }
}

}  // namespace
}  // namespace tavolin
