#include "desktop/x11/input/pointer.h"

#include <cstdlib>

#include "desktop/x11/coordinates.h"

namespace os2::desktop::x11 {

POINTL Pointer::position() {
  xcb_connection_t* xcb = m_connection.xcb();
  xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(xcb, xcb_query_pointer(xcb, m_connection.root()), nullptr);
  if (reply == nullptr) return last_known();
  const POINTL position = pm_point(reply->root_x, reply->root_y, screen_height());
  std::free(reply);
  remember(position);
  return position;
}

void Pointer::set_position(POINTL position) {
  const XPoint target = x_point(position, screen_height());
  // Waited for (one round trip): once the call returns, every client that
  // asks sees the pointer there.
  xcb_connection_t* xcb = m_connection.xcb();
  std::free(xcb_request_check(xcb, xcb_warp_pointer_checked(xcb, XCB_NONE, m_connection.root(), 0, 0, 0, 0,
                                                            wire_coordinate(target.x),
                                                            wire_coordinate(target.y))));
  remember(position);
}

POINTL Pointer::last_known() const {
  const int64_t packed = m_last.load();
  return POINTL{static_cast<LONG>(packed >> 32), static_cast<LONG>(static_cast<int32_t>(packed & 0xFFFFFFFF))};
}

int32_t Pointer::screen_height() const { return m_connection.screen_height(); }

void Pointer::remember(POINTL position) {
  m_last.store((static_cast<int64_t>(position.x) << 32) | static_cast<uint32_t>(position.y));
}

}  // namespace os2::desktop::x11
