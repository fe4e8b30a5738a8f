#include "desktop/x11/own/menu_layout.h"

#include <algorithm>
#include <cmath>

#include "desktop/shared/utf8.h"
#include "desktop/x11/draw/draw_text.h"
#include "desktop/x11/draw/paint_ops.h"

namespace os2::desktop::x11::menu {
namespace {

// Layout, in pixels.
constexpr double kBorder = 1;
constexpr double kPadding = 3;          // above the first row and below the last
constexpr double kRowHeight = 24;       // a text row (at least; taller fonts get more)
constexpr double kSeparatorHeight = 9;  // the line in its middle
constexpr double kSeparatorInset = 6;
constexpr double kGutter = 26;          // left of the text: the check mark's column
constexpr double kTextEnd = 16;         // right of the text without an arrow
constexpr double kArrowColumn = 22;     // right of the text when some item has a submenu
constexpr double kAcceleratorGap = 28;  // between the text and the right-aligned part
constexpr double kMinWidth = 120;
constexpr double kOverlap = 3;          // a cascade covers its parent's edge by this much
// Bounds on what an owner measures or draws and on the whole menu, so that a
// wild value makes a large menu, not a window size X cannot take.
constexpr double kMaxItemExtent = 2048;
constexpr double kMaxMenuWidth = 4096;
constexpr double kMaxMenuHeight = 32767;

std::string without_tildes(std::string_view text) {
  std::string result;
  for (char c : text) {
    if (c != '~') result.push_back(c);
  }
  return result;
}

double row_height(cairo_t* cr, const MenuPictureItem& item) {
  if (is_separator(item)) return kSeparatorHeight;
  if ((item.style & MIS_OWNERDRAW) != 0) {
    return item.height > 0 ? std::min(static_cast<double>(item.height), kMaxItemExtent) : kRowHeight;
  }
  return std::max(kRowHeight, std::ceil(draw::line_metrics(cr).height) + 8);
}

void draw_check(cairo_t* cr, const draw::Rect& row) {
  const double x = row.x + 8;
  const double middle = row.y + std::round(row.height / 2);
  cairo_save(cr);
  cairo_set_line_width(cr, 2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, x, middle);
  cairo_line_to(cr, x + 3.5, middle + 3.5);
  cairo_line_to(cr, x + 10, middle - 4);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void draw_arrow(cairo_t* cr, const draw::Rect& row) {
  const double x = row.x + row.width - 13;
  const double middle = row.y + row.height / 2;
  cairo_move_to(cr, x, middle - 4.5);
  cairo_line_to(cr, x + 5, middle);
  cairo_line_to(cr, x, middle + 4.5);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void draw_text_item(cairo_t* cr, const MenuPictureItem& item, const Label& label, const draw::Rect& row,
                    bool selected) {
  const draw::Palette& colours = draw::palette();
  const bool disabled = (item.attribute & MIA_DISABLED) != 0;
  if (selected) draw::fill_rect(cr, row, colours.selection);
  draw::set_colour(cr, selected ? colours.selection_text : disabled ? colours.grayed_text : colours.text);
  if ((item.attribute & MIA_CHECKED) != 0) draw_check(cr, row);
  if (has_submenu(item)) draw_arrow(cr, row);
  const draw::LineMetrics metrics = draw::line_metrics(cr);
  const double baseline = std::round(row.y + (row.height + metrics.ascent - metrics.descent) / 2);
  const double x = row.x + kGutter;
  show_label(cr, x, baseline, label);
  if (!label.accelerator.empty()) {
    const double end = row.x + row.width - kArrowColumn;
    draw::show_text(cr, std::round(end - draw::text_width(cr, label.accelerator)), baseline, label.accelerator);
  }
}

}  // namespace

char32_t fold_case(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;      // Latin-1
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;                  // Cyrillic А..Я
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;                  // Cyrillic Ѐ..Џ
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;    // Greek
  return c;
}

char32_t keysym_char(std::uint32_t keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return keysym;
  if ((keysym & 0xFF000000u) == 0x01000000u) return keysym & 0x00FFFFFFu;  // Unicode keysyms
  return 0;
}

Label parse_label(std::string_view raw) {
  const std::string text = draw::valid_utf8(raw);
  const std::size_t tab = text.find('\t');
  const std::string_view main = std::string_view(text).substr(0, tab);
  Label label;
  if (tab != std::string::npos) label.accelerator = without_tildes(std::string_view(text).substr(tab + 1));
  for (std::size_t pos = 0; pos < main.size();) {
    if (main[pos] != '~') {
      label.text.push_back(main[pos++]);
      continue;
    }
    ++pos;
    if (label.mnemonic != 0 || pos >= main.size() || main[pos] == '~') continue;
    std::size_t length = 0;
    const char32_t c = utf8::decode(main, pos, length);  // main is valid UTF-8
    label.mnemonic = fold_case(c);
    label.mnemonic_begin = label.text.size();
    label.mnemonic_end = label.mnemonic_begin + length;
    label.text.append(main.substr(pos, length));
    pos += length;
  }
  return label;
}

bool is_separator(const MenuPictureItem& item) {
  return (item.style & (MIS_SEPARATOR | MIS_BREAKSEPARATOR)) != 0 && (item.style & MIS_OWNERDRAW) == 0;
}

bool has_submenu(const MenuPictureItem& item) {
  return item.submenu != NULLHANDLE || (item.style & MIS_SUBMENU) != 0;
}

bool selectable(const MenuPictureItem& item) {
  return !is_separator(item) && (item.style & MIS_STATIC) == 0 && (item.attribute & MIA_DISABLED) == 0;
}

std::optional<std::size_t> next_selectable(const std::vector<MenuPictureItem>& items, std::optional<std::size_t> from,
                                           int step) {
  const auto count = static_cast<long>(items.size());
  if (count == 0) return std::nullopt;
  long index = from ? static_cast<long>(*from) : (step > 0 ? -1 : count);
  for (long tried = 0; tried < count; ++tried) {
    index = ((index + step) % count + count) % count;
    if (selectable(items[static_cast<std::size_t>(index)])) return static_cast<std::size_t>(index);
  }
  return std::nullopt;
}

std::optional<std::size_t> find_mnemonic(const std::vector<MenuPictureItem>& items, char32_t c) {
  const char32_t wanted = fold_case(c);
  if (wanted == 0) return std::nullopt;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!selectable(items[i]) || (items[i].style & MIS_OWNERDRAW) != 0) continue;
    if (parse_label(items[i].text).mnemonic == wanted) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> Layout::hit(double x, double y) const {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].contains(x, y)) return i;
  }
  return std::nullopt;
}

