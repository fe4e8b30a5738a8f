// Position, size, state, z-order and visibility of windows; focus and
// activation; the layout of frame controls.
#include <os2/pm.h>

#include <algorithm>

#include "common/last_error.h"
#include "desktop/backend.h"
#include "pm/foreign_windows.h"
#include "pm/window_system.h"

using namespace os2::pm;
using os2::set_last_error;

namespace {

// What a minimised frame shrinks to (its icon).
constexpr LONG kIconSize = 40;
// Frame metrics of the memory desktop.
constexpr LONG kControlHeight = 20;
constexpr LONG kButtonWidth = 20;

LONG border_width(ULONG create_flags) {
  if ((create_flags & FCF_SIZEBORDER) != 0) return 4;
  if ((create_flags & FCF_DLGBORDER) != 0) return 3;
  if ((create_flags & FCF_BORDER) != 0) return 1;
  return 0;
}

LONG button_count(ULONG create_flags) {
  LONG count = 0;
  if ((create_flags & FCF_MINBUTTON) != 0) ++count;
  if ((create_flags & FCF_MAXBUTTON) != 0) ++count;
  if ((create_flags & FCF_HIDEBUTTON) == FCF_HIDEBUTTON) ++count;
  if ((create_flags & FCF_CLOSEBUTTON) != 0) ++count;
  return std::max<LONG>(count, 1);
}

// Restore is offered unless the frame is in its normal state; minimise and
// maximise unless it already is so.
void update_system_menu(WindowSystem& system, Window& frame) {
  for (HWND child : frame.children) {
    Window* system_menu = system.window(child);
    if (system_menu == nullptr || system_menu->id != FID_SYSMENU || !system_menu->menu) continue;
    for (const MenuItem& top : system_menu->menu->items) {
      Window* pulldown = system.window(top.submenu);
      if (pulldown == nullptr || !pulldown->menu) continue;
      for (MenuItem& item : pulldown->menu->items) {
        bool disabled = (item.id == SC_RESTORE && frame.state == 0) ||
                        (item.id == SC_MINIMIZE && frame.state == SWP_MINIMIZE) ||
                        (item.id == SC_MAXIMIZE && frame.state == SWP_MAXIMIZE);
        if (item.id == SC_RESTORE || item.id == SC_MINIMIZE || item.id == SC_MAXIMIZE) {
          item.attribute = static_cast<USHORT>(disabled ? item.attribute | MIA_DISABLED : item.attribute & ~MIA_DISABLED);
        }
      }
    }
  }
}

// WM_MOVE goes to each window with CS_MOVENOTIFY whose place on the desktop
// changed: the window moved and every window inside it (a client learns that
// the user moved its frame), once each.
void notify_moved(WindowSystem& system, const Window& window, Notifications& out) {
  if ((window.class_style & CS_MOVENOTIFY) != 0 &&
      std::none_of(out.begin(), out.end(), [&](const Notification& notice) {
        return notice.hwnd == window.handle && notice.msg == WM_MOVE;
      })) {
    out.push_back({window.handle, WM_MOVE, nullptr, nullptr});
  }
  for (HWND child : window.children) {
    if (const Window* inside = system.window(child)) notify_moved(system, *inside, out);
  }
}

void place(WindowSystem& system, Window& window, LONG x, LONG y, LONG cx, LONG cy, Notifications& out) {
  cx = std::max<LONG>(cx, 0);
  cy = std::max<LONG>(cy, 0);
  bool moved = x != window.x || y != window.y;
  bool sized = cx != window.cx || cy != window.cy;
  LONG old_cx = window.cx;
  LONG old_cy = window.cy;
  window.x = x;
  window.y = y;
  window.cx = cx;
  window.cy = cy;
  if (sized) {
    out.push_back({window.handle, WM_SIZE, MPFROM2SHORT(old_cx, old_cy), MPFROM2SHORT(cx, cy)});
    if ((window.style & WS_VISIBLE) != 0) system.invalidate(window, nullptr, false);
    if (window.frame) layout_frame(system, window, out);
  }
  if (moved) notify_moved(system, window, out);
  if (moved || sized) system.frame_changed(window);
}

// On a desktop that shows frames, its window manager draws the border, the
// title and the minimise and maximise buttons around the frame; the frame
// itself holds one row with the system menu button and the menu bar, and the
// client below it.
void layout_presented_frame(WindowSystem& system, Window& frame, Notifications& out) {
  Window* system_menu = nullptr;
  Window* menu = nullptr;
  Window* client = nullptr;
  for (HWND child : frame.children) {
    Window* window = system.window(child);
    if (window == nullptr) continue;
    switch (window->id) {
      case FID_SYSMENU: system_menu = window; break;
      case FID_MENU: menu = window; break;
      case FID_CLIENT: client = window; break;
      case FID_TITLEBAR:
      case FID_MINMAX: place(system, *window, 0, 0, 0, 0, out); break;
      default: break;
    }
  }
  LONG top = frame.cy;
  if (system_menu != nullptr || menu != nullptr) {
    top = std::max<LONG>(frame.cy - kControlHeight, 0);
    LONG left = 0;
    if (system_menu != nullptr) {
      place(system, *system_menu, 0, top, kControlHeight, kControlHeight, out);
      left = kControlHeight;
    }
    if (menu != nullptr) place(system, *menu, left, top, std::max<LONG>(frame.cx - left, 0), kControlHeight, out);
  }
  if (client != nullptr) place(system, *client, 0, 0, frame.cx, top, out);
}

}  // namespace

