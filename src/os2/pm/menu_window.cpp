// The menu window class (WC_MENU) and its messages, menus from resources,
// pop-up menus, and the test hooks that stand in for the user choosing or
// opening a menu.
//
// Items are addressed by id; with the include-submenus flag (high half of
// mp1) pull-downs are searched too, depth first. MM_SETITEMTEXT takes that
// flag as well; MM_QUERYITEMTEXT, whose high half is the buffer size, always
// searches pull-downs.
#include <os2/dos.h>
#include <os2/pm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/last_error.h"
#include "desktop/backend.h"
#include "pm/menus.h"
#include "pm/resources.h"
#include "pm/window_system.h"

using namespace os2::pm;
using os2::set_last_error;

namespace {

// Metrics of items that are not owner-drawn.
constexpr LONG kItemHeight = 20;
constexpr LONG kSeparatorHeight = 8;
constexpr LONG kCharWidth = 8;
constexpr LONG kItemMargin = 16;
// Pull-downs nest a few levels; the limit guards against a menu that lists
// itself.
constexpr int kMaxMenuDepth = 16;

struct ItemRef {
  Window* menu = nullptr;
  size_t index = 0;
  MenuItem& item() const { return menu->menu->items[index]; }
};

ItemRef find_item(WindowSystem& system, Window& menu, USHORT id, bool include_submenus, int depth = 0) {
  if (!menu.menu || depth > kMaxMenuDepth) return {};
  std::vector<MenuItem>& items = menu.menu->items;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].id == id) return {&menu, i};
  }
  if (include_submenus) {
    for (const MenuItem& item : items) {
      Window* submenu = system.window(item.submenu);
      if (submenu == nullptr) continue;
      if (ItemRef found = find_item(system, *submenu, id, true, depth + 1); found.menu != nullptr) return found;
    }
  }
  return {};
}

LONG visible_length(const std::string& text) {
  return static_cast<LONG>(text.size() - static_cast<size_t>(std::count(text.begin(), text.end(), '~')));
}

void measure_plain(MenuItem& item) {
  if ((item.style & MIS_SEPARATOR) != 0) {
    item.width = 0;
    item.height = kSeparatorHeight;
  } else {
    item.width = visible_length(item.text) * kCharWidth + kItemMargin;
    item.height = kItemHeight;
  }
}

// Pull-downs and pop-ups take the size of their items, stacked top down.
// Menus placed by their frame keep the frame's layout.
void update_size(Window& menu) {
  if (menu.parent != HWND_OBJECT || !menu.menu) return;
  LONG width = 0;
  LONG height = 0;
  for (const MenuItem& item : menu.menu->items) {
    width = std::max(width, item.width);
    height += item.height;
  }
  menu.cx = width;
  menu.cy = height;
}

RECTL item_rect(const Window& menu, size_t index) {
  LONG top = menu.cy;
  for (size_t i = 0; i < index; ++i) top -= menu.menu->items[i].height;
  return RECTL{0, top - menu.menu->items[index].height, menu.cx, top};
}

