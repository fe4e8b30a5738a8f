// Window classes, creating and destroying windows, the window tree, texts and
// presentation parameters.
#include <os2/pm.h>

#include <algorithm>
#include <cstring>

#include "common/last_error.h"
#include "pm/foreign_windows.h"
#include "pm/window_system.h"

using namespace os2::pm;
using os2::set_last_error;

namespace {

LONG copy_text(const std::string& text, LONG cch_max, PCHAR buffer) {
  if (buffer == nullptr || cch_max <= 0) return 0;
  size_t length = std::min(text.size(), static_cast<size_t>(cch_max - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<LONG>(length);
}

bool is_frame_control(ULONG id) {
  return id == FID_SYSMENU || id == FID_TITLEBAR || id == FID_MINMAX || id == FID_MENU || id == FID_CLIENT;
}

}  // namespace

namespace os2::pm {

bool destroy_window(HWND hwnd) {
  WindowSystem& system = WindowSystem::instance();
  std::vector<HWND> dependants;
  PFNWP proc = nullptr;
  {
    std::unique_lock lock(system.mutex);
    Window* window = system.checked_window(hwnd);
    if (window == nullptr) return false;
    if (!window->queue) {  // the desktop and the object window stay
      set_last_error(PMERR_INVALID_HWND);
      return false;
    }
    if (!is_current(*window->queue)) {
      lock.unlock();
      bool failed = false;
      MRESULT result = run_on_window_thread(hwnd, [hwnd] { return MRFROMLONG(destroy_window(hwnd)); }, &failed);
      if (failed) set_last_error(PMERR_INVALID_HWND);
      return !failed && LONGFROMMR(result) != 0;
    }
    if (window->destroying) return true;
    window->destroying = true;
    dependants = window->children;
    if (window->menu) {
      for (const MenuItem& item : window->menu->items) {
        if (item.submenu != NULLHANDLE) dependants.push_back(item.submenu);
      }
    }
  }
  for (HWND dependant : dependants) {
    if (WinIsWindow(NULLHANDLE, dependant)) destroy_window(dependant);
  }
  Notifications out;
  {
    std::lock_guard lock(system.mutex);
    Window* window = system.window(hwnd);
    if (window == nullptr) return true;
    proc = window->proc;
    if (system.active == hwnd) system.deactivate(hwnd, out);
    if (system.focus == hwnd || system.is_descendant(system.focus, hwnd)) system.focus = NULLHANDLE;
  }
  send_all(out);
  call_window_proc(proc, hwnd, WM_DESTROY, nullptr, nullptr, false);
  std::vector<HSWITCH> switch_entries;
  {
    std::lock_guard lock(system.mutex);
    if (Window* window = system.window(hwnd)) system.unlink(*window, switch_entries);
  }
  remove_switch_entries(switch_entries);
  return true;
}

MRESULT control_window_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace os2::pm

BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  if (!system.valid_anchor(hab)) {
    set_last_error(PMERR_INVALID_HAB);
    return FALSE;
  }
  // Names beginning with '#' belong to the built-in classes.
  if (pszClassName == nullptr || *pszClassName == '\0' || *pszClassName == '#' || pfnWndProc == nullptr) {
    set_last_error(PMERR_PARAMETER_OUT_OF_RANGE);
    return FALSE;
  }
  system.classes[pszClassName] = WindowClass{pszClassName, pfnWndProc, flStyle, cbWindowData};
  return TRUE;
}

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy,
                     HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData, PVOID pPresParams) {
  WindowSystem& system = WindowSystem::instance();
  std::shared_ptr<ThreadState> me = current_thread_shared();
  HWND hwnd = NULLHANDLE;
  PFNWP proc = nullptr;
  Notifications out;
  {
    std::lock_guard lock(system.mutex);
    if (!me->queue) {
      set_last_error(PMERR_NO_MSG_QUEUE);
      return NULLHANDLE;
    }
    Window* parent = system.checked_window(hwndParent);
    if (parent == nullptr) return NULLHANDLE;
    if (hwndOwner != NULLHANDLE && system.checked_window(hwndOwner) == nullptr) return NULLHANDLE;
    auto found_class = pszClass != nullptr ? system.classes.find(pszClass) : system.classes.end();
    if (found_class == system.classes.end()) {
      set_last_error(PMERR_PARAMETER_OUT_OF_RANGE);
      return NULLHANDLE;
    }
    auto window = std::make_unique<Window>();
    window->class_name = found_class->second.name;
    window->proc = found_class->second.proc;
    window->class_style = found_class->second.style;
    window->queue = me->queue;
    window->parent = hwndParent;
    window->owner = hwndOwner;
    window->id = id;
    window->style = flStyle;
    window->text = pszName != nullptr ? pszName : "";
    window->x = x;
    window->y = y;
    window->cx = std::max<LONG>(cx, 0);
    window->cy = std::max<LONG>(cy, 0);
    if (window->class_name == WC_MENU) window->menu = std::make_unique<MenuData>();
    if (window->class_name == WC_FRAME) window->frame = std::make_unique<FrameData>();
    proc = window->proc;
    hwnd = system.windows.add(std::move(window));
    if (hwnd == NULLHANDLE) {
      set_last_error(PMERR_HEAP_OUT_OF_MEMORY);
      return NULLHANDLE;
    }
    system.windows.find(hwnd)->handle = hwnd;
    std::vector<HWND>& siblings = parent->children;
    if (hwndInsertBehind == HWND_BOTTOM) {
      siblings.push_back(hwnd);
    } else {
      auto behind = std::find(siblings.begin(), siblings.end(), hwndInsertBehind);
      siblings.insert(behind == siblings.end() ? siblings.begin() : behind + 1, hwnd);
    }
  }
  CREATESTRUCT create{pPresParams, pCtlData, id, hwndInsertBehind, hwndOwner, cy, cx, y, x, flStyle, pszName,
                      pszClass, hwndParent};
  MRESULT refused = call_window_proc(proc, hwnd, WM_CREATE, MPFROMP(pCtlData), MPFROMP(&create), false);
  if (refused != nullptr) {
    destroy_window(hwnd);
    return NULLHANDLE;
  }
  {
    std::lock_guard lock(system.mutex);
    Window* window = system.window(hwnd);
    if (window == nullptr) return NULLHANDLE;  // destroyed while being created
    if ((window->style & WS_VISIBLE) != 0) system.invalidate(*window, nullptr, true);
    Window* parent = system.window(hwndParent);
    if (parent != nullptr && parent->frame && is_frame_control(id)) layout_frame(system, *parent, out);
  }
  send_all(out);
  return hwnd;
}

BOOL WinDestroyWindow(HWND hwnd) { return destroy_window(hwnd) ? TRUE : FALSE; }

BOOL WinIsWindow(HAB /*hab*/, HWND hwnd) {
  if (foreign::is_foreign(hwnd)) return foreign::is_window(hwnd);
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  return system.window(hwnd) != nullptr ? TRUE : FALSE;
}

HWND WinWindowFromID(HWND hwndParent, ULONG id) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  Window* parent = system.checked_window(hwndParent);
  if (parent == nullptr) return NULLHANDLE;
  for (HWND child : parent->children) {
    Window* window = system.window(child);
    if (window != nullptr && window->id == id) return child;
  }
  return NULLHANDLE;
}

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  Window* window = system.checked_window(hwnd);
  if (window == nullptr) return NULLHANDLE;
  auto sibling = [&](int step) -> HWND {
    Window* parent = system.window(window->parent);
    if (parent == nullptr) return NULLHANDLE;
    auto it = std::find(parent->children.begin(), parent->children.end(), hwnd);
    if (it == parent->children.end()) return NULLHANDLE;
    if (step < 0) return it == parent->children.begin() ? NULLHANDLE : *(it - 1);
    return it + 1 == parent->children.end() ? NULLHANDLE : *(it + 1);
  };
  switch (cmd) {
    case QW_NEXT:
      return sibling(1);
    case QW_PREV:
      return sibling(-1);
    case QW_TOP:
      return window->children.empty() ? NULLHANDLE : window->children.front();
    case QW_BOTTOM:
      return window->children.empty() ? NULLHANDLE : window->children.back();
    case QW_OWNER:
    case QW_FRAMEOWNER:
      return window->owner;
    case QW_PARENT:
      return window->parent;
    default:
      set_last_error(PMERR_PARAMETER_OUT_OF_RANGE);
      return NULLHANDLE;
  }
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  Window* window = system.checked_window(hwnd);
  if (window == nullptr) return 0;
  if (index != QWS_ID) {
    set_last_error(PMERR_PARAMETER_OUT_OF_RANGE);
    return 0;
  }
  return static_cast<USHORT>(window->id);
}

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
  WindowSystem& system = WindowSystem::instance();
  std::string text = pszText != nullptr ? pszText : "";
  HSWITCH switch_entry = NULLHANDLE;
  {
    std::lock_guard lock(system.mutex);
    Window* window = system.checked_window(hwnd);
    if (window == nullptr) return FALSE;
    window->text = text;
    if (window->frame) {
      // The title shows in the title bar and in the switch list.
      for (HWND child : window->children) {
        Window* control = system.window(child);
        if (control != nullptr && control->id == FID_TITLEBAR) control->text = text;
      }
      switch_entry = window->frame->switch_entry;
      system.frame_changed(*window);
    }
  }
  if (switch_entry != NULLHANDLE) {
    SWCNTRL control{};
    if (WinQuerySwitchEntry(switch_entry, &control) == 0) {
      std::memset(control.szSwtitle, 0, sizeof control.szSwtitle);
      std::memcpy(control.szSwtitle, text.data(), std::min(text.size(), sizeof control.szSwtitle - 1));
      WinChangeSwitchEntry(switch_entry, &control);
    }
  }
  return TRUE;
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer) {
  if (foreign::is_foreign(hwnd)) return foreign::query_window_text(hwnd, cchBufferMax, pchBuffer);
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  Window* window = system.checked_window(hwnd);
  if (window == nullptr) {
    copy_text("", cchBufferMax, pchBuffer);
    return 0;
  }
  return copy_text(window->text, cchBufferMax, pchBuffer);
}

