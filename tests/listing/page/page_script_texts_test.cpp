// The scripts and style sheets the pages carry, pinned by their digests: every
// page of every project holds these bytes, so a change to them must be meant
// (and then the digest here is updated with it), never a side effect of how
// they are kept or built in.
#include <gtest/gtest.h>

#include "listing/look/filter_sort_script.h"
#include "listing/look/modern_look.h"
#include "listing/page/page_test_support.h"
#include "listing/search/search_script.h"
#include "sha256.h"

namespace tavolin {
namespace {

using testing::DefaultProject;
using testing::Sha256Hex;

CProject AllOn() {
  CProject project = DefaultProject();
  project.CSS_MODERN = "Y";
  project.TABLE_FILTER = "Y";
  project.TABLE_SEARCH = "Y";
  return project;
}

// Striped rows, faint colours made readable, a longer date column, and a
// title that must be escaped where the search script names its index.
CProject AllOnStriped() {
  CProject project = AllOn();
  project.CSS_GRIDNTH = "#F6F8FA";
  project.CSS_FSCOLOR = "#888";
  project.CSS_H2COLOR = "#4682B4";
  project.CSS_HOVERCOLOR = "orange";
  project.CSS_TEXTCOLOR = "#222222";
  project.CSS_LINECOLOR = "#ddd";
  project.CSS_H3SIZE = "90%";
  project.MISC_DATEFORMAT = "10";
  project.OUTPUT_TITLE = "my #1 </script> list";
  project.TABLE_MODE = 3;
  return project;
}

TEST(PageScriptTexts, BytesAreAsPinned) {
  const struct {
    std::string what;
    std::string text;
    std::string sha256;
  } cases[] = {
      {"filter script, English", std::string(FilterSortScript(0)),
       "a5ca44cd9b351b45ec776a6642a889e20bde5429db859576fabf36bbdb570f94"},
      {"filter script, German", std::string(FilterSortScript(1)),
       "d0328c4120c4875897ea6d1b04747ee6aaf0620c4c283e4dfb57b3ca91f7626f"},
      {"filter style sheet", FilterSortStyleSheet(AllOn()),
       "8ca8814a1d8841f43de6c9cf13a8f9049cd4a0934b5ffa511ce3c594e6b254ad"},
      {"search script, English", SearchScriptFile(AllOn(), 0),
       "547b22574f0d7f286ae56530b6b11b1d0dadb368200485af180ebf0ce485691c"},
      {"search script, German, escaped title", SearchScriptFile(AllOnStriped(), 1),
       "48a0654742525b1b1daf9dd7e3082500e75e8fc7b5fca96499c4ecaedaf8d2c4"},
      {"search style sheet", SearchStyleSheet(AllOn()),
       "b82591ac0982ae6d3e2f6d68f89ee31e7bc30a9f272bdba77dd422bc6183dc15"},
      {"modern style sheet", ModernStyleSheet(AllOn()),
       "6f1bcad00f61f0115bb6f780dd6b9aa6618c31fddc30ccb84c2f1ec73dbbfba7"},
      {"modern style sheet, striped and faint", ModernStyleSheet(AllOnStriped()),
       "ce651537474b247612553b22b858c55eb8da1543af84e99c7bbd3b307d58cba5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sha256Hex(c.text), c.sha256) << c.what;
  }
}

}  // namespace
}  // namespace tavolin
