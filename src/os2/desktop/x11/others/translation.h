// What a message to another program's window becomes on the X desktop: what
// a person would do to that window. Pure: the table lives here, the X side
// (client_windows.cpp) only carries it out. See README.md for the table.
#pragma once

#include <os2/pm.h>

#include <cstdint>
#include <optional>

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

// WinSetWindowPos on another program's window: what to ask of the window
// manager, in order, or the error that refuses the whole call. Nothing is
// done when any flag cannot be (a caller told TRUE must get all of it).
struct WindowPosPlan {
  enum class Stack : uint8_t { none, top, bottom, behind };

  ULONG error = 0;                       // non-zero: refused, nothing done
  std::optional<ForeignAction> state;    // iconify, maximize or restore
  bool move = false;                     // _NET_MOVERESIZE_WINDOW
  bool size = false;
  bool activate = false;                 // _NET_ACTIVE_WINDOW
  Stack stack = Stack::none;             // _NET_RESTACK_WINDOW
  bool must_be_shown = false;            // SWP_SHOW: fails on a hidden window
};
WindowPosPlan plan_window_pos(ULONG fl, HWND behind);

}  // namespace os2::desktop::x11
