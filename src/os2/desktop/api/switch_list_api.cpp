// The switch list. Entries are kept in the order they were added. Calls that
// return a ULONG give 0 on success and otherwise the PM error number, which
// WinGetLastError also reports.
#include <os2/pm.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "common/last_error.h"
#include "desktop/backend.h"
#include "desktop/shared/switch_control.h"

namespace {

constexpr ULONG kSucceeded = 0;
constexpr size_t kCountSize = offsetof(SWBLOCK, aswentry);

ULONG fail(ULONG error) {
  os2::set_last_error(error);
  return error;
}

}  // namespace

// A null buffer or a length of 0 returns the number of entries. Otherwise the
// block receives as many whole entries as fit after its count, cswentry says
// how many, and that number is returned.
ULONG WinQuerySwitchList(HAB /*hab*/, PSWBLOCK pswblk, ULONG usDataLength) {
  const std::vector<SWENTRY> entries = os2::desktop::backend().switch_entries();
  if (pswblk == nullptr || usDataLength == 0) return static_cast<ULONG>(entries.size());
  if (usDataLength < kCountSize) {
    os2::set_last_error(PMERR_BUFFER_TOO_SMALL);
    return 0;
  }
  const size_t room = (usDataLength - kCountSize) / sizeof(SWENTRY);
  const ULONG stored = static_cast<ULONG>(std::min(room, entries.size()));
  auto* bytes = reinterpret_cast<unsigned char*>(pswblk);
  std::memcpy(bytes, &stored, sizeof stored);
  if (stored != 0) std::memcpy(bytes + kCountSize, entries.data(), stored * sizeof(SWENTRY));
  return stored;
}

// hwnd 0 finds the first entry of the process pid (0: this process); with a
// window, the entry of that window, of any process when pid is 0.
HSWITCH WinQuerySwitchHandle(HWND hwnd, PID pid) {
  const PID process = (hwnd == NULLHANDLE && pid == 0) ? static_cast<PID>(::getpid()) : pid;
  for (const SWENTRY& entry : os2::desktop::backend().switch_entries()) {
    const bool window_matches = hwnd == NULLHANDLE || entry.swctl.hwnd == hwnd;
    const bool process_matches = process == 0 || entry.swctl.idProcess == process;
    if (window_matches && process_matches) return entry.hswitch;
  }
  return NULLHANDLE;
}

ULONG WinQuerySwitchEntry(HSWITCH hswitch, PSWCNTRL pswctl) {
  if (pswctl == nullptr) return fail(PMERR_INVALID_PARAMETERS);
  SWCNTRL control{};
  if (!os2::desktop::backend().query_switch_entry(hswitch, control)) return fail(PMERR_INVALID_SWITCH_HANDLE);
  *pswctl = control;
  return kSucceeded;
}

ULONG WinChangeSwitchEntry(HSWITCH hswitch, PSWCNTRL pswctl) {
  if (pswctl == nullptr) return fail(PMERR_INVALID_PARAMETERS);
  if (!os2::desktop::backend().change_switch_entry(hswitch, os2::desktop::stored_switch_control(*pswctl))) {
    return fail(PMERR_INVALID_SWITCH_HANDLE);
  }
  return kSucceeded;
}

ULONG WinSwitchToProgram(HSWITCH hswitch) {
  if (!os2::desktop::backend().switch_to(hswitch)) return fail(PMERR_INVALID_SWITCH_HANDLE);
  return kSucceeded;
}

HSWITCH WinAddSwitchEntry(PSWCNTRL pswctl) {
  if (pswctl == nullptr) {
    os2::set_last_error(PMERR_INVALID_PARAMETERS);
    return NULLHANDLE;
  }
  return os2::desktop::backend().add_switch_entry(os2::desktop::stored_switch_control(*pswctl));
}

ULONG WinRemoveSwitchEntry(HSWITCH hswitch) {
  if (!os2::desktop::backend().remove_switch_entry(hswitch)) return fail(PMERR_INVALID_SWITCH_HANDLE);
  return kSucceeded;
}
