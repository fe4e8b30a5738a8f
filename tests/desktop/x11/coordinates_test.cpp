// PM's bottom-left desktop coordinates against X's top-left ones.
#include <gtest/gtest.h>

#include <limits>

#include "desktop/x11/coordinates.h"

namespace {

using namespace os2::desktop::x11;

constexpr int32_t kHeight = 1024;

TEST(X11Coordinates, PointsFlipAroundTheScreensRows) {
  struct Case {
    int32_t x_y;
    LONG pm_y;
  };
  const Case cases[] = {{0, 1023}, {1023, 0}, {512, 511}, {100, 923}};
  for (const Case& c : cases) {
    const POINTL pm = pm_point(7, c.x_y, kHeight);
    EXPECT_EQ(pm.x, 7);
    EXPECT_EQ(pm.y, c.pm_y) << "X row " << c.x_y;
    const XPoint back = x_point(pm, kHeight);
    EXPECT_EQ(back.x, 7);
    EXPECT_EQ(back.y, c.x_y);
  }
}

TEST(X11Coordinates, FarPointsAreClampedNotWrapped) {
  constexpr LONG kMax = std::numeric_limits<LONG>::max();
  constexpr LONG kMin = std::numeric_limits<LONG>::min();
  struct Case {
    const char* name;
    POINTL pm;
    int16_t wire_x;
    int16_t wire_y;
  } const cases[] = {
      {"on the screen", {100, 200}, 100, 823},
      {"the last 16-bit column", {32767, 1023}, 32767, 0},
      {"right of it", {32768, 1023}, 32767, 0},
      {"far right", {100000, 1023}, 32767, 0},
      {"far left", {-40000, 1023}, -32768, 0},
      {"far below (X grows down)", {0, -40000}, 0, 32767},
      {"far above", {0, 40000}, 0, -32768},
      {"LONG limits", {kMax, kMin}, 32767, 32767},
      {"LONG limits the other way", {kMin, kMax}, -32768, -32768},
  };
  for (const Case& c : cases) {
    const XPoint x = x_point(c.pm, kHeight);
    EXPECT_EQ(wire_coordinate(x.x), c.wire_x) << c.name;
    EXPECT_EQ(wire_coordinate(x.y), c.wire_y) << c.name;
  }
}

TEST(X11Coordinates, RectanglesKeepTheirRows) {
  // A 100-row rectangle at the top of the screen in X is at the top in PM.
  EXPECT_EQ(pm_bottom(0, 100, kHeight), 924);
  // One at the bottom in X has PM bottom 0.
  EXPECT_EQ(pm_bottom(924, 100, kHeight), 0);
  EXPECT_EQ(x_top(pm_bottom(300, 40, kHeight), 40, kHeight), 300);
  // Its bottom-left pixel is the PM point of its bottom-left X pixel.
  EXPECT_EQ(pm_bottom(300, 40, kHeight), pm_point(0, 300 + 40 - 1, kHeight).y);
}

}  // namespace
