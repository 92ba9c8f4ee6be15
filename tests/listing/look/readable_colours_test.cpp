#include "listing/look/readable_colours.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavolin {
namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

TEST(ReadableColours, ParsesTheFormsOfCss) {
  const struct {
    std::string_view value;
    std::optional<Rgb> expected;
  } cases[] = {
      {"#4682B4", Rgb{0x46, 0x82, 0xB4}},
      {" #fff ", kWhite},
      {"SteelBlue", Rgb{0x46, 0x82, 0xB4}},
      {"grey", Rgb{128, 128, 128}},
      {"rgb(1, 2,3)", Rgb{1, 2, 3}},
      {"#12345", std::nullopt},
      {"#ggg", std::nullopt},
      {"rgb(1, 2, 300)", std::nullopt},
      {"rgb(1, 2)", std::nullopt},
      {"inherit", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCssColour(c.value), c.expected) << c.value;
}

TEST(ReadableColours, ContrastRatiosOfKnownPairs) {
  EXPECT_NEAR(ContrastRatio(kBlack, kWhite), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(kWhite, kWhite), 1.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(Rgb{0x46, 0x82, 0xB4}, kWhite), 4.11, 0.01);
  EXPECT_NEAR(ContrastRatio(Rgb{0x66, 0x66, 0x66}, kWhite), 5.74, 0.01);
}

// Too faint colours move in lightness just far enough, on light and dark
// backgrounds, against every background given; hue and saturation stay.
TEST(ReadableColours, FaintColoursMoveJustEnough) {
  const Rgb stripe{0xF6, 0xF8, 0xFA};
  const Rgb dark{0x15, 0x18, 0x1C};
  const struct {
    Rgb text;
    std::vector<Rgb> backgrounds;
    double ratio;
  } cases[] = {
      {{0x46, 0x82, 0xB4}, {kWhite}, 4.5},         {{0x46, 0x82, 0xB4}, {kWhite, stripe}, 4.5},
      {{0x88, 0x88, 0x88}, {kWhite, stripe}, 4.5}, {{0xFF, 0x99, 0x00}, {kWhite}, 4.5},
      {{0x1B, 0x60, 0xA1}, {dark}, 7.0},           {{0x80, 0x00, 0x00}, {dark}, 4.5},
  };
  for (const auto& c : cases) {
    const Rgb found = ReadableOn(c.text, c.backgrounds, c.ratio);
    for (const Rgb& back : c.backgrounds) EXPECT_GE(ContrastRatio(found, back), c.ratio);
    // One step less in lightness would not do: the colour moved no further
    // than needed (within the rounding to whole channels).
    const bool darker =
        ContrastRatio(kBlack, c.backgrounds[0]) > ContrastRatio(kWhite, c.backgrounds[0]);
    const int step = darker ? 3 : -3;
    const Rgb nearer{std::clamp(found.r + step, 0, 255), std::clamp(found.g + step, 0, 255),
                     std::clamp(found.b + step, 0, 255)};
    bool nearerReaches = true;
    for (const Rgb& back : c.backgrounds) {
      nearerReaches = nearerReaches && ContrastRatio(nearer, back) >= c.ratio;
    }
    EXPECT_FALSE(nearerReaches) << CssHex(found);
    // The hue stays: the channels keep their order.
    EXPECT_EQ(c.text.r >= c.text.g, found.r >= found.g) << CssHex(found);
    EXPECT_EQ(c.text.g >= c.text.b, found.g >= found.b) << CssHex(found);
  }
}

TEST(ReadableColours, ReadableColoursStayAndTheImpossibleGivesTheBestEnd) {
  const Rgb blue{0x1B, 0x60, 0xA1};
  EXPECT_EQ(ReadableOn(blue, {kWhite}, 4.5), blue);
  // No colour reaches 7:1 on mid grey: black comes closest.
  EXPECT_EQ(ReadableOn(blue, {Rgb{0x77, 0x77, 0x77}}, 7.0), kBlack);
  EXPECT_EQ(CssHex(Rgb{0x0A, 0xBC, 0xFF}), "#0ABCFF");
}

}  // namespace
}  // namespace tavolin
