// The other programs' part of the x11 switch list: the window manager's client
// list (_NET_CLIENT_LIST) in its order, with what was read of each window.
// Pure bookkeeping, no X calls; not locked: the owner guards it.
#pragma once

#include <os2/pm.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/x11/others/foreign_handles.h"

namespace os2::desktop::x11 {

// What the switch list shows of a window.
struct ClientInfo {
  std::string title;  // UTF-8, whole (as far as read)
  PID pid = 0;        // _NET_WM_PID, 0 when absent
  bool skip_taskbar = false;
};

class ClientList {
 public:
  struct Change {
    std::vector<uint32_t> added;    // new in the list: to watch and read
    std::vector<uint32_t> removed;  // left the list (they may still live)
  };

  // Takes a new client list; 0 and repeated windows are dropped.
  Change set_order(std::span<const uint32_t> windows);
  const std::vector<uint32_t>& order() const { return m_order; }
  bool contains(uint32_t window) const { return m_info.contains(window); }

  // The info of a window in the list, else null.
  ClientInfo* info(uint32_t window);
  // The window's switch handle, made at first use and kept while it lives
  // (also while it is out of the list for a time).
  HSWITCH switch_handle(uint32_t window);
  std::optional<uint32_t> window_of_switch(HSWITCH handle) const;
  // The window is destroyed: out of the list, its switch handle retired.
  void forget(uint32_t window);

  // The entries in list order; hwnd from the handle table.
  std::vector<SWENTRY> entries(ForeignHandles& handles);

 private:
  std::vector<uint32_t> m_order;
  std::unordered_map<uint32_t, ClientInfo> m_info;
  std::unordered_map<uint32_t, HSWITCH> m_switch_by_window;
  std::unordered_map<HSWITCH, uint32_t> m_window_by_switch;
  ULONG m_last_serial = 0;
};

// Switch handles of other programs' windows lie above this; the layer's own
// entries are numbered from 1.
inline constexpr HSWITCH kForeignSwitchBase = 0x40000000;

// The switch-list control of a window: title cut to MAXNAMEL bytes on a
// character boundary, SWL_INVISIBLE for windows that skip the taskbar.
SWCNTRL client_switch_control(HWND hwnd, const ClientInfo& info);

}  // namespace os2::desktop::x11
