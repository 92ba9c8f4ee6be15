/*
 * Pins the exact text of the two JSON array builders: a double quote gets a backslash, while angle
 * brackets and apostrophes pass through unchanged.
 */
#include "ui/logic/settings/json_text.h"

#include <gtest/gtest.h>

namespace tavolin {
namespace {

TEST(JsonText, ArraysOfValuesAndStrings) {
  EXPECT_EQ(JsonOfValues({}), "[]");
  EXPECT_EQ(JsonOfValues({{"A", "<b>x</b>"}, {"B", "say \"hi\""}}),
            "[[\"A\",\"<b>x</b>\"],[\"B\",\"say \\\"hi\\\"\"]]");
  EXPECT_EQ(JsonOfStrings({}), "[]");
  EXPECT_EQ(JsonOfStrings({"FOLDER", "x'y"}), "[\"FOLDER\",\"x'y\"]");
}

}  // namespace
}  // namespace tavolin
