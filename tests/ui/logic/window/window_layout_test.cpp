/*
 * Pins the pixel positions that ComputeMainWindowLayout gives the buttons, separators and view for
 * two window widths.
 */
#include "ui/logic/window/window_layout.h"

#include <gtest/gtest.h>

namespace tavolin {
namespace {

// An unknown control gives an empty rectangle, so a missing button fails the comparison.
PixelRect RectOf(const MainWindowLayout& layout, int control) {
  for (const ButtonPlace& place : layout.buttons) {
    if (place.control == control) return place.rect;
  }
  return {};
}

TEST(MainWindowLayout, ButtonsViewAndSeparators) {
  // Right edges are exclusive, and one separator pixel follows each left button. The right group
  // takes 3 * 100 + 2 = 302 pixels: 1234 - 302 = 932.
  const MainWindowLayout layout = ComputeMainWindowLayout(1234, 700, 100, 80);
  struct Case {
    int control;
    PixelRect rect;
  };
  const Case cases[] = {
      {1016, {0, 0, 100, 80}},    {1008, {101, 0, 200, 80}},   {1001, {201, 0, 300, 80}},
      {1002, {301, 0, 400, 80}},  {1004, {401, 0, 500, 80}},   {1006, {501, 0, 600, 80}},
      {1015, {932, 0, 1032, 80}}, {1011, {1033, 0, 1133, 80}}, {1014, {1134, 0, 1234, 80}},
  };
  for (const Case& c : cases) EXPECT_EQ(RectOf(layout, c.control), c.rect) << c.control;
  EXPECT_EQ(layout.view, (PixelRect{0, 81, 1234, 700}));
  EXPECT_EQ(layout.band_height, 80);
  EXPECT_EQ(layout.separators, (std::vector<int>{100, 200, 300, 400, 500, 600, 931, 1032, 1133}));
}

TEST(MainWindowLayout, NarrowWindowStartsTheRightGroupAt682) {
  // The same sum gives 984 - 302 = 682, clear of the left group's end at 600.
  const MainWindowLayout layout = ComputeMainWindowLayout(984, 500, 100, 80);
  EXPECT_EQ(RectOf(layout, 1015).left, 682);
  EXPECT_EQ(RectOf(layout, 1006).right, 600);
}

}  // namespace
}  // namespace tavolin
