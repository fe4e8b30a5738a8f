// The X bell: XKB's bell with the tone's pitch and duration (servers that
// cannot play a tone ring their plain bell), else the core bell.
#pragma once

#include <os2/types.h>

#include "desktop/x11/connection.h"

namespace os2::desktop::x11 {

// Rings without waiting for the tone to end.
void ring_bell(Connection& connection, bool have_xkb, ULONG frequency, ULONG duration);

}  // namespace os2::desktop::x11
