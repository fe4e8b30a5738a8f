// Drawing what a program painted (WinFillRect, WinDrawText) onto a window
// the layer draws with cairo: the programs' own frames and owner-drawn menu
// items.
#pragma once

#include <cairo.h>

#include <vector>

#include "desktop/frame_picture.h"
#include "desktop/x11/draw/draw_parts.h"

namespace os2::desktop::x11::draw {

// The colour a program named: a system colour (SYSCLR_*), one of the 16
// colour indices (CLR_*), or an RGB value (0xRRGGBB).
Rgb colour_of(LONG color);

// Draws a window's painting calls, oldest first. area is the window's
// rectangle in cairo's coordinates (y down); the calls' rectangles are in the
// window's own (origin bottom left, y up) and are clipped to the area.
void paint_ops(cairo_t* cr, const std::vector<PaintOp>& ops, const Rect& area);

}  // namespace os2::desktop::x11::draw
