// The one kind of message box the actions of chdl_std show.
#pragma once

#include <os2/pm.h>

// MB_OK | MB_INFORMATION | MB_MOVEABLE (0x4030), owned by the desktop; waits
// until the user closes it.
inline void showActionBox(PCSZ text, PCSZ caption, ULONG id) {
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, caption, id, MB_OK | MB_INFORMATION | MB_MOVEABLE);
}
static_assert((MB_OK | MB_INFORMATION | MB_MOVEABLE) == 0x4030);
