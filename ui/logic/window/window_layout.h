// Where the main window's nine command buttons, their separators and the
// settings view lie for a given client size. Pure arithmetic.
#pragma once

#include <array>
#include <vector>

#include "ui/logic/window/pixel_rect.h"

namespace tavolin {

// Control numbers of the command buttons, left to right as they stand: six
// flush left, three flush right.
inline constexpr std::array<int, 9> kButtonControls = {1016, 1008, 1001, 1002, 1004,
                                                       1006, 1015, 1011, 1014};
inline constexpr int kViewControl = 1000;

struct ButtonPlace {
  int control = 0;
  PixelRect rect;
};

struct MainWindowLayout {
  std::array<ButtonPlace, 9> buttons;  // in the order of kButtonControls
  PixelRect view;
  int band_height = 0;          // the band's bottom line lies at this y
  std::vector<int> separators;  // x of the one-pixel vertical lines in the band
};

// client_width x client_height is the client area; button_width x
// button_height the size of a button picture (100 x 80). The groups may
// overlap when the window is narrower than the minimum size.
MainWindowLayout ComputeMainWindowLayout(int client_width, int client_height, int button_width,
                                         int button_height);

}  // namespace tavolin
