// ptrwatch: shows the pointer position; reads no command line beyond --help
// and --version.
#include <chdl/standard_options.h>
#include <os2/dos.h>
#include <os2/pm.h>

#include "ptrwatch.h"

namespace {

constexpr char kUsage[] =
    "Usage: ptrwatch [--help | --version]\n"
    "\n"
    "Shows the pointer position live in a small window (see ptrwatch(1)).\n";

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;

// Start-up failures before a window exists are told by tones.
constexpr ULONG kHighTone = 500;
constexpr ULONG kQueueTone = 900;
constexpr ULONG kLowTone = 200;
constexpr ULONG kToneMs = 500;

}  // namespace

int main(int argc, char** argv) {
  if (const int status = chdl::AnswerStandardOptions(argc, argv, "ptrwatch", kUsage); status >= 0) return status;
  Hab = WinInitialize(0);
  if (Hab == NULLHANDLE) {
    DosBeep(kHighTone, kToneMs);
    return kExitFailure;
  }

  const HMQ Hmq = WinCreateMsgQueue(Hab, 0);
  if (Hmq == NULLHANDLE) {
    DosBeep(kQueueTone, kToneMs);
    WinTerminate(Hab);
    return kExitFailure;
  }

  if (!WinRegisterClass(Hab, kClassName, MyWindowProc, CS_SIZEREDRAW, 0)) {
    DosBeep(kHighTone, kToneMs);
    DosBeep(kLowTone, kToneMs);
    return kExitFailure;
  }

  ULONG frmFlag = kFrameFlags;
  hWin = WinCreateStdWindow(HWND_DESKTOP, kFrameStyle, &frmFlag, kClassName, kTitle, 0, NULLHANDLE, kResourceId,
                            &hWndClient);
  if (hWin == NULLHANDLE) {
    WinPError(kErrorCaption, kCreateError);
    return kExitFailure;
  }

  // Only size and show: the position stays the one the shell chose.
  WinSetWindowPos(hWin, NULLHANDLE, 0, 0, kWindowWidth, kWindowHeight, SWP_SIZE | SWP_SHOW);
  WinSetWindowText(hWin, kTitle);
  hwndMenu = WinLoadMenu(hWndClient, NULLHANDLE, kMenuId);
  WinPostMsg(hWin, WM_SHOW, MPVOID, MPVOID);
  TimerId = WinStartTimer(Hab, hWndClient, kTimerId, kTimerPeriodMs);

  Query(Hab);

  QMSG qmsg;
  while (WinGetMsg(Hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(Hab, &qmsg);

  WinStopTimer(Hab, hWndClient, TimerId);
  WinDestroyMsgQueue(Hmq);
  WinTerminate(Hab);
  return kExitOk;
}
