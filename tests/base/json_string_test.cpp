// One escaper for every JSON and script string, in its three forms.
#include "base/json_string.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace tavolin {
namespace {

// Names in the search index's script files, safe anywhere in a page.
TEST(JsonString, InPageNamesAreDataInAScriptString) {
  struct Case {
    std::string_view name;
    std::string_view literal;
  };
  const Case cases[] = {
      {"plain.txt", "\"plain.txt\""},
      {"</script>", "\"\\u003c/script\\u003e\""},
      {"quote\"back\\", "\"quote\\\"back\\\\\""},
      {"line\nfeed\r", "\"line\\u000afeed\\u000d\""},
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "\"a\\u2028b\\u2029\""},
      {"a&b", "\"a\\u0026b\""},
      {"Caf\xC3\xA9", "\"Caf\xC3\xA9\""},
      {"bad\xFF", "\"bad\\udcff\""},
      {"del\x7F>", "\"del\\u007f\\u003e\""},
      // One ill-formed sequence of two bytes: its first byte and the next.
      {"x\xE2\x82(", "\"x\\udce2\\udd82(\""},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendJsonString(out, c.name, JsonForm::kInPage);
    EXPECT_EQ(out, c.literal) << c.name;
  }
}

// The JSON listing, a file for JSON parsers.
TEST(JsonString, FileStringsAreValidJsonWhateverTheName) {
  const struct {
    std::string_view name;
    std::string_view json;
  } cases[] = {
      {"a b.txt", R"("a b.txt")"},
      {"say \"hi\"\\", R"("say \"hi\"\\")"},
      {"tab\tnew\nline\x01", R"("tab\u0009new\u000aline\u0001")"},
      {"Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80", "\"Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80\""},
      {"bad\xFF\xC3", "\"bad\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"<script>", R"("<script>")"},
      {"del\x7F\xE2\x80\xA8", "\"del\x7F\xE2\x80\xA8\""},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendJsonString(out, c.name, JsonForm::kFile);
    EXPECT_EQ(out, c.json);
  }
}

// Data for the settings view's scripts.
TEST(JsonString, ScriptDataEscapesWhatWouldEndOrBreakAString) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {"plain 'text' </script> &amp;", "\"plain 'text' </script> &amp;\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("nl\ncr\rtab\tnul\0bell\x07\x1f", 20),
       "\"nl\\u000acr\\u000dtab\\u0009nul\\u0000bell\\u0007\\u001f\""},
      {"Gr\xC3\xBC\xC3\x9F"
       "e \xF0\x9F\x98\x80",
       "\"Gr\xC3\xBC\xC3\x9F"
       "e \xF0\x9F\x98\x80\""},
      {"x\xE2\x80\xA8y\xE2\x80\xA9z\xE2\x80\xA6", "\"x\\u2028y\\u2029z\xE2\x80\xA6\""},
      {"cut \xE2\x80", "\"cut \xE2\x80\""},
  };
  for (const auto& [text, json] : cases) {
    std::string out;
    AppendJsonString(out, text, JsonForm::kScriptData);
    EXPECT_EQ(out, json) << text;
  }
}

}  // namespace
}  // namespace tavolin
