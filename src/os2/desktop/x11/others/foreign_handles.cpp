#include "desktop/x11/others/foreign_handles.h"

#include "desktop/backend.h"

namespace os2::desktop::x11 {
namespace {

// Bits 0..27 number the handles; bits 28..31 carry the foreign-window kind.
constexpr ULONG kSerialMask = 0x0FFFFFFF;

}  // namespace

HWND ForeignHandles::handle_for(uint32_t window) {
  if (const HWND existing = existing_handle(window); existing != NULLHANDLE) return existing;
  if (m_last_serial == kSerialMask) return NULLHANDLE;  // never wrap into handles callers may hold
  ++m_last_serial;
  const HWND hwnd = (kForeignWindowKind << 28) | m_last_serial;
  m_by_window.emplace(window, hwnd);
  m_by_handle.emplace(hwnd, window);
  return hwnd;
}

HWND ForeignHandles::existing_handle(uint32_t window) const {
  const auto found = m_by_window.find(window);
  return found != m_by_window.end() ? found->second : NULLHANDLE;
}

std::optional<uint32_t> ForeignHandles::window_of(HWND hwnd) const {
  const auto found = m_by_handle.find(hwnd);
  if (found == m_by_handle.end()) return std::nullopt;
  return found->second;
}

void ForeignHandles::forget(uint32_t window) {
  const auto found = m_by_window.find(window);
  if (found == m_by_window.end()) return;
  m_by_handle.erase(found->second);
  m_by_window.erase(found);
}

}  // namespace os2::desktop::x11
