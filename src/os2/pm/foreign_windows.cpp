#include "pm/foreign_windows.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/last_error.h"
#include "desktop/backend.h"
#include "pm/handle_table.h"

namespace os2::pm::foreign {
namespace {

static_assert(static_cast<ULONG>(HandleKind::foreign_window) == os2::desktop::kForeignWindowKind);

os2::desktop::Backend& desktop() { return os2::desktop::backend(); }

bool succeeded(ULONG error) {
  if (error == 0) return true;
  os2::set_last_error(error);
  return false;
}

LONG copy_text(const std::string& text, LONG cch_max, PCHAR buffer) {
  if (buffer == nullptr || cch_max <= 0) return 0;
  const size_t length = std::min(text.size(), static_cast<size_t>(cch_max - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<LONG>(length);
}

}  // namespace

bool is_foreign(HWND hwnd) { return os2::desktop::is_foreign_window_handle(hwnd); }

BOOL is_window(HWND hwnd) { return desktop().foreign_window_exists(hwnd) ? TRUE : FALSE; }

BOOL query_window_pos(HWND hwnd, PSWP pswp) {
  SWP swp{};
  if (!succeeded(desktop().query_foreign_window_pos(hwnd, swp))) return FALSE;
  if (pswp == nullptr) return FALSE;
  *pswp = swp;
  return TRUE;
}

LONG query_class_name(HWND hwnd, LONG cch_max, PCHAR buffer) {
  std::string name;
  if (!succeeded(desktop().query_foreign_class_name(hwnd, name))) name.clear();
  return copy_text(name, cch_max, buffer);
}

LONG query_window_text(HWND hwnd, LONG cch_max, PCHAR buffer) {
  std::string text;
  if (!succeeded(desktop().query_foreign_window_text(hwnd, text))) text.clear();
  return copy_text(text, cch_max, buffer);
}

BOOL set_window_pos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  const SWP swp{fl, cy, cx, y, x, behind, hwnd, 0, 0};
  return succeeded(desktop().set_foreign_window_pos(swp)) ? TRUE : FALSE;
}

BOOL post(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return succeeded(desktop().foreign_message(hwnd, msg, mp1, mp2, false)) ? TRUE : FALSE;
}

MRESULT send(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // What a person does answers nothing; success shows in WinGetLastError.
  succeeded(desktop().foreign_message(hwnd, msg, mp1, mp2, true));
  return nullptr;
}

BOOL set_focus(HWND hwnd) { return succeeded(desktop().activate_foreign_window(hwnd)) ? TRUE : FALSE; }

bool children(HWND parent, std::vector<HWND>& out) { return succeeded(desktop().foreign_children(parent, out)); }

HWND active_window() { return desktop().foreign_active_window(); }

}  // namespace os2::pm::foreign
