// Frame windows: the controls that the FCF_* flags ask for, their resources,
// the switch-list entry, and the frame window procedure.
//
// The frame hands WM_COMMAND, WM_HELP, WM_CONTROL, WM_DRAWITEM and
// WM_MEASUREITEM (from its menus, the system menu included) and WM_CLOSE to
// its client; it acts on WM_SYSCOMMAND itself.
#include <os2/dos.h>
#include <os2/pm.h>
#include <unistd.h>

#include <cctype>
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

// Texts of the standard system menu.
constexpr char kRestoreText[] = "~Restore";
constexpr char kMoveText[] = "~Move";
constexpr char kSizeText[] = "~Size";
constexpr char kMinimizeText[] = "Mi~nimize";
constexpr char kMaximizeText[] = "Ma~ximize";
constexpr char kHideText[] = "~Hide";
constexpr char kCloseText[] = "~Close";
constexpr char kWindowListText[] = "Window ~list";

// Shell positions cascade from the top left of the desktop.
constexpr LONG kShellWidth = 512;
constexpr LONG kShellHeight = 384;
constexpr LONG kShellStep = 32;
constexpr ULONG kShellCascade = 8;

struct FrameResources {
  std::vector<MenuTemplateItem> menu;
  std::vector<Accelerator> accelerators;
  std::vector<BYTE> icon;
};

// A missing or unreadable resource fails the frame, as on the platform.
bool load_frame_resources(const FRAMECDATA& data, FrameResources& resources) {
  ULONG flags = data.flCreateFlags;
  if ((flags & FCF_MENU) != 0) {
    std::optional<std::string> text = load_resource(data.hmodResources, RT_MENU, data.idResources);
    if (!text) return false;
    MenuTemplate parsed = parse_menu_template(*text);
    if (!parsed.ok()) {
      std::fprintf(stderr, "menu resource %lu: %s\n", static_cast<unsigned long>(data.idResources),
                   parsed.error.c_str());
      return false;
    }
    resources.menu = std::move(parsed.items);
  }
  if ((flags & FCF_ACCELTABLE) != 0) {
    std::optional<std::string> text = load_resource(data.hmodResources, RT_ACCELTABLE, data.idResources);
    if (!text) return false;
    AcceleratorTable parsed = parse_accelerator_table(*text);
    if (!parsed.ok()) {
      std::fprintf(stderr, "accelerator resource %lu: %s\n", static_cast<unsigned long>(data.idResources),
                   parsed.error.c_str());
      return false;
    }
    resources.accelerators = std::move(parsed.entries);
  }
  if ((flags & FCF_ICON) != 0) {
    std::optional<std::string> bytes = load_resource(data.hmodResources, RT_POINTER, data.idResources);
    if (!bytes) return false;
    resources.icon.assign(bytes->begin(), bytes->end());
  }
  return true;
}

bool insert_item(HWND menu, SHORT position, USHORT style, USHORT attribute, USHORT id, HWND submenu,
                 PCSZ text) {
  MENUITEM item{position, style, attribute, id, submenu, 0};
  return LONGFROMMR(WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&item), MPFROMP(const_cast<char*>(text)))) != MIT_ERROR;
}

