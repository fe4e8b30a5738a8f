// An extension of this layer, not an OS/2 function: the identity of the
// desktop the process runs on, for programs that keep one copy per desktop.
#pragma once

#include <os2/types.h>

#include <string>

namespace os2 {

// The same text for every spelling of one desktop (the memory desktop: one
// per user session, that is per runtime folder, whatever DISPLAY says; x11:
// the display's host, number and screen), different for different desktops.
// It may hold any bytes: sanitise or hash it before it names a file.
OS2_API std::string desktop_identity();

}  // namespace os2
