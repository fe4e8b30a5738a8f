// The pieces the layer's own windows are drawn from: one palette, rectangles,
// push buttons, the icons of message boxes and the rows of a list. Plain cairo,
// so every window drawn by the layer looks alike.
#pragma once

#include <cairo.h>

#include <string_view>

#include "desktop/x11/draw/draw_text.h"

namespace os2::desktop::x11::draw {

struct Rgb {
  double r;
  double g;
  double b;
};

struct Palette {
  Rgb background;     // dialog and window face
  Rgb text;
  Rgb grayed_text;
  Rgb button_face;
  Rgb button_pressed;
  Rgb button_border;
  Rgb default_border;  // the button Enter presses
  Rgb focus;           // dotted focus mark
  Rgb list_face;
  Rgb selection;
  Rgb selection_text;
  Rgb workspace;  // a program's work area (chordlet's client), set off from the faces around it
};
const Palette& palette();

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

void set_colour(cairo_t* cr, Rgb colour);
void fill_rect(cairo_t* cr, const Rect& rect, Rgb colour);

// A push button; the default one has a stronger border, the focused one a
// dotted mark inside, a pressed one a darker face.
struct ButtonState {
  bool is_default = false;
  bool focused = false;
  bool pressed = false;
};
void draw_button(cairo_t* cr, const Rect& rect, std::string_view label, ButtonState state);
// Width a button needs for its label, never less than kMinButtonWidth.
inline constexpr double kMinButtonWidth = 84;
inline constexpr double kButtonHeight = 28;
double button_width(cairo_t* cr, std::string_view label);

// The kinds of icon a message box shows.
enum class Icon { none, information, question, warning, error };
// Draws the icon into a square of the given size at (x, y).
void draw_icon(cairo_t* cr, Icon icon, double x, double y, double size);

// One row of a list: selected rows are filled with the selection colour,
// marked rows (the active entry) get a triangle before the text and bold text.
struct RowState {
  bool selected = false;
  bool marked = false;
  bool grayed = false;
};
void draw_list_row(cairo_t* cr, const Rect& rect, std::string_view text, RowState state);
// Sunken border around a list.
void draw_sunken_frame(cairo_t* cr, const Rect& rect);

}  // namespace os2::desktop::x11::draw
