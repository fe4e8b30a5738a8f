// The calling thread's last PM error, read (and reset) by WinGetLastError.
#pragma once

#include <os2/errors.h>

namespace os2 {

// Records error at SEVERITY_ERROR unless an ERRORID with a severity is given.
void set_last_error(ERRORID error);
// Exported so that tests of the layer can read the error without the window system.
OS2_API ERRORID take_last_error();

}  // namespace os2