// The system menu: one item whose pull-down holds the standard commands.
bool create_system_menu(HWND frame, ULONG flags) {
  HWND menu = WinCreateWindow(frame, WC_MENU, "", WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP, FID_SYSMENU, nullptr,
                              nullptr);
  if (menu == NULLHANDLE) return false;
  HWND pulldown = WinCreateWindow(HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, frame, HWND_BOTTOM, kSystemMenuItemId,
                                  nullptr, nullptr);
  if (pulldown == NULLHANDLE) return false;
  bool can_hide = (flags & FCF_MINBUTTON) != 0 || (flags & FCF_HIDEBUTTON) == FCF_HIDEBUTTON;
  bool can_restore = can_hide || (flags & FCF_MAXBUTTON) != 0;
  struct Standard {
    PCSZ text;
    USHORT id;
    bool wanted;
  };
  const Standard standard[] = {
      {kRestoreText, SC_RESTORE, can_restore},
      {kMoveText, SC_MOVE, true},
      {kSizeText, SC_SIZE, (flags & FCF_SIZEBORDER) != 0},
      {kMinimizeText, SC_MINIMIZE, (flags & FCF_MINBUTTON) != 0},
      {kMaximizeText, SC_MAXIMIZE, (flags & FCF_MAXBUTTON) != 0},
      {kHideText, SC_HIDE, can_hide},
      {nullptr, 0, true},
      {kCloseText, SC_CLOSE, true},
      {nullptr, 0, true},
      {kWindowListText, SC_TASKMANAGER, true},
  };
  for (const Standard& item : standard) {
    if (!item.wanted) continue;
    bool ok = item.text == nullptr
                  ? insert_item(pulldown, MIT_END, MIS_SEPARATOR, 0, item.id, NULLHANDLE, nullptr)
                  : insert_item(pulldown, MIT_END, MIS_TEXT | MIS_SYSCOMMAND,
                                item.id == SC_RESTORE ? MIA_DISABLED : 0, item.id, NULLHANDLE, item.text);
    if (!ok) return false;
  }
  return insert_item(menu, MIT_END, MIS_BITMAP | MIS_SUBMENU, 0, kSystemMenuItemId, pulldown, nullptr);
}

bool build_frame(HWND frame, const FRAMECDATA& data, PCSZ title) {
  FrameResources resources;
  if (!load_frame_resources(data, resources)) {
    set_last_error(PMERR_RESOURCE_NOT_FOUND);
    return false;
  }
  ULONG flags = data.flCreateFlags;
  WindowSystem& system = WindowSystem::instance();
  {
    std::lock_guard lock(system.mutex);
    Window* window = system.window(frame);
    if (window == nullptr || !window->frame) return false;
    window->frame->create_flags = flags;
    window->frame->accelerators = std::move(resources.accelerators);
    window->frame->icon = std::move(resources.icon);
  }
  if ((flags & FCF_SYSMENU) != 0 && !create_system_menu(frame, flags)) return false;
  if ((flags & FCF_TITLEBAR) != 0 &&
      WinCreateWindow(frame, WC_TITLEBAR, title, WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP, FID_TITLEBAR, nullptr,
                      nullptr) == NULLHANDLE) {
    return false;
  }
  if ((flags & (FCF_MINMAX | FCF_HIDEBUTTON | FCF_CLOSEBUTTON)) != 0 &&
      WinCreateWindow(frame, WC_BUTTON, "", WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP, FID_MINMAX, nullptr,
                      nullptr) == NULLHANDLE) {
    return false;
  }
  if ((flags & FCF_MENU) != 0 && create_menu(frame, frame, FID_MENU, WS_VISIBLE, resources.menu) == NULLHANDLE) {
    return false;
  }
  Notifications out;
  {
    std::lock_guard lock(system.mutex);
    Window* window = system.window(frame);
    if (window == nullptr) return false;
    if ((flags & FCF_SHELLPOSITION) != 0) {
      LONG step = static_cast<LONG>(system.shell_positions++ % kShellCascade) * kShellStep;
      window->x = kShellStep + step;
      window->y = desktop_extent().cy - kShellStep - step - kShellHeight;
      window->cx = kShellWidth;
      window->cy = kShellHeight;
    }
    layout_frame(system, *window, out);
  }
  send_all(out);
  if ((flags & FCF_TASKLIST) != 0) {
    SWCNTRL control{};
    control.hwnd = frame;
    control.idProcess = static_cast<PID>(getpid());
    control.uchVisibility = SWL_VISIBLE;
    control.fbJump = SWL_JUMPABLE;
    control.bProgType = PROG_PM;
    if (title != nullptr) std::strncpy(control.szSwtitle, title, sizeof control.szSwtitle - 1);
    HSWITCH entry = WinAddSwitchEntry(&control);
    std::lock_guard lock(system.mutex);
    if (Window* window = system.window(frame)) window->frame->switch_entry = entry;
  }
  return true;
}