Layout layout_menu(cairo_t* cr, const MenuPicture& menu) {
  Layout layout;
  draw::use_font(cr, draw::kTextFont);
  bool has_submenu = false;
  double widest_text = 0;
  double widest_accelerator = 0;
  double widest_drawn = 0;
  for (const MenuPictureItem& item : menu.items) {
    layout.labels.push_back(parse_label(item.text));
    const Label& label = layout.labels.back();
    if (is_separator(item)) continue;
    if ((item.style & MIS_OWNERDRAW) != 0) {
      // As wide as measured, and as what the owner drew (it may have drawn
      // for the menu's width rather than its own).
      double drawn = static_cast<double>(item.width);
      for (const PaintOp& op : item.drawing) drawn = std::max(drawn, static_cast<double>(op.rect.xRight));
      widest_drawn = std::max(widest_drawn, std::min(drawn, kMaxItemExtent));
      continue;
    }
    has_submenu = has_submenu || menu::has_submenu(item);
    widest_text = std::max(widest_text, draw::text_width(cr, label.text));
    if (!label.accelerator.empty()) {
      widest_accelerator = std::max(widest_accelerator, draw::text_width(cr, label.accelerator));
    }
  }
  const double text_end = has_submenu || widest_accelerator > 0 ? kArrowColumn : kTextEnd;
  const double accelerator = widest_accelerator > 0 ? kAcceleratorGap + widest_accelerator : 0;
  const double inner = std::ceil(std::min(
      kMaxMenuWidth, std::max({kMinWidth - 2 * kBorder, kGutter + widest_text + accelerator + text_end, widest_drawn})));
  double y = kBorder + kPadding;
  for (const MenuPictureItem& item : menu.items) {
    const double height = row_height(cr, item);
    layout.items.push_back({kBorder, y, inner, height});
    y += height;
  }
  layout.width = static_cast<int>(inner + 2 * kBorder);
  layout.height = static_cast<int>(std::ceil(std::min(y + kPadding + kBorder, kMaxMenuHeight)));
  return layout;
}

