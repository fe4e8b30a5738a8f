// PM's desktop coordinates have their origin at the bottom-left pixel with y
// growing upward; X's have it at the top-left with y growing downward. Every
// conversion between the two goes through these functions.
#pragma once

#include <os2/types.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace os2::desktop::x11 {

// A point (a pixel): X row y is PM row screen_height - 1 - y, and back.
constexpr POINTL pm_point(int32_t x, int32_t y, int32_t screen_height) {
  return POINTL{x, screen_height - 1 - y};
}
struct XPoint {
  int32_t x;
  int32_t y;
};
constexpr XPoint x_point(POINTL point, int32_t screen_height) {
  // Computed wide: a PM row near the LONG limits must not overflow.
  const int64_t y = int64_t{screen_height} - 1 - point.y;
  return XPoint{point.x, static_cast<int32_t>(std::clamp<int64_t>(y, std::numeric_limits<int32_t>::min(),
                                                                  std::numeric_limits<int32_t>::max()))};
}

// Coordinates in X requests are 16-bit: a value beyond them is clamped to the
// nearest one X carries (the server then keeps the pointer on the screen at
// that edge), never wrapped to the opposite edge.
constexpr int16_t wire_coordinate(int64_t value) {
  return static_cast<int16_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// A rectangle's bottom edge in PM from its top edge and height in X: the rows
// [top, top + height) in X are [screen_height - top - height, screen_height - top) in PM.
constexpr int32_t pm_bottom(int32_t x_top, int32_t height, int32_t screen_height) {
  return screen_height - x_top - height;
}
// And back: the X top edge of a rectangle from its PM bottom edge and height.
constexpr int32_t x_top(int32_t pm_bottom_edge, int32_t height, int32_t screen_height) {
  return screen_height - pm_bottom_edge - height;
}

}  // namespace os2::desktop::x11
