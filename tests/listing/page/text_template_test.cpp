/*
 * Checks how TemplateText cuts a raw template down to its usable text, and that LoadTextTemplate
 * returns text already cut this way, or an empty string for an unknown number.
 */
#include "listing/page/text_template.h"

#include <gtest/gtest.h>

namespace tavolin {
namespace {

TEST(TemplateText, CutsAtMarkersJoinsLinesAndTrims) {
  // In the first row the byte order mark and "head" go with the start marker and "tail" with the
  // end marker; \r\n becomes \n and the outer blanks are trimmed, which leaves "a\nb".
  const std::pair<const char*, const char*> cases[] = {
      {"\xEF\xBB\xBFhead<VORNAT>\r\n  a\r\nb \r\n</VORNAT>\r\ntail", "a\nb"},
      {"<VORNAT>x", "x"},                        // no end marker
      {"x</VORNAT>y", "x"},                      // no start marker
      {"  no markers\r\n", "no markers"},
      {"a</VORNAT>b<VORNAT>c", "a"},             // the end marker is cut first
      {"<VORNAT>1<VORNAT>2</VORNAT>", "1<VORNAT>2"},  // only the first start marker goes
      {"<VORNAT>lone\rcarriage\r\n</VORNAT>", "lone\rcarriage"},
      {"", ""},
  };
  for (const auto& [raw, usable] : cases) EXPECT_EQ(TemplateText(raw), usable) << raw;
}

TEST(LoadTextTemplate, StyleSheetTemplateIsBuiltIn) {
  const std::string css = LoadTextTemplate(223);
  EXPECT_TRUE(css.starts_with("body\n{\n\tmargin: 0;\n\tpadding: 2em;\n"));
  EXPECT_TRUE(css.ends_with(".kelo .lnkho:hover\n{\n\t\n}"));
  EXPECT_EQ(css.find('\r'), std::string::npos);
  EXPECT_EQ(css.find("VORNAT"), std::string::npos);
  // Loading leaves the ##...## placeholders in the text unfilled.
  EXPECT_NE(css.find("\tvertical-align: top;##CSS##LINES##\n\twhite-space: nowrap;"),
            std::string::npos);
  EXPECT_NE(css.find("}\n##CSS##NTHTRGRID##.kelo a:link\n{"), std::string::npos);
}

TEST(LoadTextTemplate, UnknownNumberIsEmpty) {
  EXPECT_EQ(LoadTextTemplate(0), "");
  EXPECT_EQ(LoadTextTemplate(999), "");
}

}  // namespace
}  // namespace tavolin