LONG WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR pch) {
  if (foreign::is_foreign(hwnd)) return foreign::query_class_name(hwnd, cchMax, pch);
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  Window* window = system.checked_window(hwnd);
  if (window == nullptr) {
    copy_text("", cchMax, pch);
    return 0;
  }
  return copy_text(window->class_name, cchMax, pch);
}

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  Window* window = system.checked_window(hwnd);
  if (window == nullptr) return FALSE;
  if (pbParam == nullptr && cbParam != 0) {
    set_last_error(PMERR_PARAMETER_OUT_OF_RANGE);
    return FALSE;
  }
  const BYTE* bytes = static_cast<const BYTE*>(pbParam);
  window->pres_params[id] = std::vector<BYTE>(bytes, bytes + cbParam);
  return TRUE;
}

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf, ULONG /*fs*/) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  Window* window = system.checked_window(hwnd);
  if (window == nullptr) return 0;
  for (ULONG id : {id1, id2}) {
    if (id == 0) continue;
    auto found = window->pres_params.find(id);
    if (found == window->pres_params.end()) continue;
    if (pulId != nullptr) *pulId = id;
    ULONG size = std::min(cbBuf, static_cast<ULONG>(found->second.size()));
    if (pbBuf != nullptr && size > 0) std::memcpy(pbBuf, found->second.data(), size);
    return pbBuf != nullptr ? size : 0;
  }
  return 0;
}
