// Other programs' windows. Their HWNDs are of a kind of their own and belong
// to the desktop backend; every PM call that meets one hands it on from here
// and nowhere else. All of these run with the window system's lock released.
#pragma once

#include <os2/pm.h>

#include <vector>

namespace os2::pm::foreign {

// Whether the handle is of the foreign-window kind (alive or not).
bool is_foreign(HWND hwnd);

BOOL is_window(HWND hwnd);
BOOL query_window_pos(HWND hwnd, PSWP pswp);
LONG query_class_name(HWND hwnd, LONG cch_max, PCHAR buffer);
LONG query_window_text(HWND hwnd, LONG cch_max, PCHAR buffer);
BOOL set_window_pos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL post(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT send(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// WinSetFocus to a foreign window activates it.
BOOL set_focus(HWND hwnd);

// The children of a foreign window (false with the PM error recorded when it
// is gone), or the other programs' top-level windows for HWND_DESKTOP.
bool children(HWND parent, std::vector<HWND>& out);

// The desktop's focus and active window when another program has it, else
// NULLHANDLE.
HWND active_window();

}  // namespace os2::pm::foreign