namespace os2::pm {

void layout_frame(WindowSystem& system, Window& frame, Notifications& out) {
  if (frame.parent == HWND_DESKTOP && system.presents_frames()) {
    layout_presented_frame(system, frame, out);
    return;
  }
  ULONG flags = frame.frame ? frame.frame->create_flags : 0;
  LONG border = border_width(flags);
  LONG left = border;
  LONG right = frame.cx - border;
  LONG top = frame.cy - border;
  LONG bottom = border;
  auto control = [&](ULONG id) -> Window* {
    for (HWND child : frame.children) {
      Window* window = system.window(child);
      if (window != nullptr && window->id == id) return window;
    }
    return nullptr;
  };
  Window* system_menu = control(FID_SYSMENU);
  Window* title_bar = control(FID_TITLEBAR);
  Window* min_max = control(FID_MINMAX);
  if (system_menu != nullptr || title_bar != nullptr || min_max != nullptr) {
    LONG row = top - kControlHeight;
    if (system_menu != nullptr) {
      place(system, *system_menu, left, row, kControlHeight, kControlHeight, out);
      left += kControlHeight;
    }
    if (min_max != nullptr) {
      LONG width = kButtonWidth * button_count(flags);
      place(system, *min_max, right - width, row, width, kControlHeight, out);
      right -= width;
    }
    if (title_bar != nullptr) place(system, *title_bar, left, row, right - left, kControlHeight, out);
    top = row;
  }
  if (Window* menu = control(FID_MENU)) {
    top -= kControlHeight;
    place(system, *menu, border, top, frame.cx - 2 * border, kControlHeight, out);
  }
  if (Window* client = control(FID_CLIENT)) {
    place(system, *client, border, bottom, frame.cx - 2 * border, top - bottom, out);
  }
}

BOOL set_window_pos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  WindowSystem& system = WindowSystem::instance();
  Notifications out;
  {
    std::lock_guard lock(system.mutex);
    Window* window = system.checked_window(hwnd);
    if (window == nullptr) return FALSE;
    if (!window->queue) return TRUE;  // the desktop and the object window do not move
    Window* top = system.top_level(*window);
    bool is_top = top == window;
    ULONG old_state = window->state;
    SWP current{0, window->cy, window->cx, window->y, window->x, NULLHANDLE, hwnd, 0, 0};
    if ((fl & SWP_MINIMIZE) != 0 && window->state != SWP_MINIMIZE) {
      if (window->state == 0) window->restore = current;
      window->state = SWP_MINIMIZE;
      place(system, *window, window->x, window->y, kIconSize, kIconSize, out);
    } else if ((fl & SWP_MAXIMIZE) != 0 && window->state != SWP_MAXIMIZE) {
      if (window->state == 0) window->restore = current;
      window->state = SWP_MAXIMIZE;
      const DesktopExtent desktop = desktop_extent();
      place(system, *window, 0, 0, desktop.cx, desktop.cy, out);
    } else if ((fl & SWP_RESTORE) != 0 && window->state != 0) {
      window->state = 0;
      const SWP& saved = window->restore;
      place(system, *window, saved.x, saved.y, saved.cx, saved.cy, out);
    }
    if ((fl & (SWP_MINIMIZE | SWP_MAXIMIZE)) == 0) {
      LONG new_x = (fl & SWP_MOVE) != 0 ? x : window->x;
      LONG new_y = (fl & SWP_MOVE) != 0 ? y : window->y;
      LONG new_cx = (fl & SWP_SIZE) != 0 ? cx : window->cx;
      LONG new_cy = (fl & SWP_SIZE) != 0 ? cy : window->cy;
      place(system, *window, new_x, new_y, new_cx, new_cy, out);
    }
    if (window->state != old_state && window->frame) update_system_menu(system, *window);
    if (window->state != old_state) system.frame_changed(*window);
    if ((fl & SWP_ZORDER) != 0) {
      if (Window* parent = system.window(window->parent)) {
        std::vector<HWND>& siblings = parent->children;
        auto sibling = std::find(siblings.begin(), siblings.end(), behind);
        if (behind == HWND_TOP || behind == HWND_BOTTOM || (sibling != siblings.end() && behind != hwnd)) {
          std::erase(siblings, hwnd);
          if (behind == HWND_TOP) {
            siblings.insert(siblings.begin(), hwnd);
          } else if (behind == HWND_BOTTOM) {
            siblings.push_back(hwnd);
          } else {
            siblings.insert(std::find(siblings.begin(), siblings.end(), behind) + 1, hwnd);
          }
        }
      }
    }
    if ((fl & SWP_SHOW) != 0 && (window->style & WS_VISIBLE) == 0) {
      window->style |= WS_VISIBLE;
      out.push_back({hwnd, WM_SHOW, MPFROMSHORT(TRUE), nullptr});
      system.invalidate(*window, nullptr, true);
      system.frame_changed(*window);
    } else if ((fl & SWP_HIDE) != 0 && (window->style & WS_VISIBLE) != 0) {
      window->style &= ~WS_VISIBLE;
      out.push_back({hwnd, WM_SHOW, MPFROMSHORT(FALSE), nullptr});
      if (is_top) system.deactivate(hwnd, out);
      system.frame_changed(*window);
    }
    if (is_top && window->state == SWP_MINIMIZE && old_state != SWP_MINIMIZE) system.deactivate(hwnd, out);
    if ((fl & SWP_ACTIVATE) != 0) {
      if (top != nullptr && top->frame) {
        ++top->frame->activations;
        system.frame_changed(*top);
      }
      system.activate(hwnd, out);
    } else if ((fl & SWP_DEACTIVATE) != 0 && top != nullptr) {
      system.deactivate(top->handle, out);
    }
  }
  send_all(out);
  return TRUE;
}

