// The pure parts of a menu popup: how an item's text reads (mnemonic, the
// part after a tab), which items can be chosen, where the items go and where
// the popup goes on the screen, and how the menu is drawn.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/frame_picture.h"
#include "desktop/x11/draw/draw_parts.h"

namespace os2::desktop::x11::menu {

// An item's text as shown: '~' removed, the character after the first one
// underlined and typed to choose the item; text after a tab right-aligned.
struct Label {
  std::string text;                // valid UTF-8, no '~'
  std::string accelerator;         // after the first tab, or empty
  std::size_t mnemonic_begin = 0;  // bytes of the underlined character in text
  std::size_t mnemonic_end = 0;    // == mnemonic_begin: none
  char32_t mnemonic = 0;           // folded (fold_case); 0: none
};
Label parse_label(std::string_view text);
// Draws the label's text with its baseline at y, the mnemonic underlined (in
// the context's current colour and font).
void show_label(cairo_t* cr, double x, double baseline, const Label& label);

// Lower case of the letters of ASCII and Latin-1, for mnemonics.
char32_t fold_case(char32_t c);
// The character a keysym types (Latin-1 and Unicode keysyms), 0 for none.
char32_t keysym_char(std::uint32_t keysym);

// Separators, disabled and static items cannot be highlighted or chosen.
bool selectable(const MenuPictureItem& item);
bool is_separator(const MenuPictureItem& item);
// Items that open a cascade rather than being chosen.
bool has_submenu(const MenuPictureItem& item);

// The next selectable item from `from` in steps of +1 or -1, wrapping
// around; from = nullopt starts before the first (or after the last).
std::optional<std::size_t> next_selectable(const std::vector<MenuPictureItem>& items,
                                           std::optional<std::size_t> from, int step);
// The first selectable item whose mnemonic is c (folded), if any.
std::optional<std::size_t> find_mnemonic(const std::vector<MenuPictureItem>& items, char32_t c);

// Where the items go inside the popup, in pixels from its top left corner.
struct Layout {
  int width = 0;
  int height = 0;
  std::vector<Label> labels;       // per item
  std::vector<draw::Rect> items;   // per item: the full row inside the border
  std::optional<std::size_t> hit(double x, double y) const;  // the row under a point
};
Layout layout_menu(cairo_t* cr, const MenuPicture& menu);

// The top left corner for a popup of width x height: at (x, y) when it fits;
// else sticking out on the right it ends at flip_x (its right edge there), at
// the bottom it ends at flip_y (its bottom edge there); and in any case kept
// on the screen, as far as it is not larger than the screen.
struct Placement {
  int x = 0;
  int y = 0;
};
Placement place_popup(int width, int height, int x, int y, int flip_x, int flip_y, int screen_width,
                      int screen_height);

// Where the child of an item opens: beside the parent's row (a few pixels
// over the parent's edge), or on its other side when it does not fit.
Placement place_cascade(int width, int height, const draw::Rect& parent_row, int parent_x, int parent_y,
                        int parent_width, int screen_width, int screen_height);

// Draws the whole menu; selected: the highlighted item, if any.
void paint_menu(cairo_t* cr, const MenuPicture& menu, const Layout& layout, std::optional<std::size_t> selected);

}  // namespace os2::desktop::x11::menu
