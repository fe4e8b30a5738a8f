// PM's desktop coordinates have their origin at the bottom-left pixel with y
// growing upward; X's have it at the top-left with y growing downward. Every
// conversion between the two goes through these functions.
#pragma once

#include <os2/types.h>

#include <cstdint>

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
  return XPoint{point.x, screen_height - 1 - point.y};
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
