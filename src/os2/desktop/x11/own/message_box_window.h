// WinMessageBox on the X desktop: a real dialog window, modal for the
// calling thread, drawn by the layer.
#pragma once

#include <os2/pm.h>

#include <cairo.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/backend.h"
#include "desktop/x11/connection.h"
#include "desktop/x11/draw/draw_parts.h"

namespace os2::desktop::x11 {

// What a box of a style offers: its buttons in order, the one that starts
// with the focus (Enter presses the focused button), the answer Escape gives
// (0: Escape does nothing) and the icon. No buttons: the style names no
// button set, and the box is refused.
struct BoxButton {
  std::string_view label;
  ULONG id;
};
struct BoxChoices {
  std::vector<BoxButton> buttons;
  std::size_t default_button = 0;
  ULONG escape_answer = 0;
  draw::Icon icon = draw::Icon::none;
};
BoxChoices box_choices(ULONG style);

// Where everything of a box goes, in window coordinates.
struct BoxLayout {
  int width = 0;
  int height = 0;
  draw::Rect icon;  // empty without an icon
  double text_x = 0;
  double text_y = 0;  // top of the first line
  double line_height = 0;
  std::vector<std::string> lines;
  std::vector<draw::Rect> buttons;
};
// Lays a box out for a screen of the given size; cr is only measured with.
BoxLayout layout_box(cairo_t* cr, std::string_view text, const BoxChoices& choices, int screen_width,
                     int screen_height);

// Shows the box and returns the MBID_* answer of the button pressed
// (MBID_CANCEL when it is closed through the window manager, MBID_ERROR for
// a style without a button set or when the display goes away). Callable
// from any thread, also one without a message queue, several at once.
// owner: the X window the box belongs to (kept above it), or XCB_NONE.
ULONG show_message_box(Connection& connection, const MessageBoxRequest& request, xcb_window_t owner = XCB_NONE);

// The program is asked to end (a close signal): every open box is answered
// MBID_CANCEL, as if the window manager closed it, and every later box is
// answered so at once without being shown (a chain of boxes on a thread that
// cannot take its frame's WM_CLOSE would otherwise keep the program alive).
// Returns whether a box was open. Any thread.
bool close_message_boxes();
bool message_boxes_closed();

}  // namespace os2::desktop::x11
