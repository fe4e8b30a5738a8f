#include "desktop/x11/foreign_geometry.h"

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
  return SWP{fl, cy, cx, screen_height - top - cy, x, HWND_TOP, hwnd, 0, 0};
}

RootPoint root_point(const SWP& window, LONG x, LONG y, LONG screen_height) {
  // PM's row y of the window is the desktop row window.y + y, counted from
  // the bottom; X counts rows from the top.
  return RootPoint{window.x + x, screen_height - 1 - (window.y + y)};
}

}  // namespace os2::desktop::x11
