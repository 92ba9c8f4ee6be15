#include "listing/page/folder_path_texts.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "base/html_escape.h"

namespace tavolin {
namespace {

std::string PageLines(std::string text) {
  ReplaceAll(text, "\n", "\r\n");
  return text;
}

// What a heading and a title show of a path when it is escaped as a whole.
std::string WholeHeading(std::string_view path, LetterCase letterCase) {
  if (path.starts_with('/')) path.remove_prefix(1);
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string out;
  AppendNameText(out, path, letterCase);
  return PageLines(out);
}

std::string WholeTitle(std::string_view path) { return PageLines(HtmlEscape(SanitizeUtf8(path))); }

// One sequence of paths: deeper, back up, sideways, a line feed, elsewhere, a
// path whose last part goes on without a "/", a part cut inside a UTF-8
// sequence, the case switched, and back to the top.
TEST(FolderPathTexts, EveryStepEqualsThePathEscapedAsAWhole) {
  struct Step {
    std::string path;
    LetterCase letterCase;
  };
  const std::vector<Step> steps{
      {"/", LetterCase::Keep},
      {"/a&b/", LetterCase::Keep},
      {"/a&b/<Q\"q>/", LetterCase::Keep},
      {"/a&b/<Q\"q>/caf\xC3\xA9/bad\xFF\xE2\x82/", LetterCase::Keep},
      {"/a&b/<Q\"q>/Other/", LetterCase::Keep},
      {"/a&b/<Q\"q>/line\nbreak\n/", LetterCase::Keep},
      {"/a&b/", LetterCase::Keep},
      {"/x\xE2\x82/y/", LetterCase::Keep},
      {"/x\xE2\x82/y/z\xE2", LetterCase::Keep},
      {"/x\xE2\x82/y/z\xE2\x82\xAC/", LetterCase::Keep},
      {"/x\xE2\x82/y/z\xE2\x82\xAC/Mixed Case/", LetterCase::Upper},
      {"/x\xE2\x82/y/z\xE2\x82\xAC/Mixed Case/deeper/", LetterCase::Lower},
      {"/x\xE2\x82/y/z\xE2\x82\xAC/Mixed Case/deeper/", LetterCase::Keep},
      {"no slash at the start/", LetterCase::Keep},
      {"/", LetterCase::Keep},
  };
  FolderPathTexts texts;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.path);
    texts.Follow(step.path, step.letterCase);
    EXPECT_EQ(texts.Heading(), WholeHeading(step.path, step.letterCase));
    EXPECT_EQ(texts.Title(), WholeTitle(step.path));
  }
}

}  // namespace
}  // namespace tavolin
