#include "desktop/x11/draw/draw_parts.h"

#include <algorithm>
#include <cmath>

namespace os2::desktop::x11::draw {
namespace {

constexpr double kButtonPadding = 16;  // each side of a label
constexpr double kRowIndent = 22;      // room for the mark before a row's text

void rounded_rect(cairo_t* cr, const Rect& r, double radius) {
  const double right = r.x + r.width;
  const double bottom = r.y + r.height;
  cairo_new_sub_path(cr);
  cairo_arc(cr, right - radius, r.y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, right - radius, bottom - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, r.x + radius, bottom - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, r.x + radius, r.y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Text centred vertically in rect, starting at x.
void text_in_row(cairo_t* cr, const Rect& rect, double x, std::string_view text) {
  const LineMetrics metrics = line_metrics(cr);
  const double baseline = std::round(rect.y + (rect.height + metrics.ascent - metrics.descent) / 2);
  show_text(cr, x, baseline, text);
}

// The round icons: a disc of the icon's colour, then white for the sign on it.
void white_on_disc(cairo_t* cr, double red, double green, double blue) {
  cairo_arc(cr, 16, 16, 15, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, red, green, blue);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
}

}  // namespace

const Palette& palette() {
  static constexpr Palette kPalette{
      {0.937, 0.937, 0.925},  // background
      {0.10, 0.10, 0.10},     // text
      {0.55, 0.55, 0.55},     // grayed text
      {0.976, 0.976, 0.969},  // button face
      {0.82, 0.84, 0.87},     // button pressed
      {0.62, 0.62, 0.60},     // button border
      {0.16, 0.38, 0.71},     // default border
      {0.20, 0.20, 0.20},     // focus
      {1.0, 1.0, 1.0},        // list face
      {0.16, 0.38, 0.71},     // selection
      {1.0, 1.0, 1.0},        // selection text
      {0.80, 0.82, 0.84},     // workspace
  };
  return kPalette;
}

void set_colour(cairo_t* cr, Rgb colour) { cairo_set_source_rgb(cr, colour.r, colour.g, colour.b); }

void fill_rect(cairo_t* cr, const Rect& rect, Rgb colour) {
  set_colour(cr, colour);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  cairo_fill(cr);
}

double button_width(cairo_t* cr, std::string_view label) {
  use_font(cr, kTextFont);
  return std::max(kMinButtonWidth, std::ceil(text_width(cr, label) + 2 * kButtonPadding));
}

void draw_button(cairo_t* cr, const Rect& rect, std::string_view label, ButtonState state) {
  const Palette& colours = palette();
  cairo_save(cr);
  const Rect face{rect.x + 0.5, rect.y + 0.5, rect.width - 1, rect.height - 1};
  rounded_rect(cr, face, 3);
  set_colour(cr, state.pressed ? colours.button_pressed : colours.button_face);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1);
  set_colour(cr, state.is_default ? colours.default_border : colours.button_border);
  cairo_stroke(cr);
  if (state.is_default) {
    const Rect inner{face.x + 1, face.y + 1, face.width - 2, face.height - 2};
    rounded_rect(cr, inner, 2);
    cairo_stroke(cr);
  }
  if (state.focused) {
    const double dash[] = {1.0, 1.0};
    cairo_set_dash(cr, dash, 2, 0);
    set_colour(cr, colours.focus);
    cairo_rectangle(cr, rect.x + 4.5, rect.y + 4.5, rect.width - 9, rect.height - 9);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  use_font(cr, kTextFont);
  set_colour(cr, colours.text);
  const double width = text_width(cr, label);
  const double shift = state.pressed ? 1 : 0;
  Rect text_rect = rect;
  text_rect.y += shift;
  text_in_row(cr, text_rect, std::round(rect.x + (rect.width - width) / 2 + shift), label);
  cairo_restore(cr);
}

void draw_icon(cairo_t* cr, Icon icon, double x, double y, double size) {
  if (icon == Icon::none) return;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, size / 32.0, size / 32.0);  // drawn on a 32 x 32 grid
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  switch (icon) {
    case Icon::warning:
      cairo_move_to(cr, 16, 2);
      cairo_line_to(cr, 31, 29);
      cairo_line_to(cr, 1, 29);
      cairo_close_path(cr);
      cairo_set_source_rgb(cr, 0.98, 0.77, 0.10);
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, 1.5);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_set_source_rgb(cr, 0.62, 0.45, 0.0);
      cairo_stroke(cr);
      cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
      cairo_set_line_width(cr, 3.5);
      cairo_move_to(cr, 16, 11);
      cairo_line_to(cr, 16, 19.5);
      cairo_stroke(cr);
      cairo_arc(cr, 16, 24.5, 2, 0, 2 * M_PI);
      cairo_fill(cr);
      break;
    case Icon::error:
      white_on_disc(cr, 0.80, 0.13, 0.13);
      cairo_set_line_width(cr, 3.5);
      cairo_move_to(cr, 10, 10);
      cairo_line_to(cr, 22, 22);
      cairo_move_to(cr, 22, 10);
      cairo_line_to(cr, 10, 22);
      cairo_stroke(cr);
      break;
    case Icon::information:
      white_on_disc(cr, 0.16, 0.38, 0.71);
      cairo_arc(cr, 16, 9, 2.2, 0, 2 * M_PI);
      cairo_fill(cr);
      cairo_set_line_width(cr, 4);
      cairo_move_to(cr, 16, 14);
      cairo_line_to(cr, 16, 24);
      cairo_stroke(cr);
      break;
    case Icon::question: {
      white_on_disc(cr, 0.16, 0.38, 0.71);
      cairo_set_line_width(cr, 3.5);
      cairo_arc(cr, 16, 12, 5, M_PI, 2.25 * M_PI);  // hook of the question mark
      cairo_curve_to(cr, 18.5, 16.5, 16, 17, 16, 20);
      cairo_stroke(cr);
      cairo_arc(cr, 16, 25, 2.2, 0, 2 * M_PI);
      cairo_fill(cr);
      break;
    }
    case Icon::none:
      break;
  }
  cairo_restore(cr);
}

void draw_list_row(cairo_t* cr, const Rect& rect, std::string_view text, RowState state) {
  const Palette& colours = palette();
  cairo_save(cr);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  cairo_clip(cr);
  if (state.selected) fill_rect(cr, rect, colours.selection);
  const Rgb ink = state.selected ? colours.selection_text : state.grayed ? colours.grayed_text : colours.text;
  set_colour(cr, ink);
  if (state.marked) {
    const double middle = rect.y + rect.height / 2;
    cairo_move_to(cr, rect.x + 8, middle - 5);
    cairo_line_to(cr, rect.x + 15, middle);
    cairo_line_to(cr, rect.x + 8, middle + 5);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  use_font(cr, state.marked ? kBoldFont : kTextFont);
  const double text_x = rect.x + kRowIndent;
  text_in_row(cr, rect, text_x, elide_text(cr, text, rect.x + rect.width - text_x - 6));
  cairo_restore(cr);
}

void draw_sunken_frame(cairo_t* cr, const Rect& rect) {
  cairo_save(cr);
  cairo_set_line_width(cr, 1);
  set_colour(cr, palette().button_border);
  cairo_rectangle(cr, rect.x + 0.5, rect.y + 0.5, rect.width - 1, rect.height - 1);
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace os2::desktop::x11::draw
