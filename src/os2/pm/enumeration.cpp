// Window enumeration: a snapshot of a window's immediate children in z-order,
// topmost first, taken when the enumeration begins. The desktop's children
// are this process's top-level windows, then other programs' (topmost first).
#include <os2/pm.h>

#include "common/last_error.h"
#include "pm/foreign_windows.h"
#include "pm/window_system.h"

using namespace os2::pm;
using os2::set_last_error;

HENUM WinBeginEnumWindows(HWND hwnd) {
  std::vector<HWND> others;
  if ((hwnd == HWND_DESKTOP || foreign::is_foreign(hwnd)) && !foreign::children(hwnd, others)) return NULLHANDLE;
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  std::vector<HWND> windows;
  if (!foreign::is_foreign(hwnd)) {
    Window* window = system.checked_window(hwnd);
    if (window == nullptr) return NULLHANDLE;
    windows = window->children;
  }
  windows.insert(windows.end(), others.begin(), others.end());
  HENUM henum = system.enumerations.add(std::make_unique<Enumeration>(Enumeration{std::move(windows), 0}));
  if (henum == NULLHANDLE) set_last_error(PMERR_HEAP_OUT_OF_MEMORY);
  return henum;
}

// After the last window comes NULLHANDLE once, then the snapshot starts over.
HWND WinGetNextWindow(HENUM henum) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  Enumeration* enumeration = system.enumerations.find(henum);
  if (enumeration == nullptr) {
    set_last_error(PMERR_INVALID_HENUM);
    return NULLHANDLE;
  }
  if (enumeration->next < enumeration->windows.size()) return enumeration->windows[enumeration->next++];
  enumeration->next = 0;
  return NULLHANDLE;
}

BOOL WinEndEnumWindows(HENUM henum) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  if (!system.enumerations.remove(henum)) {
    set_last_error(PMERR_INVALID_HENUM);
    return FALSE;
  }
  return TRUE;
}
