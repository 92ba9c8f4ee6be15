/*
 * Checks the text helpers at their edges: letters outside ASCII, numbers out of range, and broken
 * UTF-8 or UTF-16.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace tavolin {
namespace {

TEST(Text, CaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(AsciiLower("ÄbC-Z"), "Äbc-z");
  EXPECT_EQ(AsciiUpper("äbc-z"), "äBC-Z");
}

TEST(Text, ParseLeadingIntReadsLikeAtoi) {
  struct Case { const char* text; int32_t value; };
  // Reading stops at the first character that is no digit, and values out of range stop at the
  // nearest int32_t limit.
  const Case cases[] = {{"12", 12},   {"  -7x", -7}, {"+3", 3}, {"abc", 0}, {"", 0},
                        {"2x", 2},    {"99999999999", INT32_MAX},
                        {"-99999999999", INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(ParseLeadingInt(c.text), c.value) << c.text;
}

TEST(Text, Utf16RoundTripAndLoneSurrogate) {
  const std::string text = "Grüße 😀";
  EXPECT_EQ(Utf16LeToUtf8(Utf8ToUtf16Le(text)), text);
  const std::string lone("\x00\xD8\x41\x00", 4);  // lone high surrogate, then 'A'
  EXPECT_EQ(Utf16LeToUtf8(lone), "\xEF\xBF\xBD" "A");
}

TEST(Text, SanitizeReplacesInvalidBytes) {
  // The literal is split because "\xFFb" would be read as one longer hex escape.
  EXPECT_EQ(SanitizeUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_TRUE(IsValidUtf8("plain"));
  EXPECT_FALSE(IsValidUtf8("\xC3"));
}

}  // namespace
}  // namespace tavolin
