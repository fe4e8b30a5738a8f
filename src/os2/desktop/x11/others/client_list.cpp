#include "desktop/x11/others/client_list.h"

#include <cstring>
#include <unordered_set>

#include "desktop/x11/others/window_title.h"

namespace os2::desktop::x11 {

ClientList::Change ClientList::set_order(std::span<const uint32_t> windows) {
  Change change;
  std::vector<uint32_t> order;
  order.reserve(windows.size());
  std::unordered_set<uint32_t> seen;
  seen.reserve(windows.size());
  for (const uint32_t window : windows) {
    if (window == 0 || !seen.insert(window).second) continue;
    order.push_back(window);
    if (!m_info.contains(window)) change.added.push_back(window);
  }
  for (const uint32_t window : m_order) {
    if (!seen.contains(window)) change.removed.push_back(window);
  }
  for (const uint32_t window : change.removed) m_info.erase(window);
  for (const uint32_t window : change.added) m_info.emplace(window, ClientInfo{});
  m_order = std::move(order);
  return change;
}

ClientInfo* ClientList::info(uint32_t window) {
  const auto found = m_info.find(window);
  return found != m_info.end() ? &found->second : nullptr;
}

HSWITCH ClientList::switch_handle(uint32_t window) {
  const auto found = m_switch_by_window.find(window);
  if (found != m_switch_by_window.end()) return found->second;
  const HSWITCH handle = kForeignSwitchBase + ++m_last_serial;
  m_switch_by_window.emplace(window, handle);
  m_window_by_switch.emplace(handle, window);
  return handle;
}

std::optional<uint32_t> ClientList::window_of_switch(HSWITCH handle) const {
  const auto found = m_window_by_switch.find(handle);
  if (found == m_window_by_switch.end()) return std::nullopt;
  return found->second;
}

void ClientList::forget(uint32_t window) {
  std::erase(m_order, window);
  m_info.erase(window);
  const auto found = m_switch_by_window.find(window);
  if (found == m_switch_by_window.end()) return;
  m_window_by_switch.erase(found->second);
  m_switch_by_window.erase(found);
}

std::vector<SWENTRY> ClientList::entries(ForeignHandles& handles) {
  std::vector<SWENTRY> out;
  out.reserve(m_order.size());
  for (const uint32_t window : m_order) {
    const HWND hwnd = handles.handle_for(window);
    if (hwnd == NULLHANDLE) continue;
    out.push_back(SWENTRY{switch_handle(window), client_switch_control(hwnd, m_info.at(window))});
  }
  return out;
}

SWCNTRL client_switch_control(HWND hwnd, const ClientInfo& info) {
  SWCNTRL control{};
  control.hwnd = hwnd;
  control.idProcess = info.pid;
  control.uchVisibility = info.skip_taskbar ? SWL_INVISIBLE : SWL_VISIBLE;
  control.fbJump = SWL_JUMPABLE;
  control.bProgType = PROG_DEFAULT;
  const std::string_view title = cut_utf8(info.title, MAXNAMEL);
  std::memcpy(control.szSwtitle, title.data(), title.size());
  return control;
}

}  // namespace os2::desktop::x11
