// What a desktop that shows the process's frames reads back (the frame's
// picture, a menu's items) and what it reports of the user (the frame funnel
// declared in desktop/backend.h; moves, sizes and states are in
// window_pos.cpp with the rest of the placing).
#include <os2/pm.h>

#include <algorithm>

#include "desktop/backend.h"
#include "pm/menus.h"
#include "pm/window_system.h"

using os2::desktop::FramePicture;
using os2::desktop::MenuPicture;
using os2::desktop::MenuPictureItem;
using os2::desktop::PaintedWindow;
using os2::desktop::PaintOp;

namespace os2::pm {
namespace {

// Pull-downs nest a few levels; the limit guards against a window tree that
// is not one.
constexpr int kMaxDepth = 64;

RECTL rect_in(const Window& window, LONG x, LONG y) { return RECTL{x, y, x + window.cx, y + window.cy}; }

// Parents before children, children bottom first: the order they paint in.
void collect_painting(WindowSystem& system, const Window& window, LONG x, LONG y, std::vector<PaintedWindow>& out,
                      int depth) {
  if ((window.style & WS_VISIBLE) == 0 || depth > kMaxDepth) return;
  if (!window.painting.empty()) out.push_back({window.handle, rect_in(window, x, y), window.painting});
  for (auto child = window.children.rbegin(); child != window.children.rend(); ++child) {
    if (const Window* found = system.window(*child)) {
      collect_painting(system, *found, x + found->x, y + found->y, out, depth + 1);
    }
  }
}

}  // namespace

FramePicture frame_picture(HWND frame) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  FramePicture picture;
  Window* window = system.window(frame);
  if (window == nullptr || !window->frame || window->parent != HWND_DESKTOP) return picture;
  picture.exists = true;
  picture.frame = frame;
  picture.create_flags = window->frame->create_flags;
  picture.title = window->text;
  picture.x = window->x;
  picture.y = window->y;
  picture.cx = window->cx;
  picture.cy = window->cy;
  picture.state = window->state;
  picture.normal = window->state != 0 ? window->restore : SWP{0, window->cy, window->cx, window->y, window->x,
                                                               NULLHANDLE, frame, 0, 0};
  picture.visible = (window->style & WS_VISIBLE) != 0;
  picture.active = system.active == frame;
  picture.activations = window->frame->activations;
  picture.generation = window->frame->generation;
  picture.icon = window->frame->icon;
  for (HWND child : window->children) {
    const Window* control = system.window(child);
    if (control == nullptr || !control->menu) continue;
    if (control->id == FID_SYSMENU) {
      picture.system_menu_rect = rect_in(*control, control->x, control->y);
      if (!control->menu->items.empty()) picture.system_menu = control->menu->items.front().submenu;
    } else if (control->id == FID_MENU) {
      picture.menu_bar_rect = rect_in(*control, control->x, control->y);
      picture.menu_bar = child;
      for (const MenuItem& item : control->menu->items) {
        picture.menu_bar_items.push_back({item.id, item.style, item.attribute, item.text, item.submenu, item.width});
      }
    }
  }
  collect_painting(system, *window, 0, 0, picture.windows, 0);
  return picture;
}

MenuPicture menu_picture(HWND menu) {
  WindowSystem& system = WindowSystem::instance();
  MenuPicture picture;
  ULONG menu_id = 0;
  LONG menu_cx = 0;
  LONG menu_cy = 0;
  {
    std::lock_guard lock(system.mutex);
    Window* window = system.window(menu);
    if (window == nullptr || !window->menu) return picture;
    picture.exists = true;
    picture.menu = menu;
    picture.owner = window->owner;
    menu_id = window->id;
    menu_cx = window->cx;
    menu_cy = window->cy;
    for (const MenuItem& item : window->menu->items) {
      picture.items.push_back({item.id, item.style, item.attribute, item.text, item.submenu, item.width, item.height, {}});
    }
  }
  // Owner-drawn items: the owner draws each into the menu window, stacked
  // top down as the menu lays them out, as wide as the menu; what it drew is
  // taken back in the item's own coordinates.
  LONG top = menu_cy;
  for (MenuPictureItem& item : picture.items) {
    const RECTL rect{0, top - item.height, menu_cx, top};
    top -= item.height;
    if ((item.style & MIS_OWNERDRAW) == 0 || picture.owner == NULLHANDLE) continue;
    {
      std::lock_guard lock(system.mutex);
      if (Window* window = system.window(menu)) window->painting.clear();
    }
    OWNERITEM owner_item{menu, WinGetPS(menu), 0, item.attribute, 0, item.attribute, rect, item.id, 0};
    WinSendMsg(picture.owner, WM_DRAWITEM, MPFROMSHORT(menu_id), MPFROMP(&owner_item));
    WinReleasePS(owner_item.hps);
    std::lock_guard lock(system.mutex);
    Window* window = system.window(menu);
    if (window == nullptr) continue;
    for (PaintOp op : window->painting) {
      op.rect = RECTL{op.rect.xLeft - rect.xLeft, op.rect.yBottom - rect.yBottom, op.rect.xRight - rect.xLeft,
                      op.rect.yTop - rect.yBottom};
      item.drawing.push_back(std::move(op));
    }
    window->painting.clear();
  }
  return picture;
}

void frame_close_by_user(HWND frame) { WinPostMsg(frame, WM_CLOSE, nullptr, nullptr); }

void pointer_message_by_user(HWND frame, ULONG msg, POINTL point) {
  WindowSystem& system = WindowSystem::instance();
  HWND target = NULLHANDLE;
  {
    std::lock_guard lock(system.mutex);
    Window* window = system.window(frame);
    if (window == nullptr || !window->frame) return;
    // Down to the innermost visible window under the point (topmost first).
    for (int depth = 0; depth < kMaxDepth; ++depth) {
      Window* below = nullptr;
      for (HWND child : window->children) {
        Window* found = system.window(child);
        if (found != nullptr && (found->style & WS_VISIBLE) != 0 && point.x >= found->x &&
            point.x < found->x + found->cx && point.y >= found->y && point.y < found->y + found->cy) {
          below = found;
          break;
        }
      }
      if (below == nullptr) break;
      point.x -= below->x;
      point.y -= below->y;
      window = below;
    }
    target = window->handle;
  }
  WinPostMsg(target, msg, MPFROM2SHORT(static_cast<SHORT>(point.x), static_cast<SHORT>(point.y)),
             MPFROM2SHORT(0, KC_NONE));
}

}  // namespace os2::pm
