#include "desktop/x11/window_properties.h"

#include <cstdlib>
#include <cstring>

namespace os2::desktop::x11 {

xcb_get_property_cookie_t request_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                           uint32_t max_bytes, xcb_atom_t type) {
  return xcb_get_property(connection, 0, window, property, type, 0, (max_bytes + 3) / 4);
}

Property collect_property(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
  Property property;
  xcb_generic_error_t* error = nullptr;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, &error);
  if (reply == nullptr) {
    // An error names a window that is gone; no error and no reply, a lost server.
    property.window_alive = false;
    std::free(error);
    return property;
  }
  property.type = reply->type;
  property.format = reply->format;
  const int length = xcb_get_property_value_length(reply);
  const auto* value = static_cast<const char*>(xcb_get_property_value(reply));
  if (reply->type != XCB_NONE && length > 0) {
    if (reply->format == 8) {
      property.bytes.assign(value, static_cast<size_t>(length));
    } else if (reply->format == 32) {
      property.values.resize(static_cast<size_t>(length) / 4);
      std::memcpy(property.values.data(), value, property.values.size() * 4);
    }
  }
  std::free(reply);
  return property;
}

Property read_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, uint32_t max_bytes) {
  return collect_property(connection, request_property(connection, window, property, max_bytes));
}

}  // namespace os2::desktop::x11
