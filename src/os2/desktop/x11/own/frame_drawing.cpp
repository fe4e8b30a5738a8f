#include "desktop/x11/own/frame_drawing.h"

#include <algorithm>
#include <cmath>

#include "desktop/x11/draw/draw_parts.h"
#include "desktop/x11/draw/draw_text.h"
#include "desktop/x11/draw/paint_ops.h"
#include "desktop/x11/own/menu_layout.h"

namespace os2::desktop::x11::draw {
namespace {

constexpr double kMenuTextIndent = 8;  // before an item's text in the menu bar
constexpr double kIconMargin = 2;      // around the icon on the system menu button

// A rectangle of the picture (frame coordinates, y up) in cairo's (y down).
Rect area_of(const RECTL& rect, LONG frame_height) {
  return Rect{static_cast<double>(rect.xLeft), static_cast<double>(frame_height - rect.yTop),
              static_cast<double>(rect.xRight - rect.xLeft), static_cast<double>(rect.yTop - rect.yBottom)};
}

bool is_empty(const RECTL& rect) { return rect.xRight <= rect.xLeft || rect.yTop <= rect.yBottom; }

void draw_system_menu_button(cairo_t* cr, const Rect& area, cairo_surface_t* icon) {
  fill_rect(cr, area, palette().background);
  if (icon == nullptr) {
    // No icon: a small bar, as system menu buttons were drawn before icons.
    const double size = std::round(area.height / 3);
    fill_rect(cr, Rect{area.x + size, area.y + std::round((area.height - size / 2) / 2), area.width - 2 * size,
                       std::max(2.0, size / 2)},
              palette().text);
    return;
  }
  const double side = std::min(area.width, area.height) - 2 * kIconMargin;
  const double scale = side / std::max(cairo_image_surface_get_width(icon), cairo_image_surface_get_height(icon));
  cairo_save(cr);
  cairo_translate(cr, area.x + (area.width - side) / 2, area.y + (area.height - side) / 2);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, icon, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

void draw_menu_bar(cairo_t* cr, const FramePicture& picture, const Rect& area) {
  fill_rect(cr, area, palette().background);
  cairo_save(cr);
  cairo_rectangle(cr, area.x, area.y, area.width, area.height);
  cairo_clip(cr);
  use_font(cr, kTextFont);
  const LineMetrics metrics = line_metrics(cr);
  const double baseline = std::round(area.y + (area.height + metrics.ascent - metrics.descent) / 2);
  double left = area.x;
  for (const MenuBarItem& item : picture.menu_bar_items) {
    const bool disabled = (item.attribute & MIA_DISABLED) != 0;
    set_colour(cr, disabled ? palette().grayed_text : palette().text);
    menu::show_label(cr, left + kMenuTextIndent, baseline, menu::parse_label(item.text));
    left += item.width;
  }
  cairo_restore(cr);
}

}  // namespace

void draw_frame(cairo_t* cr, const FramePicture& picture, int width, int height, cairo_surface_t* icon) {
  fill_rect(cr, Rect{0, 0, static_cast<double>(width), static_cast<double>(height)}, palette().background);
  for (const PaintedWindow& window : picture.windows) {
    paint_ops(cr, window.ops, area_of(window.rect, picture.cy));
  }
  if (!is_empty(picture.system_menu_rect)) {
    draw_system_menu_button(cr, area_of(picture.system_menu_rect, picture.cy), icon);
  }
  if (!is_empty(picture.menu_bar_rect)) draw_menu_bar(cr, picture, area_of(picture.menu_bar_rect, picture.cy));
  // A line between the row of the system menu button and menu bar and the
  // client, across the whole frame.
  const RECTL& row = is_empty(picture.menu_bar_rect) ? picture.system_menu_rect : picture.menu_bar_rect;
  if (!is_empty(row)) {
    const Rect area = area_of(row, picture.cy);
    fill_rect(cr, Rect{0, area.y + area.height - 1, static_cast<double>(width), 1}, palette().button_border);
  }
}

}  // namespace os2::desktop::x11::draw