MRESULT insert_item(HWND hwnd, const MENUITEM* item, PCSZ text) {
  WindowSystem& system = WindowSystem::instance();
  if (item == nullptr) return MRFROMLONG(MIT_ERROR);
  MenuItem entry;
  entry.style = item->afStyle;
  entry.attribute = item->afAttribute;
  entry.id = item->id;
  entry.submenu = item->hwndSubMenu;
  entry.handle_item = item->hItem;
  if (text != nullptr && (item->afStyle & (MIS_BITMAP | MIS_OWNERDRAW | MIS_SEPARATOR)) == 0) entry.text = text;
  measure_plain(entry);
  size_t index = 0;
  HWND owner = NULLHANDLE;
  ULONG menu_id = 0;
  {
    std::lock_guard lock(system.mutex);
    Window* menu = system.window(hwnd);
    if (menu == nullptr || !menu->menu) return MRFROMLONG(MIT_ERROR);
    std::vector<MenuItem>& items = menu->menu->items;
    if (entry.submenu != NULLHANDLE) {
      Window* submenu = system.window(entry.submenu);
      if (submenu == nullptr || !submenu->menu) return MRFROMLONG(MIT_ERROR);
      if (submenu->owner == NULLHANDLE) submenu->owner = menu->owner;
    }
    SHORT position = item->iPosition;
    index = position < 0 || static_cast<size_t>(position) > items.size() ? items.size() : static_cast<size_t>(position);
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), entry);
    update_size(*menu);
    system.frame_changed(*menu);
    owner = menu->owner;
    menu_id = menu->id;
  }
  if ((entry.style & MIS_OWNERDRAW) != 0 && owner != NULLHANDLE) {
    OWNERITEM measure{hwnd, NULLHANDLE, 0, entry.attribute, 0, entry.attribute, RECTL{}, entry.id, entry.handle_item};
    MRESULT height = WinSendMsg(owner, WM_MEASUREITEM, MPFROMSHORT(menu_id), MPFROMP(&measure));
    std::lock_guard lock(system.mutex);
    Window* menu = system.window(hwnd);
    if (menu != nullptr && menu->menu) {
      std::vector<MenuItem>& items = menu->menu->items;
      // The owner may have changed the menu meanwhile: find the item again.
      size_t at = index < items.size() && items[index].id == entry.id ? index : items.size();
      for (size_t i = 0; at == items.size() && i < items.size(); ++i) {
        if (items[i].id == entry.id) at = i;
      }
      if (at < items.size()) {
        items[at].width = std::max<LONG>(measure.rclItem.xRight - measure.rclItem.xLeft, 0);
        LONG answered = LONGFROMMR(height);
        items[at].height = answered > 0 ? answered : std::max<LONG>(measure.rclItem.yTop - measure.rclItem.yBottom, 0);
        update_size(*menu);
      }
    }
  }
  return MRFROMSHORT(static_cast<USHORT>(index));
}

MRESULT delete_item(HWND hwnd, USHORT id, bool include_submenus) {
  WindowSystem& system = WindowSystem::instance();
  HWND submenu = NULLHANDLE;
  LONG left = 0;
  {
    std::lock_guard lock(system.mutex);
    Window* menu = system.window(hwnd);
    if (menu == nullptr || !menu->menu) return MRFROMLONG(0);
    ItemRef found = find_item(system, *menu, id, include_submenus);
    if (found.menu == nullptr) return MRFROMLONG(static_cast<LONG>(menu->menu->items.size()));
    std::vector<MenuItem>& items = found.menu->menu->items;
    submenu = items[found.index].submenu;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(found.index));
    update_size(*found.menu);
    system.frame_changed(*found.menu);
    left = static_cast<LONG>(items.size());
  }
  if (submenu != NULLHANDLE && WinIsWindow(NULLHANDLE, submenu)) WinDestroyWindow(submenu);
  return MRFROMLONG(left);
}

