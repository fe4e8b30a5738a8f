#include "desktop/x11/others/foreign_geometry.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "desktop/x11/coordinates.h"

namespace os2::desktop::x11 {

SWP foreign_swp(HWND hwnd, const ClientArea& client, const FrameExtents& frame, const WindowState& state,
                LONG screen_height) {
  const LONG x = client.x - frame.left;
  const LONG top = client.y - frame.top;
  const LONG cx = client.width + frame.left + frame.right;
  const LONG cy = client.height + frame.top + frame.bottom;
  ULONG fl = 0;
  if (state.iconic) {
    fl |= SWP_MINIMIZE;
  } else if (state.maximized) {
    fl |= SWP_MAXIMIZE;
  }
  // An iconified window is unmapped too, but it is minimised, not hidden.
  if (!state.viewable && !state.iconic) fl |= SWP_HIDE;
  return SWP{fl, cy, cx, pm_bottom(top, cy, screen_height), x, HWND_TOP, hwnd, 0, 0};
}

ClientArea client_area_for(const SWP& swp, const FrameExtents& frame, LONG screen_height) {
  const LONG top = x_top(swp.y, swp.cy, screen_height);
  return ClientArea{swp.x + frame.left, top + frame.top, std::max<LONG>(1, swp.cx - frame.left - frame.right),
                    std::max<LONG>(1, swp.cy - frame.top - frame.bottom)};
}

RootPoint root_point(const SWP& window, LONG x, LONG y, LONG screen_height) {
  // Wide: the sum of a far window's place and a far point may pass LONG's range.
  const auto sum = [](LONG a, LONG b) {
    return static_cast<LONG>(std::clamp<int64_t>(int64_t{a} + b, std::numeric_limits<LONG>::min(),
                                                 std::numeric_limits<LONG>::max()));
  };
  const XPoint point = x_point(POINTL{sum(window.x, x), sum(window.y, y)}, screen_height);
  return RootPoint{point.x, point.y};
}

}  // namespace os2::desktop::x11