void frame_placed_by_user(HWND frame, LONG x, LONG y, LONG cx, LONG cy) {
  WindowSystem& system = WindowSystem::instance();
  Notifications out;
  {
    std::lock_guard lock(system.mutex);
    Window* window = system.window(frame);
    // A minimised frame keeps its place in the window system: the desktop's
    // icon is not the frame.
    if (window == nullptr || !window->frame || window->state == SWP_MINIMIZE) return;
    place(system, *window, x, y, cx, cy, out);
  }
  send_all(out);
}

void frame_state_by_user(HWND frame, ULONG state, const RECTL& normal) {
  WindowSystem& system = WindowSystem::instance();
  // The desktop knows the normal rectangle better: the user may have moved
  // the frame before it changed state, or moved its restored place. An empty
  // one says the desktop does not know it.
  const bool known = normal.xRight > normal.xLeft && normal.yTop > normal.yBottom;
  const SWP rect{0, normal.yTop - normal.yBottom, normal.xRight - normal.xLeft, normal.yBottom, normal.xLeft,
                 NULLHANDLE, frame, 0, 0};
  const auto take_normal = [&] {
    std::lock_guard lock(system.mutex);
    if (Window* window = system.window(frame); window != nullptr && window->frame && window->state != 0) {
      window->restore = rect;
    }
  };
  if (state == 0 && known) take_normal();  // restoring returns there
  const ULONG fl = state == SWP_MINIMIZE ? SWP_MINIMIZE : state == SWP_MAXIMIZE ? SWP_MAXIMIZE : SWP_RESTORE;
  set_window_pos(frame, NULLHANDLE, 0, 0, 0, 0, fl);
  if (state != 0 && known) take_normal();
}

void frame_activated_by_user(HWND frame, bool active) {
  WindowSystem& system = WindowSystem::instance();
  Notifications out;
  {
    std::lock_guard lock(system.mutex);
    Window* window = system.window(frame);
    if (window == nullptr || !window->frame) return;
    if (active) {
      system.activate(frame, out);
    } else if (system.active == frame) {
      // Another program's window took the desktop's focus: none of this
      // process's frames is active now (activating the next one would take
      // the focus back from the user).
      if (system.focus == frame || system.is_descendant(system.focus, frame)) system.set_focus(NULLHANDLE, out);
      system.set_active(NULLHANDLE, out);
    }
  }
  send_all(out);
}

