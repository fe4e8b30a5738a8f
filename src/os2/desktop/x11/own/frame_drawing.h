// Draws a frame of the process from the window system's picture: the row with
// the system menu button and the menu bar, and what the frame's windows
// painted. The window manager draws the border and title around it.
#pragma once

#include <cairo.h>

#include "desktop/frame_picture.h"

namespace os2::desktop::x11::draw {

// Draws the whole frame into a context of width x height pixels; icon (may
// be null) is shown on the system menu button.
void draw_frame(cairo_t* cr, const FramePicture& picture, int width, int height, cairo_surface_t* icon);

}  // namespace os2::desktop::x11::draw