MRESULT system_command(HWND frame, USHORT command) {
  switch (command) {
    case SC_CLOSE:
      return WinSendMsg(frame, WM_CLOSE, nullptr, nullptr);
    case SC_MINIMIZE:
      set_window_pos(frame, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE);
      return nullptr;
    case SC_MAXIMIZE:
      set_window_pos(frame, NULLHANDLE, 0, 0, 0, 0, SWP_MAXIMIZE);
      return nullptr;
    case SC_RESTORE:
      set_window_pos(frame, NULLHANDLE, 0, 0, 0, 0, SWP_RESTORE);
      return nullptr;
    case SC_HIDE:
      set_window_pos(frame, NULLHANDLE, 0, 0, 0, 0, SWP_HIDE);
      return nullptr;
    case SC_MOVE:
      return WinSendMsg(frame, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), nullptr);
    case SC_SIZE:
      return WinSendMsg(frame, WM_TRACKFRAME, MPFROMSHORT(TF_RIGHT | TF_BOTTOM), nullptr);
    case SC_TASKMANAGER:
      os2::desktop::backend().show_window_list();  // the memory desktop has none
      return nullptr;
    default:
      return nullptr;
  }
}

// Opens a menu of the frame from the keyboard, as a person expects of a
// frame: Alt+Space the system menu, F10 the first pull-down of the menu bar,
// Alt with a letter the pull-down of the menu-bar item with that mnemonic.
// The menu's top left corner is the row just below its button or item (as a
// desktop opens it on a click); the desktop shows it (where it can) and the
// choice comes back as the item's command.
bool open_menu_from_key(HWND frame, USHORT flags, USHORT character, USHORT virtual_key) {
  if ((flags & KC_KEYUP) != 0) return false;
  const bool alt = (flags & KC_ALT) != 0 && (flags & (KC_CTRL | KC_SHIFT)) == 0;
  // Alt+Shift+F is Alt+F typed with the capital letter (as accelerators take it).
  const bool alt_letter_case = (flags & KC_ALT) != 0 && (flags & KC_CTRL) == 0;
  const bool plain = (flags & (KC_ALT | KC_CTRL | KC_SHIFT)) == 0;
  const bool space = ((flags & KC_VIRTUALKEY) != 0 && virtual_key == VK_SPACE) ||
                     ((flags & KC_CHAR) != 0 && character == ' ');
  const bool f10 = (flags & KC_VIRTUALKEY) != 0 && virtual_key == VK_F10;
  const bool letter = (flags & KC_CHAR) != 0 && character < 0x80 && std::isalnum(character) != 0;
  if (!(alt && space) && !(alt_letter_case && letter && !space) && !(plain && f10)) return false;
  WindowSystem& system = WindowSystem::instance();
  HWND menu = NULLHANDLE;
  POINTL position{};
  {
    std::lock_guard lock(system.mutex);
    Window* window = system.window(frame);
    if (window == nullptr) return false;
    for (HWND child : window->children) {
      Window* control = system.window(child);
      if (control == nullptr || !control->menu || control->menu->items.empty()) continue;
      if (alt && space && control->id == FID_SYSMENU) {
        menu = control->menu->items.front().submenu;
        position = POINTL{window->x + control->x, window->y + control->y - 1};
      } else if (!space && control->id == FID_MENU) {
        // Items are laid out left to right by their text, as the desktop
        // draws them; the pull-down opens at its item's left edge.
        LONG left = control->x;
        for (const MenuItem& item : control->menu->items) {
          const size_t tilde = item.text.find('~');
          const bool matches =
              f10 || (tilde != std::string::npos && tilde + 1 < item.text.size() &&
                      std::tolower(static_cast<unsigned char>(item.text[tilde + 1])) == std::tolower(character));
          if (matches && item.submenu != NULLHANDLE && (item.attribute & MIA_DISABLED) == 0) {
            menu = item.submenu;
            position = POINTL{window->x + left, window->y + control->y - 1};
            break;
          }
          left += item.width;
        }
      }
      if (menu != NULLHANDLE) break;
    }
    if (menu == NULLHANDLE) return false;
    system.records.add_popup({menu, frame, frame, position.x, position.y, 0, PU_KEYBOARD});
  }
  os2::desktop::backend().show_menu(menu, position, 0);
  return true;
}

