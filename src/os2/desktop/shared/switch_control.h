// The form in which switch-list entries are stored.
#pragma once

#include <os2/pm.h>

namespace os2::desktop {

// The control as the switch list keeps it: process 0 means this process; the
// title is trimmed of leading and trailing blanks, cut to MAXNAMEL bytes on
// a UTF-8 character boundary and padded with NULs.
SWCNTRL stored_switch_control(const SWCNTRL& control);

}  // namespace os2::desktop
