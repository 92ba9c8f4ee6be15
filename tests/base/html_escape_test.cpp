/*
 * Compares HtmlEscape with fixed pairs of input and output, and checks that AppendHtmlEscaped adds
 * to its target instead of replacing it.
 */
#include "base/html_escape.h"

#include <gtest/gtest.h>

namespace tavolin {
namespace {

TEST(HtmlEscape, EscapesTheFourCharactersOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"plain text 'single' ÄÖÜ", "plain text 'single' ÄÖÜ"},
      {"a&b<c>\"d", "a&amp;b&lt;c&gt;&quot;d"},
      {"&amp;", "&amp;amp;"},  // "&" goes first: entities are escaped once, visibly
      {"<<>>", "&lt;&lt;&gt;&gt;"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(HtmlEscape(text), escaped) << text;
}

TEST(HtmlEscape, AppendKeepsWhatIsThere) {
  std::string out = "<b>";
  // The "<b>" already in the string stays as it is; only the added text is converted.
  AppendHtmlEscaped(out, "x&y");
  EXPECT_EQ(out, "<b>x&amp;y");
}

}  // namespace
}  // namespace tavolin
