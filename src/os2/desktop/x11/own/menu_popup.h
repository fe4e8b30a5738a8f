// Pull-down and pop-up menus of the process's own windows, shown as
// override-redirect X windows that hold the pointer and keyboard while open:
// arrows, Enter, Escape, mnemonics and the mouse choose an item.
#pragma once

#include <os2/pm.h>

#include <functional>
#include <optional>

#include "desktop/frame_picture.h"
#include "desktop/x11/connection.h"

namespace os2::desktop::x11 {

struct MenuChoice {
  HWND menu = NULLHANDLE;  // the menu (or submenu) the chosen item is in
  USHORT id = 0;
};

// Shows the menu with its top left corner at (x, y) on the screen (X
// coordinates) and runs it on the calling thread until the user chooses an
// item or dismisses it (Escape, a click outside). read_submenu reads a
// cascading submenu when the user opens one. initial_item: the item selected
// first, or 0 for none.
std::optional<MenuChoice> run_menu_popup(Connection& connection, const MenuPicture& menu, int x, int y,
                                         USHORT initial_item,
                                         const std::function<MenuPicture(HWND)>& read_submenu);

// What the backend's show_menu() does: on a thread of its own (with a full
// stack), reads the menu (os2::pm::menu_picture), converts the desktop
// position (origin bottom left) to the screen's, runs the popup and hands a
// choice to os2::pm::choose_menu_item(). Returns at once.
void show_menu_async(Connection& connection, HWND menu, POINTL position, USHORT initial_item);

// One menu at a time for the process: a menu that starts (either call above)
// dismisses the one open. close_menu() dismisses the open menu, if any, and
// returns once its window is gone and it holds no grab. Not with the window
// system's lock held (a menu about to open may be reading its items).
void close_menu();

}  // namespace os2::desktop::x11
