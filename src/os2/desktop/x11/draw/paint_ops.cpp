#include "desktop/x11/draw/paint_ops.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "desktop/x11/draw/draw_text.h"

namespace os2::desktop::x11::draw {
namespace {

constexpr Rgb rgb(unsigned value) {
  return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

// PM's default colour table: CLR_BACKGROUND (0) to CLR_PALEGRAY (15).
constexpr Rgb kColourTable[16] = {
    rgb(0xFFFFFF),  // background
    rgb(0x0000FF),  // blue
    rgb(0xFF0000),  // red
    rgb(0xFF00FF),  // pink
    rgb(0x00FF00),  // green
    rgb(0x00FFFF),  // cyan
    rgb(0xFFFF00),  // yellow
    rgb(0x000000),  // neutral
    rgb(0x808080),  // dark grey
    rgb(0x000080),  // dark blue
    rgb(0x800000),  // dark red
    rgb(0x800080),  // dark pink
    rgb(0x008000),  // dark green
    rgb(0x008080),  // dark cyan
    rgb(0x808000),  // brown
    rgb(0xCCCCCC),  // pale grey
};
constexpr LONG kClrBlack = -1;
constexpr LONG kClrWhite = -2;
constexpr LONG kClrDefault = -3;

// Point sizes beyond this are taken for a mistake and drawn at the default.
constexpr long kMaxPoints = 144;

// A font named the PM way, "8.Helv" or "10.Times New Roman.Bold".
struct FontChoice {
  std::string family;
  Font font = kTextFont;
};

// The fontconfig family for a PM face: PM's own bitmap faces by their kind,
// every other name as it stands (fontconfig substitutes what is installed).
std::string family_of(std::string_view face) {
  if (face == "Helv" || face == "Helvetica" || face == "System Proportional" || face == "WarpSans") {
    return "sans-serif";
  }
  if (face == "Tms Rmn" || face == "Times Roman") return "serif";
  if (face == "Courier" || face == "System Monospaced" || face == "System VIO") return "monospace";
  return valid_utf8(face);  // cairo refuses a face that is not UTF-8
}

FontChoice font_of(std::string_view name) {
  FontChoice choice;
  choice.family = choice.font.family;
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot == 0) return choice;
  long points = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + dot, points);
  if (error != std::errc() || end != name.data() + dot || points < 1 || points > kMaxPoints) return choice;
  std::string_view face = name.substr(dot + 1);
  std::string_view attributes;
  if (const std::size_t next = face.find('.'); next != std::string_view::npos) {
    attributes = face.substr(next + 1);
    face = face.substr(0, next);
  }
  if (face.empty()) return choice;
  choice.family = family_of(face);
  choice.font.size = static_cast<double>(points) * 96.0 / 72.0;
  choice.font.bold = attributes.find("Bold") != std::string_view::npos;
  return choice;
}

// The window's rectangle (origin bottom left) in the area's coordinates.
Rect to_area(const RECTL& r, const Rect& area) {
  return {area.x + r.xLeft, area.y + area.height - r.yTop, static_cast<double>(r.xRight) - r.xLeft,
          static_cast<double>(r.yTop) - r.yBottom};
}

// The part of rect inside area; width or height 0 when they do not meet.
Rect intersect(const Rect& rect, const Rect& area) {
  const double left = std::max(rect.x, area.x);
  const double top = std::max(rect.y, area.y);
  const double right = std::min(rect.x + rect.width, area.x + area.width);
  const double bottom = std::min(rect.y + rect.height, area.y + area.height);
  return {left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
}

bool is_empty(const Rect& rect) { return rect.width <= 0 || rect.height <= 0; }

void draw_text_op(cairo_t* cr, const PaintOp& op, const Rect& rect, const Rect& visible) {
  cairo_save(cr);
  cairo_rectangle(cr, visible.x, visible.y, visible.width, visible.height);
  cairo_clip(cr);
  if ((op.flags & DT_ERASERECT) != 0) fill_rect(cr, visible, colour_of(op.background));
  const FontChoice choice = font_of(op.font);
  Font font = choice.font;
  font.family = choice.family.c_str();
  use_font(cr, font);
  const std::string text = valid_utf8(op.text);
  const double width = text_width(cr, text);
  double x = rect.x;
  if ((op.flags & DT_CENTER) != 0) {
    x = rect.x + (rect.width - width) / 2;
  } else if ((op.flags & DT_RIGHT) != 0) {
    x = rect.x + rect.width - width;
  }
  const LineMetrics metrics = line_metrics(cr);
  double baseline = rect.y + metrics.ascent;
  if ((op.flags & DT_VCENTER) != 0) {
    baseline = rect.y + (rect.height + metrics.ascent - metrics.descent) / 2;
  } else if ((op.flags & DT_BOTTOM) != 0) {
    baseline = rect.y + rect.height - metrics.descent;
  }
  // Text far outside the area stays off cairo's fixed-point range.
  x = std::clamp(x, visible.x - width, visible.x + visible.width);
  baseline = std::clamp(baseline, visible.y - metrics.height, visible.y + visible.height + metrics.height);
  set_colour(cr, colour_of(op.color));
  show_text(cr, std::round(x), std::round(baseline), text);
  cairo_restore(cr);
}

}  // namespace

Rgb colour_of(LONG color) {
  const Palette& colours = palette();
  switch (color) {
    case SYSCLR_APPWORKSPACE:
      return colours.workspace;
    case SYSCLR_DIALOGBACKGROUND:
      return colours.background;
    case SYSCLR_MENU:
      return colours.list_face;
    case SYSCLR_WINDOWSTATICTEXT:
    case kClrDefault:
      return colours.text;
    case SYSCLR_BUTTONDARK:
      return colours.button_border;
    case SYSCLR_BUTTONLIGHT:
      return colours.button_face;
    case SYSCLR_MENUHILITEBGND:
      return colours.selection;
    case SYSCLR_MENUHILITE:
      return colours.selection_text;
    case kClrBlack:
      return rgb(0x000000);
    case kClrWhite:
      return rgb(0xFFFFFF);
    default:
      break;
  }
  if (color >= 0 && color < 16) return kColourTable[color];
  if (color >= 0) return rgb(static_cast<unsigned>(color));
  // A system colour this layer does not know: a middle grey stays visible
  // both as text on a face and as a face under text.
  return colours.grayed_text;
}

void paint_ops(cairo_t* cr, const std::vector<PaintOp>& ops, const Rect& area) {
  cairo_save(cr);
  cairo_rectangle(cr, area.x, area.y, area.width, area.height);
  cairo_clip(cr);
  for (const PaintOp& op : ops) {
    const Rect rect = to_area(op.rect, area);
    const Rect visible = intersect(rect, area);
    if (is_empty(rect) || is_empty(visible)) continue;
    if (op.kind == PaintOp::Kind::fill) {
      fill_rect(cr, visible, colour_of(op.color));
    } else {
      draw_text_op(cr, op, rect, visible);
    }
  }
  cairo_restore(cr);
}

}  // namespace os2::desktop::x11::draw
