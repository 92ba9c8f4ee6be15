/*
 * Checks which values a project field may hold and how a refusal is described. A table of cases
 * goes through CheckFieldValue, one test per case, and covers style values, addresses and output
 * names, whose rules differ. Two further tests call the scheme checks, the field kinds and the
 * message text directly, to pin down details the table shows only through a verdict.
 */
#include "project/field_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace tavolin {
namespace {

struct Case {
  std::string field;
  std::string value;
  FieldProblem problem;
  // The offending characters, each once and in order of first appearance: "white\n}body{" gives
  // line break, closing brace, opening brace. Empty when the problem is not about characters.
  std::string refused = {};
};

class FieldRulesTest : public ::testing::TestWithParam<Case> {};

TEST_P(FieldRulesTest, Verdict) {
  const Case& c = GetParam();
  const FieldVerdict verdict = CheckFieldValue(c.field, c.value);
  EXPECT_EQ(verdict.problem, c.problem) << c.field << "=" << c.value;
  EXPECT_EQ(verdict.refused, c.refused) << c.field << "=" << c.value;
}

// Refused characters are reported ahead of a bad scheme: the data: address with <b> yields "<>",
// while the one without such characters yields kScheme. The same text can pass in one field and
// fail in another, as ftp: does for LINK.PREFIX and LINK.HOMEURL. The lengths 6 and 8 given to
// std::string keep the bytes after the embedded zero, where a plain C string would end.
INSTANTIATE_TEST_SUITE_P(
    Values, FieldRulesTest,
    ::testing::Values(
        // Ordinary values, the language files' defaults among them.
        Case{"CSS.FONTFAM", "\"Segoe UI\", Arial, Helvetica, sans-serif", FieldProblem::kNone},
        Case{"CSS.TEXTCOLOR", "#222222", FieldProblem::kNone},
        Case{"CSS.H1SIZE", "1.4em", FieldProblem::kNone},
        Case{"TABLE.WIDTH", "calc(100% - 2em)", FieldProblem::kNone},
        Case{"CSS.GRIDNTH", "", FieldProblem::kNone},
        Case{"LINK.PREFIX", "./", FieldProblem::kNone},
        Case{"LINK.PREFIX", "HTTPS://files.example.com/pub/", FieldProblem::kNone},
        Case{"LINK.PREFIX", "ftp://files.example.com/", FieldProblem::kNone},
        Case{"LINK.PREFIX", "C:\\Shared\\", FieldProblem::kNone},
        Case{"LINK.HOMEURL", "https://www.example.com/", FieldProblem::kNone},
        Case{"LINK.HOMEURL", "../index.html", FieldProblem::kNone},
        Case{"LINK.HOMEURL", "file:///srv/www/index.html", FieldProblem::kNone},
        Case{"LINK.HOMEURL", "index.html?a=1&b=2#top", FieldProblem::kNone},
        Case{"OUTPUT.TITLE", "index", FieldProblem::kNone},
        Case{"OUTPUT.EXT", ".html", FieldProblem::kNone},
        Case{"TEXT.HOME", "<b>Home</b>", FieldProblem::kNone},  // escaped where written
        // Style values that would end their declaration, rule or element.
        Case{"CSS.TEXTCOLOR", "red}</style><script>alert(1)</script>",
             FieldProblem::kRefusedCharacter, "}<>"},
        Case{"TABLE.WIDTH", "100%;background:url(x)", FieldProblem::kRefusedCharacter, ";"},
        Case{"css_backcolor", "white\n}body{", FieldProblem::kRefusedCharacter, "\n}{"},
        Case{"CSS.FONTSIZE", "1em\\3b", FieldProblem::kRefusedCharacter, "\\"},
        Case{"CSS.H2COLOR", "red /* rest", FieldProblem::kCommentMark},
        Case{"CSS.FONTFAM", "\"Segoe UI, Arial", FieldProblem::kUnclosedQuote},
        // Addresses that leave their attribute or run a script.
        Case{"LINK.HOMEURL", "x\" onmouseover=\"alert(1)", FieldProblem::kRefusedCharacter, "\""},
        Case{"LINK.HOMEURL", "javascript:alert(1)", FieldProblem::kScheme},
        Case{"LINK.HOMEURL", " JavaScript:alert(1)", FieldProblem::kScheme},
        Case{"LINK.HOMEURL", "data:text/html,<b>", FieldProblem::kRefusedCharacter, "<>"},
        Case{"LINK.HOMEURL", "data:text/html;base64,PGI+", FieldProblem::kScheme},
        Case{"LINK.HOMEURL", "ftp://files.example.com/", FieldProblem::kScheme},
        Case{"LINK.PREFIX", "javascript:alert(1)//", FieldProblem::kScheme},
        Case{"LINK.PREFIX", "java\tscript:x", FieldProblem::kRefusedCharacter, "\t"},
        // File names in the output folder.
        Case{"OUTPUT.TITLE", "../x", FieldProblem::kRefusedCharacter, "/"},
        Case{"OUTPUT.EXT", std::string(".ht\0ml", 6), FieldProblem::kRefusedCharacter,
             std::string(1, '\0')},
        Case{"OUTPUT.FOLDER", std::string("/srv/\0x/", 8), FieldProblem::kRefusedCharacter,
             std::string(1, '\0')}));

TEST(FieldRules, SchemeRuleIgnoresCaseBlanksAndBreaksInsideTheScheme) {
  // Leading blanks, mixed case or a line break within the word must not hide a scheme. A value
  // with no scheme at all, such as a path, passes.
  EXPECT_FALSE(HasAllowedHomeScheme("  jAvAsCrIpT:x"));
  EXPECT_FALSE(HasAllowedHomeScheme("java\nscript:x"));
  EXPECT_FALSE(HasAllowedHomeScheme("vbscript:x"));
  EXPECT_TRUE(HasAllowedHomeScheme("HTTP://example.com/"));
  EXPECT_TRUE(HasAllowedHomeScheme("/pages/home.html"));
  EXPECT_TRUE(HasAllowedHomeScheme("./a:b.html"));  // a colon after a slash is no scheme
  EXPECT_TRUE(HasAllowedPrefixScheme("ftps://example.com/"));
}

TEST(FieldRules, KindsAndRefusedCharactersForPrompts) {
  // Field names are matched in any letter case, with a dot or an underscore between section and
  // key.
  EXPECT_EQ(KindOfField("css.linkcolor"), FieldKind::kStyleValue);
  EXPECT_EQ(KindOfField("TABLE_WCUSTOM"), FieldKind::kStyleValue);
  EXPECT_EQ(KindOfField("LINK.HOMEURL"), FieldKind::kHomeAddress);
  EXPECT_EQ(KindOfField("TEXT.MAINTITLE"), FieldKind::kFree);
  // This set is not the whole rule: CheckFieldValue also refuses a line break in a style value,
  // although it is not listed here.
  EXPECT_EQ(RefusedCharactersOf(FieldKind::kStyleValue), ";{}<>\\");
  EXPECT_EQ(RefusedCharactersOf(FieldKind::kFileNamePart), "/");
  // For "red;\n" the semicolon is shown as it is, while the line break is spelled out in words so
  // that the message stays on one line.
  EXPECT_EQ(DescribeProblem("CSS.TEXTCOLOR", CheckFieldValue("CSS.TEXTCOLOR", "red;\n")),
            "CSS.TEXTCOLOR holds characters it may not hold: ; line break");
}

}  // namespace
}  // namespace tavolin
