#include "ui/logic/window/window_layout.h"

namespace tavolin {

MainWindowLayout ComputeMainWindowLayout(int client_width, int client_height, int button_width,
                                         int button_height) {
  const int w = button_width;
  const int h = button_height;
  const int cw = client_width;
  MainWindowLayout layout;
  // The first left button is w wide, the others w - 1, each after a one-pixel gap.
  for (int i = 0; i < 6; ++i) {
    const int left = i == 0 ? 0 : i * w + 1;
    layout.buttons[i] = {kButtonControls[i], {left, 0, (i + 1) * w, h}};
  }
  // The right group, w wide each with a one-pixel gap, counted from the right edge.
  for (int i = 0; i < 3; ++i) {
    const int from_right = 2 - i;  // 1014 is flush right
    const int right = cw - from_right * (w + 1);
    layout.buttons[6 + i] = {kButtonControls[6 + i], {right - w, 0, right, h}};
  }
  layout.view = {0, h + 1, cw, client_height};
  layout.band_height = h;
  for (int i = 0; i < 6; ++i) layout.separators.push_back(layout.buttons[i].rect.right);
  for (int i = 6; i < 9; ++i) layout.separators.push_back(layout.buttons[i].rect.left - 1);
  return layout;
}

}  // namespace tavolin
