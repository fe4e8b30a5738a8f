// The "Window List": a window of the layer listing the switch list's entries,
// from which the user picks one to switch to. Not modal; it runs on a thread
// of its own, so the caller does not wait for it.
#pragma once

#include <os2/pm.h>

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

#include "desktop/x11/connection.h"
#include "desktop/x11/draw/draw_parts.h"

namespace os2::desktop::x11 {

// Shows the Window List over the given entries (those not SWL_INVISIBLE,
// in their order), the active one marked and selected. pick(handle) is called
// on the list's thread, after its window is gone, when the user picks an
// entry with the arrows and Enter or with a click; Escape or closing the
// window picks nothing. While a list is shown, another call replaces its
// entries and brings it to the front.
void show_window_list(Connection& connection, std::vector<SWENTRY> entries, HSWITCH active,
                      std::function<void(HSWITCH)> pick);

// Closes the connection's Window List, if one is shown, and returns when it
// is gone. Not for calling from pick.
void close_window_list(Connection& connection);

// Where a shown list reads its entries again (the entries and the active
// one) when the windows it lists changed; called on the list's thread.
using WindowListSource = std::function<std::pair<std::vector<SWENTRY>, HSWITCH>()>;
void set_window_list_source(Connection& connection, WindowListSource source);
// Any thread, also the reader: the desktop's windows changed; a shown list
// reads its entries again from its source, keeping the selected entry while
// it lasts, without coming to the front.
void window_list_changed(Connection& connection);

// An entry as the list shows it.
struct ListedEntry {
  HSWITCH handle;
  std::string title;  // valid UTF-8
  bool grayed;        // shown but cannot be picked
};
std::vector<ListedEntry> listed_entries(const std::vector<SWENTRY>& entries);

// Where the rows go, in window coordinates; rows past the visible ones
// scroll.
struct ListLayout {
  int width = 0;
  int height = 0;
  draw::Rect list;   // the framed list area
  double row_height = 0;
  std::size_t visible_rows = 0;
  // The rectangle of the row shown at position (0 = top), scrolled by first.
  draw::Rect row(std::size_t position) const;
};
ListLayout layout_window_list(cairo_t* cr, const std::vector<ListedEntry>& entries, int screen_width,
                              int screen_height);

}  // namespace os2::desktop::x11
