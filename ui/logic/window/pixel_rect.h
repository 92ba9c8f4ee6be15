// A rectangle in pixels with exclusive right and bottom edges, as config.ini
// stores the main window's placement.
#pragma once

#include <cstdint>

namespace tavolin {

struct PixelRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;   // exclusive
  int32_t bottom = 0;  // exclusive

  int64_t Width() const { return int64_t{right} - left; }
  int64_t Height() const { return int64_t{bottom} - top; }
  bool operator==(const PixelRect&) const = default;
};

}  // namespace tavolin
