// What a message to another program's window becomes on the X desktop: what
// a person would do to that window. Pure: the table lives here, the X side
// (client_windows.cpp) only carries it out. See README.md for the table.
#pragma once

#include <os2/pm.h>

#include <cstdint>

namespace os2::desktop::x11 {

enum class ForeignAction {
  iconify,           // ICCCM WM_CHANGE_STATE IconicState
  restore,           // _NET_WM_STATE remove maximized; activate when iconic
  maximize,          // _NET_WM_STATE add maximized (both directions)
  close,             // _NET_CLOSE_WINDOW
  activate,          // _NET_ACTIVE_WINDOW (also restores an iconic window)
  show_window_list,  // the layer's "Window List" window
  menu_key,          // activate the window, then the Menu key through XTest
  right_click,       // XTest button 3 press and release at (x, y)
  left_down,         // XTest button 1 press at (x, y)
  left_up,           // XTest button 1 release at (x, y)
  key,               // XTest key press or release of the scan code
  unsupported,       // fails with `error`
};

struct Translation {
  ForeignAction action = ForeignAction::unsupported;
  LONG x = 0;  // in the window, origin at its lower left corner
  LONG y = 0;
  UCHAR scan_code = 0;
  bool key_up = false;
  ULONG error = 0;  // the PM error of an unsupported message
};

Translation translate_message(ULONG msg, MPARAM mp1, MPARAM mp2);

// The part of WinSetWindowPos's flags that a desktop can do to another
// program's window, as the same actions; anything else is unsupported.
Translation translate_window_pos(ULONG fl);

}  // namespace os2::desktop::x11
