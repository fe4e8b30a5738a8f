// SwitchToVirtualDesktop: drives the virtual desktops of Object Desktop's
// Control Center by posting an accelerator command to a folder window.
#include <chdl/chdl.h>

#include <array>

#include "findwindowbyclass.h"

CHDL_ENTRY(SwitchToVirtualDesktop);

namespace {

constexpr PCSZ boxCaption = "chdl Object Desktop";
constexpr PCSZ notEnoughArgsText = "Not enough args";
constexpr PCSZ invalidArgumentText = "Invalid argument";
constexpr ULONG boxId = 40;
constexpr ULONG boxStyle = MB_OK | MB_ERROR | MB_MOVEABLE;
static_assert(boxStyle == 0x4040);

constexpr PCSZ controlCenterClass = "OBJDControlCenterVDesk";
// No window has this class, so a search for it walks the whole tree.
constexpr PCSZ noSuchClass = "\x01\x02\x03";

struct Command {
  char key;
  USHORT id;
};
// "1" to "9" are consecutive and "0" follows "9"; 32709 has no key.
constexpr std::array<Command, 12> commands = {{
    {'+', 32707},
    {'-', 32708},
    {'1', 32710},
    {'2', 32711},
    {'3', 32712},
    {'4', 32713},
    {'5', 32714},
    {'6', 32715},
    {'7', 32716},
    {'8', 32717},
    {'9', 32718},
    {'0', 32719},
}};

USHORT commandFor(char key) {
  for (const Command& command : commands) {
    if (command.key == key) return command.id;
  }
  return 0;
}

void showBox(PCSZ text) { WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, boxCaption, boxId, boxStyle); }


// The queue of the call, destroyed only if this call created it.
class ActionQueue {
 public:
  ActionQueue() : m_hmq(WinCreateMsgQueue(WinQueryAnchorBlock(HWND_DESKTOP), 0)) {}
  ~ActionQueue() {
    if (m_hmq != NULLHANDLE) WinDestroyMsgQueue(m_hmq);
  }
  ActionQueue(const ActionQueue&) = delete;
  ActionQueue& operator=(const ActionQueue&) = delete;

 private:
  HMQ m_hmq;
};

}  // namespace

CHDL_ENTRY(SwitchToVirtualDesktop) {
  ActionQueue queue;
  if (argc < 1) {
    showBox(notEnoughArgsText);
    return 0;
  }
  const USHORT command = commandFor(argv[0][0]);
  if (command == 0) {
    showBox(invalidArgumentText);
    return 0;
  }
  if (findWindowByClass(HWND_DESKTOP, controlCenterClass) == NULLHANDLE) return 0;

  // A null folder names no window. Asking the switch list for it would give
  // the entry of this very process (the key-macro program's own window), and
  // a post to it would land in this thread's queue; so nothing is done for it.
  // One load of the shared handle serves the switch and the post, so both go
  // to the same window even if another call updates it meanwhile.
  const HWND folder = hwndFolder.load();
  if (folder != NULLHANDLE) {
    const HSWITCH hswitch = WinQuerySwitchHandle(folder, 0);
    if (hswitch != NULLHANDLE) WinSwitchToProgram(hswitch);
    WinPostMsg(folder, WM_COMMAND, MPFROM2SHORT(command, 0), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
  }

  // The whole walk leaves the last folder window in hwndFolder.
  findWindowByClass(HWND_DESKTOP, noSuchClass);
  const HWND last = hwndFolder.load();
  if (last != NULLHANDLE) WinSwitchToProgram(WinQuerySwitchHandle(last, 0));
  return 0;
}

CHDL_EXPORT_TABLE(CHDL_EXPORT(1, SwitchToVirtualDesktop));
