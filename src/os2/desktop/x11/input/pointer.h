// The real pointer, in PM's desktop coordinates (bottom-left origin).
#pragma once

#include <os2/types.h>

#include <atomic>

#include "desktop/x11/connection.h"

namespace os2::desktop::x11 {

class Pointer {
 public:
  explicit Pointer(Connection& connection) : m_connection(connection) {}

  // Asks the server (one round trip); the last known position when it cannot.
  POINTL position();
  // Returns once the server has moved the pointer.
  void set_position(POINTL position);
  // The position last asked for or set, without a round trip.
  POINTL last_known() const;

 private:
  int32_t screen_height() const;
  void remember(POINTL position);

  Connection& m_connection;
  std::atomic<int64_t> m_last{0};  // x in the high half, y in the low
};

}  // namespace os2::desktop::x11