HWND client_of(HWND frame) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  Window* window = system.window(frame);
  if (window == nullptr) return NULLHANDLE;
  for (HWND child : window->children) {
    Window* found = system.window(child);
    if (found != nullptr && found->id == FID_CLIENT) return child;
  }
  return NULLHANDLE;
}

}  // namespace

namespace os2::pm {

MRESULT frame_window_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: {
      const auto* data = static_cast<const FRAMECDATA*>(PVOIDFROMMP(mp1));
      const auto* create = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
      if (data == nullptr) return nullptr;
      return build_frame(hwnd, *data, create != nullptr ? create->pszText : nullptr) ? nullptr : MRFROMLONG(TRUE);
    }
    case WM_COMMAND:
    case WM_HELP:
    case WM_CONTROL:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_CLOSE:
      if (HWND client = client_of(hwnd)) return WinSendMsg(client, msg, mp1, mp2);
      return msg == WM_CLOSE ? WinDefWindowProc(hwnd, msg, mp1, mp2) : nullptr;
    case WM_SYSCOMMAND:
      return system_command(hwnd, SHORT1FROMMP(mp1));
    case WM_CHAR:
      return MRFROMLONG(open_menu_from_key(hwnd, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)) ? TRUE
                                                                                                       : FALSE);
    case WM_TRACKFRAME: {
      // The desktop lets the user move or size the frame where it can; the
      // memory desktop has no pointer to follow, and the frame stays put.
      {
        WindowSystem& system = WindowSystem::instance();
        std::lock_guard lock(system.mutex);
        system.records.add_track({hwnd, SHORT1FROMMP(mp1)});
      }
      os2::desktop::backend().track_frame(hwnd, SHORT1FROMMP(mp1));
      return MRFROMLONG(TRUE);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace os2::pm

HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass, PCSZ pszTitle,
                        ULONG styleClient, HMODULE hmod, ULONG idResources, PHWND phwndClient) {
  if (phwndClient != nullptr) *phwndClient = NULLHANDLE;
  FRAMECDATA data{sizeof(FRAMECDATA), pflCreateFlags != nullptr ? *pflCreateFlags : 0, hmod, idResources};
  HWND frame = WinCreateWindow(hwndParent, WC_FRAME, pszTitle, flStyle & ~WS_VISIBLE, 0, 0, 0, 0, NULLHANDLE,
                               HWND_TOP, idResources, &data, nullptr);
  if (frame == NULLHANDLE) return NULLHANDLE;
  HWND client = NULLHANDLE;
  if (pszClientClass != nullptr && *pszClientClass != '\0') {
    client = WinCreateWindow(frame, pszClientClass, nullptr, styleClient | WS_VISIBLE, 0, 0, 0, 0, frame,
                             HWND_BOTTOM, FID_CLIENT, nullptr, nullptr);
    if (client == NULLHANDLE) {
      ERRORID error = os2::take_last_error();
      WinDestroyWindow(frame);
      if (error != 0) set_last_error(error);
      return NULLHANDLE;
    }
  }
  {
    // The frame is complete: a desktop that shows frames may look at it.
    WindowSystem& system = WindowSystem::instance();
    std::lock_guard lock(system.mutex);
    if (Window* window = system.window(frame)) system.frame_changed(*window);
  }
  if ((flStyle & WS_VISIBLE) != 0) set_window_pos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
  if (phwndClient != nullptr) *phwndClient = client;
  return frame;
}
