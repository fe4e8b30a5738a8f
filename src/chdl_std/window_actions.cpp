// SwitchTo, WindowList and MinimizeAll: actions on the switch list.
#include <cstring>
#include <string_view>

#include "action_queue.h"
#include "actions.h"
#include "findprogram.h"
#include "keyword.h"
#include "switchlist_snapshot.h"

CHDL_ENTRY(SwitchTo) {
  if (argc < 1) return 0;
  ActionQueue queue;
  HSWITCH hswitch = NULLHANDLE;
  HWND hwnd = NULLHANDLE;
  if (findProgram(argv[0], &hswitch, &hwnd, queue.hab()) == 0) WinSwitchToProgram(hswitch);
  return 0;
}

// The first entry of the switch list is the window list's own; switching to
// it shows the window list.
CHDL_ENTRY(WindowList) {
  (void)argc;
  (void)argv;
  ActionQueue queue;
  const SwitchListSnapshot snapshot(queue.hab());
  if (!snapshot.empty()) WinSwitchToProgram(snapshot.entries()[0].hswitch);
  return 0;
}

namespace {

// Only a complete title, letters A to Z without case, names a window to spare.
bool isSpared(const SWCNTRL& control, LONG argc, char** argv) {
  const std::string_view title(control.szSwtitle, strnlen(control.szSwtitle, sizeof control.szSwtitle));
  for (LONG i = 0; i < argc; ++i) {
    if (equalsIgnoringCase(title, argv[i])) return true;
  }
  return false;
}

}  // namespace

CHDL_ENTRY(MinimizeAll) {
  ActionQueue queue;
  const SwitchListSnapshot snapshot(queue.hab());
  for (const SWENTRY& entry : snapshot.entries()) {
    if (isSpared(entry.swctl, argc, argv)) continue;
    SWP swp{};
    if (!WinQueryWindowPos(entry.swctl.hwnd, &swp)) continue;
    if (swp.fl & (SWP_MINIMIZE | SWP_HIDE)) continue;
    // Sent, so each window has minimised before the next one is asked.
    WinSendMsg(entry.swctl.hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
  }
  return 0;
}
