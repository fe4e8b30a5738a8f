#include "desktop/x11/input/bell.h"

#include "desktop/x11/xkb_protocol.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace os2::desktop::x11 {
namespace {

// XKB's pitch (Hz) and duration (ms) are 16-bit; 0 means the server's own.
int16_t clamped(ULONG value) {
  return static_cast<int16_t>(std::min<ULONG>(value, std::numeric_limits<int16_t>::max()));
}

// The bell's volume, in percent of the base volume (0: as configured). The
// bell is not forced: it follows the user's AudibleBell setting, and clients
// that show the bell (visual bells) are told of it.
constexpr int8_t kVolumePercent = 0;

}  // namespace

void ring_bell(Connection& connection, bool have_xkb, ULONG frequency, ULONG duration) {
  if (have_xkb) {
    xcb_xkb_bell(connection.xcb(), XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_ID_DFLT_XI_CLASS, XCB_XKB_ID_DFLT_XI_ID,
                 kVolumePercent, /*forceSound=*/0, /*eventOnly=*/0, clamped(frequency), clamped(duration), XCB_NONE,
                 XCB_NONE);
  } else {
    xcb_bell(connection.xcb(), kVolumePercent);
  }
  connection.flush();
}

}  // namespace os2::desktop::x11
