// Reading properties of X windows without a round trip per property: send
// every request first, then collect the replies.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace os2::desktop::x11 {

struct Property {
  bool window_alive = true;  // false: the window is gone (or the server)
  xcb_atom_t type = XCB_NONE;  // XCB_NONE: not set
  uint8_t format = 0;
  std::string bytes;  // the value as bytes (format 8), else empty
  std::vector<uint32_t> values;  // the value as 32-bit items (format 32), else empty
};

// Asks for at most max_bytes of the property (rounded up to whole 32-bit
// units); XCB_GET_PROPERTY_TYPE_ANY for any type.
xcb_get_property_cookie_t request_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                           uint32_t max_bytes, xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY);
Property collect_property(xcb_connection_t* connection, xcb_get_property_cookie_t cookie);

// One property, read at once.
Property read_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, uint32_t max_bytes);

}  // namespace os2::desktop::x11
