// What the window system does for the desktop backend and with the
// switch list.
#include <os2/pm.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "desktop/backend.h"
#include "pm/window_system.h"

namespace os2::pm {

void remove_switch_entries(const std::vector<HSWITCH>& switch_entries) {
  for (HSWITCH entry : switch_entries) WinRemoveSwitchEntry(entry);
}

void post_close_to_main_frames() {
  HAB hab = WinQueryAnchorBlock(HWND_DESKTOP);
  ULONG count = WinQuerySwitchList(hab, nullptr, 0);
  if (count == 0) return;
  std::vector<BYTE> buffer(sizeof(ULONG) + count * sizeof(SWENTRY));
  ULONG stored = WinQuerySwitchList(hab, reinterpret_cast<PSWBLOCK>(buffer.data()), static_cast<ULONG>(buffer.size()));
  ULONG in_block = 0;
  std::memcpy(&in_block, buffer.data(), sizeof in_block);
  stored = std::min({stored, count, in_block});
  PID me = static_cast<PID>(getpid());
  for (ULONG i = 0; i < stored; ++i) {
    SWENTRY entry;
    std::memcpy(&entry, buffer.data() + offsetof(SWBLOCK, aswentry) + i * sizeof(SWENTRY), sizeof entry);
    if (entry.swctl.idProcess == me && WinIsWindow(hab, entry.swctl.hwnd)) {
      WinPostMsg(entry.swctl.hwnd, WM_CLOSE, nullptr, nullptr);
    }
  }
}

}  // namespace os2::pm
