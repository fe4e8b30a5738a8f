// The pointer position, held by the desktop backend. Only the desktop window
// has one.
#include <os2/pm.h>

#include "common/last_error.h"
#include "desktop/backend.h"

BOOL WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl) {
  if (hwndDesktop != HWND_DESKTOP) {
    os2::set_last_error(PMERR_INVALID_HWND);
    return FALSE;
  }
  if (pptl == nullptr) {
    os2::set_last_error(PMERR_INVALID_PARAMETERS);
    return FALSE;
  }
  *pptl = os2::desktop::backend().pointer_position();
  return TRUE;
}

BOOL WinSetPointerPos(HWND hwndDesktop, LONG x, LONG y) {
  if (hwndDesktop != HWND_DESKTOP) {
    os2::set_last_error(PMERR_INVALID_HWND);
    return FALSE;
  }
  os2::desktop::backend().set_pointer_position(POINTL{x, y});
  return TRUE;
}
