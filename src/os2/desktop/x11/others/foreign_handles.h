// HWNDs for other programs' X windows. A window keeps its handle while it
// lives; a handle is never given to another window, also not to a later
// window that the server gives the same X id. Not locked: the owner guards it.
#pragma once

#include <os2/types.h>

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace os2::desktop::x11 {

class ForeignHandles {
 public:
  // The window's handle, made at first use; NULLHANDLE once all are spent.
  HWND handle_for(uint32_t window);
  // The handle of a window that has one, else NULLHANDLE.
  HWND existing_handle(uint32_t window) const;
  // The window of a live handle.
  std::optional<uint32_t> window_of(HWND hwnd) const;
  // The window is gone: its handle fails from now on.
  void forget(uint32_t window);
  size_t size() const { return m_by_window.size(); }

 private:
  std::unordered_map<uint32_t, HWND> m_by_window;
  std::unordered_map<HWND, uint32_t> m_by_handle;
  ULONG m_last_serial = 0;
};

}  // namespace os2::desktop::x11