void activate_frame(HWND frame) {
  ULONG fl = SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE;
  {
    WindowSystem& system = WindowSystem::instance();
    std::lock_guard lock(system.mutex);
    Window* window = system.window(frame);
    if (window == nullptr) return;
    if (window->state == SWP_MINIMIZE) fl |= SWP_RESTORE;
  }
  set_window_pos(frame, HWND_TOP, 0, 0, 0, 0, fl);
}

}  // namespace os2::pm

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest) {
  if (foreign::is_foreign(hwnd)) {
    SWP swp{};
    if (!foreign::query_window_pos(hwnd, &swp) || prclDest == nullptr) return FALSE;
    *prclDest = RECTL{0, 0, swp.cx, swp.cy};
    return TRUE;
  }
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  Window* window = system.checked_window(hwnd);
  if (window == nullptr || prclDest == nullptr) return FALSE;
  *prclDest = RECTL{0, 0, window->cx, window->cy};
  return TRUE;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
  if (foreign::is_foreign(hwnd)) return foreign::query_window_pos(hwnd, pswp);
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  Window* window = system.checked_window(hwnd);
  if (window == nullptr || pswp == nullptr) return FALSE;
  ULONG fl = window->state;
  if ((window->style & WS_VISIBLE) == 0) fl |= SWP_HIDE;
  HWND behind = HWND_TOP;
  if (Window* parent = system.window(window->parent)) {
    auto it = std::find(parent->children.begin(), parent->children.end(), hwnd);
    if (it != parent->children.begin() && it != parent->children.end()) behind = *(it - 1);
  }
  *pswp = SWP{fl, window->cy, window->cx, window->y, window->x, behind, hwnd, 0, 0};
  return TRUE;
}

BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  if (foreign::is_foreign(hwnd)) return foreign::set_window_pos(hwnd, hwndInsertBehind, x, y, cx, cy, fl);
  return set_window_pos(hwnd, hwndInsertBehind, x, y, cx, cy, fl);
}

BOOL WinShowWindow(HWND hwnd, BOOL fNewVisibility) {
  if (foreign::is_foreign(hwnd)) {
    return foreign::set_window_pos(hwnd, NULLHANDLE, 0, 0, 0, 0, fNewVisibility ? SWP_SHOW : SWP_HIDE);
  }
  return set_window_pos(hwnd, NULLHANDLE, 0, 0, 0, 0, fNewVisibility ? SWP_SHOW : SWP_HIDE);
}

BOOL WinIsWindowVisible(HWND hwnd) {
  if (foreign::is_foreign(hwnd)) {
    SWP swp{};
    return foreign::query_window_pos(hwnd, &swp) && (swp.fl & SWP_HIDE) == 0 ? TRUE : FALSE;
  }
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  Window* window = system.checked_window(hwnd);
  return window != nullptr && system.is_visible(*window) ? TRUE : FALSE;
}

// While another program's window is active on the desktop, it is the focus
// and active window; hwndDesktop may then be any window, also that one.
namespace {

bool valid_desktop_argument(HWND hwnd) {
  if (!foreign::is_foreign(hwnd)) return true;  // checked under the lock
  if (foreign::is_window(hwnd)) return true;
  set_last_error(PMERR_INVALID_HWND);
  return false;
}

}  // namespace

HWND WinQueryFocus(HWND hwndDesktop) {
  if (!valid_desktop_argument(hwndDesktop)) return NULLHANDLE;
  const HWND other = foreign::active_window();
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  if (!foreign::is_foreign(hwndDesktop) && system.checked_window(hwndDesktop) == nullptr) return NULLHANDLE;
  if (other != NULLHANDLE) return other;
  return system.window(system.focus) != nullptr ? system.focus : NULLHANDLE;
}

BOOL WinSetFocus(HWND hwndDesktop, HWND hwndNewFocus) {
  if (foreign::is_foreign(hwndNewFocus)) {
    return valid_desktop_argument(hwndDesktop) ? foreign::set_focus(hwndNewFocus) : FALSE;
  }
  WindowSystem& system = WindowSystem::instance();
  Notifications out;
  {
    std::lock_guard lock(system.mutex);
    if (system.checked_window(hwndDesktop) == nullptr) return FALSE;
    if (hwndNewFocus == HWND_DESKTOP) hwndNewFocus = NULLHANDLE;
    if (hwndNewFocus != NULLHANDLE && system.checked_window(hwndNewFocus) == nullptr) return FALSE;
    if (hwndNewFocus != NULLHANDLE) {
      if (Window* top = system.top_level(*system.window(hwndNewFocus))) system.bring_to_top(*top);
    }
    system.set_focus(hwndNewFocus, out);
  }
  send_all(out);
  return TRUE;
}

HWND WinQueryActiveWindow(HWND hwndDesktop) {
  if (!valid_desktop_argument(hwndDesktop)) return NULLHANDLE;
  const HWND other = foreign::active_window();
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  if (!foreign::is_foreign(hwndDesktop) && system.checked_window(hwndDesktop) == nullptr) return NULLHANDLE;
  if (other != NULLHANDLE) return other;
  return system.window(system.active) != nullptr ? system.active : NULLHANDLE;
}
