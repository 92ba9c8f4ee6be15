/*
 * Runs a table of setting texts through MatchesValueType and compares each verdict with the
 * expected one, then checks which colours IsSwatchColour lets through. A row pairs a type with a
 * text, so one text can be right for one type and wrong for another: auto passes as a width and
 * fails as a font size. The two tests share no state.
 */
#include "ui/logic/settings/value_types.h"

#include <gtest/gtest.h>

namespace tavolin {
namespace {

// One row: value is judged as type, and matches is the verdict expected.
struct TypeCase {
  ValueType type;
  const char* value;
  bool matches;
};

// Refused rows sit close to accepted ones, so a loosened rule shows up. 12.5em passes while
// 1.2.3px has a second point; #fff, #ffff, #1B60A1 and #11223344 have 3, 4, 6 and 8 digits while
// #12345 has 5.
const TypeCase kCases[] = {
    // Widths: a number with a unit or %, a bare zero, auto, calc().
    {ValueType::kLengthOrAuto, "800px", true},
    {ValueType::kLengthOrAuto, "25%", true},
    {ValueType::kLengthOrAuto, "12.5em", true},
    {ValueType::kLengthOrAuto, ".5rem", true},
    {ValueType::kLengthOrAuto, "10EM", true},
    {ValueType::kLengthOrAuto, "0", true},
    {ValueType::kLengthOrAuto, "auto", true},
    {ValueType::kLengthOrAuto, "AUTO", true},
    {ValueType::kLengthOrAuto, "calc(100% - 2em)", true},
    {ValueType::kLengthOrAuto, "abc", false},
    {ValueType::kLengthOrAuto, "800", false},
    {ValueType::kLengthOrAuto, "px", false},
    {ValueType::kLengthOrAuto, "8 px", false},
    {ValueType::kLengthOrAuto, "-5px", false},
    {ValueType::kLengthOrAuto, "5pxx", false},
    {ValueType::kLengthOrAuto, "1.2.3px", false},
    {ValueType::kLengthOrAuto, "calc(1px", false},
    {ValueType::kLengthOrAuto, "calc(1px) x", false},
    {ValueType::kLengthOrAuto, "", false},
    // Colours: #rgb, #rrggbb (and their alpha forms), names, rgb(), hsl().
    {ValueType::kColour, "#1B60A1", true},
    {ValueType::kColour, "#fff", true},
    {ValueType::kColour, "#ffff", true},
    {ValueType::kColour, "#11223344", true},
    {ValueType::kColour, "steelblue", true},
    {ValueType::kColour, "SteelBlue", true},
    {ValueType::kColour, "transparent", true},
    {ValueType::kColour, "rgb(27, 96, 161)", true},
    {ValueType::kColour, "rgba(27,96,161,0.5)", true},
    {ValueType::kColour, "rgb(27 96 161 / 50%)", true},
    {ValueType::kColour, "hsl(210deg, 70%, 37%)", true},
    {ValueType::kColour, "#zzz", false},
    {ValueType::kColour, "#12345", false},
    {ValueType::kColour, "1B60A1", false},
    {ValueType::kColour, "abc", false},
    {ValueType::kColour, "steel blue", false},
    {ValueType::kColour, "rgb(1, 2)", false},
    {ValueType::kColour, "rgb(1, 2, 3, 4, 5)", false},
    {ValueType::kColour, "rgb(a, b, c)", false},
    {ValueType::kColour, "cmyk(1, 2, 3)", false},
    {ValueType::kColour, "red\"", false},
    // Font sizes: lengths, percentages, size names; not auto.
    {ValueType::kFontSize, "14px", true},
    {ValueType::kFontSize, "0.9em", true},
    {ValueType::kFontSize, "90%", true},
    {ValueType::kFontSize, "small", true},
    {ValueType::kFontSize, "XX-Large", true},
    {ValueType::kFontSize, "auto", false},
    {ValueType::kFontSize, "14", false},
    {ValueType::kFontSize, "big", false},
    // No syntax of its own.
    {ValueType::kAny, "anything at all", true},
};

TEST(ValueTypes, EachValueIsCheckedByItsType) {
  for (const TypeCase& c : kCases) {
    // EXPECT_EQ goes on after a mismatch, so one run lists each wrong row. The type is printed as
    // its number, the text in quotes so that an empty one can be seen.
    EXPECT_EQ(MatchesValueType(c.type, c.value), c.matches)
        << static_cast<int>(c.type) << " \"" << c.value << "\"";
  }
}

TEST(ValueTypes, SwatchesOnlyForColoursThatStayInsideAnAttribute) {
  EXPECT_TRUE(IsSwatchColour("#1B60A1"));
  EXPECT_TRUE(IsSwatchColour("rgb(1, 2, 3)"));
  // The quote in the second text would end an attribute's value, and the semicolon in the third
  // would begin a further style declaration. An empty text is no colour either.
  for (const char* value : {"", "red\" onclick=\"x", "red;background:url(x)", "#zzz", "x<y"}) {
    EXPECT_FALSE(IsSwatchColour(value)) << value;
  }
}

}  // namespace
}  // namespace tavolin