Placement place_popup(int width, int height, int x, int y, int flip_x, int flip_y, int screen_width,
                      int screen_height) {
  Placement place{x, y};
  if (place.x + width > screen_width) place.x = flip_x - width;
  if (place.y + height > screen_height) place.y = flip_y - height;
  place.x = std::max(0, std::min(place.x, screen_width - width));
  place.y = std::max(0, std::min(place.y, screen_height - height));
  return place;
}

Placement place_cascade(int width, int height, const draw::Rect& parent_row, int parent_x, int parent_y,
                        int parent_width, int screen_width, int screen_height) {
  // The child's first row level with the parent's row; too low, it moves up
  // rather than flipping over the row.
  const int x = parent_x + parent_width - static_cast<int>(kOverlap);
  const int y = parent_y + static_cast<int>(parent_row.y - kBorder - kPadding);
  return place_popup(width, height, x, y, parent_x + static_cast<int>(kOverlap), screen_height, screen_width,
                     screen_height);
}

void paint_menu(cairo_t* cr, const MenuPicture& menu, const Layout& layout, std::optional<std::size_t> selected) {
  const draw::Palette& colours = draw::palette();
  const draw::Rect whole{0, 0, static_cast<double>(layout.width), static_cast<double>(layout.height)};
  draw::fill_rect(cr, whole, colours.list_face);
  draw::use_font(cr, draw::kTextFont);
  for (std::size_t i = 0; i < menu.items.size() && i < layout.items.size(); ++i) {
    const MenuPictureItem& item = menu.items[i];
    const draw::Rect& row = layout.items[i];
    const bool is_selected = selected == i;
    if (is_separator(item)) {
      draw::fill_rect(cr, {row.x + kSeparatorInset, row.y + std::floor(row.height / 2), row.width - 2 * kSeparatorInset, 1},
                      colours.button_border);
    } else if ((item.style & MIS_OWNERDRAW) != 0) {
      cairo_save(cr);
      draw::paint_ops(cr, item.drawing, row);
      cairo_restore(cr);
      if (is_selected) {
        cairo_set_source_rgba(cr, colours.selection.r, colours.selection.g, colours.selection.b, 0.35);
        cairo_rectangle(cr, row.x, row.y, row.width, row.height);
        cairo_fill(cr);
      }
      draw::use_font(cr, draw::kTextFont);
    } else {
      draw_text_item(cr, item, layout.labels[i], row, is_selected);
    }
  }
  draw::draw_sunken_frame(cr, whole);
}

void show_label(cairo_t* cr, double x, double baseline, const Label& label) {
  draw::show_text(cr, x, baseline, label.text);
  if (label.mnemonic_end > label.mnemonic_begin) {
    const std::string_view text(label.text);
    const double start = std::round(x + draw::text_width(cr, text.substr(0, label.mnemonic_begin)));
    const double width =
        std::round(draw::text_width(cr, text.substr(label.mnemonic_begin, label.mnemonic_end - label.mnemonic_begin)));
    cairo_rectangle(cr, start, baseline + 2, std::max(width, 1.0), 1);
    cairo_fill(cr);
  }
}

}  // namespace os2::desktop::x11::menu
