// WinDefWindowProc: what a window does with a message its procedure leaves.
#include <os2/pm.h>

#include "common/last_error.h"
#include "pm/window_system.h"

using namespace os2::pm;

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& system = WindowSystem::instance();
  HWND parent_frame = NULLHANDLE;
  {
    std::lock_guard lock(system.mutex);
    Window* window = system.checked_window(hwnd);
    if (window == nullptr) return nullptr;
    Window* parent = system.window(window->parent);
    if (parent != nullptr && parent->frame) parent_frame = parent->handle;
  }
  switch (msg) {
    case WM_CLOSE:
      WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
      return nullptr;
    case WM_PAINT:
      WinEndPaint(WinBeginPaint(hwnd, NULLHANDLE, nullptr));
      return nullptr;
    case WM_SYSCOMMAND:
    case WM_CHAR:
      // A frame's client hands system commands and the keys it leaves to its
      // frame (which opens its menus from the keyboard).
      if (parent_frame != NULLHANDLE) return WinSendMsg(parent_frame, msg, mp1, mp2);
      return nullptr;
    default:
      return nullptr;
  }
}
