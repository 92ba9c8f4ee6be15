/*
 * Pins the exact text the JSON writers produce, both for a single string appended with its quotes
 * and for whole arrays of strings or of pairs. The expected values are complete literals, so an
 * added space fails too.
 */
#include "ui/logic/json_text.h"

#include <gtest/gtest.h>

namespace tavolin {
namespace {

TEST(JsonText, EscapesWhatWouldEndOrBreakAString) {
  // The length 20 keeps what follows the NUL, where a bare literal would end. "Gr..." is split so
  // that \x9F does not take the next e as a hex digit.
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
    AppendJsonString(out, text);
    EXPECT_EQ(out, json) << text;
  }
}

TEST(JsonText, ArraysOfValuesAndStrings) {
  EXPECT_EQ(JsonOfValues({}), "[]");
  EXPECT_EQ(JsonOfValues({{"A", "<b>x</b>"}, {"B", "say \"hi\""}}),
            "[[\"A\",\"<b>x</b>\"],[\"B\",\"say \\\"hi\\\"\"]]");
  EXPECT_EQ(JsonOfStrings({}), "[]");
  EXPECT_EQ(JsonOfStrings({"FOLDER", "x'y"}), "[\"FOLDER\",\"x'y\"]");
}

}  // namespace
}  // namespace tavolin