MRESULT menu_message(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  Window* menu = system.window(hwnd);
  if (menu == nullptr || !menu->menu) return nullptr;
  USHORT id = SHORT1FROMMP(mp1);
  bool include_submenus = SHORT2FROMMP(mp1) != 0;
  switch (msg) {
    case MM_QUERYITEM: {
      ItemRef found = find_item(system, *menu, id, include_submenus);
      auto* out = static_cast<MENUITEM*>(PVOIDFROMMP(mp2));
      if (found.menu == nullptr || out == nullptr) return MRFROMLONG(FALSE);
      const MenuItem& item = found.item();
      *out = MENUITEM{static_cast<SHORT>(found.index), item.style, item.attribute, item.id, item.submenu,
                      item.handle_item};
      return MRFROMLONG(TRUE);
    }
    case MM_SETITEM: {
      const auto* in = static_cast<const MENUITEM*>(PVOIDFROMMP(mp2));
      if (in == nullptr) return MRFROMLONG(FALSE);
      ItemRef found = find_item(system, *menu, in->id, include_submenus);
      if (found.menu == nullptr) return MRFROMLONG(FALSE);
      MenuItem& item = found.item();
      item.style = in->afStyle;
      item.attribute = in->afAttribute;
      item.submenu = in->hwndSubMenu;
      item.handle_item = in->hItem;
      return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMCOUNT:
      return MRFROMLONG(static_cast<LONG>(menu->menu->items.size()));
    case MM_ITEMIDFROMPOSITION: {
      SHORT position = static_cast<SHORT>(SHORT1FROMMP(mp1));
      if (position < 0 || static_cast<size_t>(position) >= menu->menu->items.size()) return MRFROMLONG(MIT_ERROR);
      return MRFROMSHORT(menu->menu->items[static_cast<size_t>(position)].id);
    }
    case MM_QUERYITEMATTR: {
      ItemRef found = find_item(system, *menu, id, include_submenus);
      if (found.menu == nullptr) return MRFROMLONG(0);
      return MRFROMSHORT(found.item().attribute & SHORT1FROMMP(mp2));
    }
    case MM_SETITEMATTR: {
      ItemRef found = find_item(system, *menu, id, include_submenus);
      if (found.menu == nullptr) return MRFROMLONG(FALSE);
      USHORT mask = SHORT1FROMMP(mp2);
      USHORT value = SHORT2FROMMP(mp2);
      MenuItem& item = found.item();
      item.attribute = static_cast<USHORT>((item.attribute & ~mask) | (value & mask));
      system.frame_changed(*found.menu);
      return MRFROMLONG(TRUE);
    }
    case MM_SETITEMTEXT: {
      ItemRef found = find_item(system, *menu, id, include_submenus);
      if (found.menu == nullptr) return MRFROMLONG(FALSE);
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
      found.item().text = text != nullptr ? text : "";
      if ((found.item().style & MIS_OWNERDRAW) == 0) measure_plain(found.item());
      update_size(*found.menu);
      system.frame_changed(*found.menu);
      return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMTEXT: {
      ItemRef found = find_item(system, *menu, id, true);
      LONG size = static_cast<LONG>(SHORT2FROMMP(mp1));
      char* buffer = static_cast<char*>(PVOIDFROMMP(mp2));
      if (found.menu == nullptr) {
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
        return MRFROMLONG(0);
      }
      const std::string& text = found.item().text;
      if (buffer == nullptr || size <= 0) return MRFROMLONG(static_cast<LONG>(text.size()));
      size_t length = std::min(text.size(), static_cast<size_t>(size - 1));
      std::memcpy(buffer, text.data(), length);
      buffer[length] = '\0';
      return MRFROMLONG(static_cast<LONG>(length));
    }
    default:
      return nullptr;
  }
}

}  // namespace

namespace os2::pm {

MRESULT menu_window_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case MM_INSERTITEM:
      return insert_item(hwnd, static_cast<const MENUITEM*>(PVOIDFROMMP(mp1)), static_cast<PCSZ>(PVOIDFROMMP(mp2)));
    case MM_DELETEITEM:
      return delete_item(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
    case MM_QUERYITEM:
    case MM_SETITEM:
    case MM_QUERYITEMCOUNT:
    case MM_ITEMIDFROMPOSITION:
    case MM_QUERYITEMATTR:
    case MM_SETITEMATTR:
    case MM_SETITEMTEXT:
    case MM_QUERYITEMTEXT:
      return menu_message(hwnd, msg, mp1, mp2);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

HWND create_menu(HWND parent, HWND owner, ULONG id, ULONG style, const std::vector<MenuTemplateItem>& items) {
  HWND menu = WinCreateWindow(parent, WC_MENU, "", style, 0, 0, 0, 0, owner, HWND_TOP, id, nullptr, nullptr);
  if (menu == NULLHANDLE) return NULLHANDLE;
  for (const MenuTemplateItem& item : items) {
    HWND submenu = NULLHANDLE;
    if ((item.style & MIS_SUBMENU) != 0) {
      submenu = create_menu(HWND_OBJECT, owner, item.id, 0, item.submenu);
      if (submenu == NULLHANDLE) {
        WinDestroyWindow(menu);
        return NULLHANDLE;
      }
    }
    MENUITEM entry{MIT_END, item.style, item.attribute, item.id, submenu, 0};
    if (LONGFROMMR(WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&entry), MPFROMP(const_cast<char*>(item.text.c_str())))) ==
        MIT_ERROR) {
      if (submenu != NULLHANDLE) WinDestroyWindow(submenu);
      WinDestroyWindow(menu);
      return NULLHANDLE;
    }
  }
  return menu;
}

}  // namespace os2::pm

HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu) {
  if (!WinIsWindow(NULLHANDLE, hwndFrame)) {
    set_last_error(PMERR_INVALID_HWND);
    return NULLHANDLE;
  }
  std::optional<std::string> text = load_resource(hmod, RT_MENU, idMenu);
  if (!text) {
    set_last_error(PMERR_RESOURCE_NOT_FOUND);
    return NULLHANDLE;
  }
  MenuTemplate parsed = parse_menu_template(*text);
  if (!parsed.ok()) {
    std::fprintf(stderr, "menu resource %lu: %s\n", static_cast<unsigned long>(idMenu), parsed.error.c_str());
    set_last_error(PMERR_RESOURCE_NOT_FOUND);
    return NULLHANDLE;
  }
  // The menu waits under the object window until it is popped up.
  return create_menu(HWND_OBJECT, hwndFrame, idMenu, 0, parsed.items);
}

BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs) {
  WindowSystem& system = WindowSystem::instance();
  POINTL position{x, y};
  {
    std::lock_guard lock(system.mutex);
    Window* parent = system.checked_window(hwndParent);
    if (parent == nullptr || system.checked_window(hwndOwner) == nullptr) return FALSE;
    Window* menu = system.checked_window(hwndMenu);
    if (menu == nullptr) return FALSE;
    if (!menu->menu) {
      set_last_error(PMERR_INVALID_HWND);
      return FALSE;
    }
    menu->owner = hwndOwner;
    system.records.add_popup({hwndMenu, hwndParent, hwndOwner, x, y, idItem, fs});
    // The position is the parent's; the desktop wants its own.
    for (Window* above = parent; above != nullptr && above->handle != HWND_DESKTOP && above->handle != HWND_OBJECT;
         above = system.window(above->parent)) {
      position.x += above->x;
      position.y += above->y;
    }
  }
  os2::desktop::backend().show_menu(hwndMenu, position, static_cast<USHORT>(idItem));
  return TRUE;
}

namespace os2::pm {

bool choose_menu_item(HWND menu, USHORT id) {
  WindowSystem& system = WindowSystem::instance();
  HWND owner = NULLHANDLE;
  ULONG msg = WM_COMMAND;
  {
    std::lock_guard lock(system.mutex);
    Window* window = system.window(menu);
    if (window == nullptr || !window->menu) return false;
    ItemRef found = find_item(system, *window, id, true);
    if (found.menu == nullptr) return false;
    const MenuItem& item = found.item();
    if ((item.attribute & MIA_DISABLED) != 0 ||
        (item.style & (MIS_STATIC | MIS_SEPARATOR | MIS_SUBMENU | MIS_BUTTONSEPARATOR)) != 0) {
      return false;
    }
    if ((item.style & MIS_SYSCOMMAND) != 0) msg = WM_SYSCOMMAND;
    if ((item.style & MIS_HELP) != 0) msg = WM_HELP;
    owner = window->owner;
  }
  return WinPostMsg(owner, msg, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE)) != FALSE;
}

}  // namespace os2::pm

namespace os2::testing {

BOOL select_menu_item(HWND menu, USHORT id) { return os2::pm::choose_menu_item(menu, id) ? TRUE : FALSE; }

LONG open_menu(HWND menu) {
  WindowSystem& system = WindowSystem::instance();
  struct Draw {
    OWNERITEM item;
  };
  std::vector<Draw> draws;
  HWND owner = NULLHANDLE;
  ULONG menu_id = 0;
  {
    std::lock_guard lock(system.mutex);
    Window* window = system.window(menu);
    if (window == nullptr || !window->menu) return -1;
    owner = window->owner;
    menu_id = window->id;
    for (size_t i = 0; i < window->menu->items.size(); ++i) {
      const MenuItem& item = window->menu->items[i];
      if ((item.style & MIS_OWNERDRAW) == 0) continue;
      draws.push_back({OWNERITEM{menu, NULLHANDLE, 0, item.attribute, 0, item.attribute, item_rect(*window, i),
                                 item.id, item.handle_item}});
    }
  }
  LONG drawn = 0;
  for (Draw& draw : draws) {
    draw.item.hps = WinGetPS(menu);
    if (LONGFROMMR(WinSendMsg(owner, WM_DRAWITEM, MPFROMSHORT(menu_id), MPFROMP(&draw.item))) != FALSE) ++drawn;
    WinReleasePS(draw.item.hps);
  }
  return drawn;
}

}  // namespace os2::testing
