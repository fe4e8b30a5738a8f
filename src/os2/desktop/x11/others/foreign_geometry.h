// Where another program's window is, in PM's terms: desktop coordinates with
// the origin at the bottom left, the window manager's frame included, and the
// state flags of WinQueryWindowPos. Pure arithmetic on what X reports.
#pragma once

#include <os2/pm.h>

#include <cstdint>

namespace os2::desktop::x11 {

// _NET_FRAME_EXTENTS: the frame's width on each side of the client.
struct FrameExtents {
  LONG left = 0;
  LONG right = 0;
  LONG top = 0;
  LONG bottom = 0;
};

// The client area on the root window: top-left corner and size, X's way.
struct ClientArea {
  LONG x = 0;
  LONG y = 0;
  LONG width = 0;
  LONG height = 0;
};

struct WindowState {
  bool iconic = false;     // WM_STATE IconicState or _NET_WM_STATE_HIDDEN
  bool maximized = false;  // _NET_WM_STATE_MAXIMIZED_VERT and _HORZ
  bool viewable = false;   // mapped, and all its ancestors mapped
};

// The window's SWP (frame included; hwndInsertBehind HWND_TOP).
SWP foreign_swp(HWND hwnd, const ClientArea& client, const FrameExtents& frame, const WindowState& state,
                LONG screen_height);

// The other way: where the client goes, X's way, for a window whose frame
// (extents as given) is to cover the PM rectangle x, y, cx, cy of swp. The
// client keeps at least one pixel each way.
ClientArea client_area_for(const SWP& swp, const FrameExtents& frame, LONG screen_height);

// A point given in a window's own PM coordinates (origin at its lower left
// corner, as in the mp1 of button messages) on the root window, X's way.
struct RootPoint {
  LONG x = 0;
  LONG y = 0;
};
RootPoint root_point(const SWP& window, LONG x, LONG y, LONG screen_height);

}  // namespace os2::desktop::x11
