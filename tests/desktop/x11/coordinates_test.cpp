// PM's bottom-left desktop coordinates against X's top-left ones.
#include <gtest/gtest.h>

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
