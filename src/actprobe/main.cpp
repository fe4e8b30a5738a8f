// actprobe <dll name> <foo name> [parameters]
#include <os2/dos.h>
#include <os2/pm.h>

#include "actprobe.h"
#include "err.h"
#include "other.h"

namespace {

constexpr ULONG kCreateFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON |
                               FCF_DLGBORDER | FCF_SHELLPOSITION | FCF_TASKLIST | FCF_ICON | FCF_HIDEBUTTON |
                               FCF_AUTOICON;
constexpr ULONG kResourceId = 1;

// Exit codes; each start-up failure also sounds that many beep signals.
enum ExitCode : int {
  kExitOk = 0,
  kExitInitialize = 1,
  kExitQueue = 2,
  kExitRegister = 3,
  kExitCreate = 4,
};

}  // namespace

int main(int argc, char** argv) {
  Argc = argc;
  Argv = argv;

  habMain = WinInitialize(0);
  if (habMain == NULLHANDLE) {
    BeepBeep(kExitInitialize);
    return kExitInitialize;
  }

  const HMQ hmqMain = WinCreateMsgQueue(habMain, 0);
  if (hmqMain == NULLHANDLE) {
    BeepBeep(kExitQueue);
    WinTerminate(habMain);
    return kExitQueue;
  }

  if (!WinRegisterClass(habMain, kClassName, chdlTestWindowProc, CS_SIZEREDRAW, 0)) {
    BeepBeep(kExitRegister);
    WinPerror(kErrorCaption, kRegisterError);
    return kExitRegister;
  }

  ULONG CreateFlags = kCreateFlags;
  hwndMain = WinCreateStdWindow(HWND_DESKTOP, 0, &CreateFlags, kClassName, kCreateTitle, 0, NULLHANDLE, kResourceId,
                                &hwndClient);
  if (hwndMain == NULLHANDLE) {
    BeepBeep(kExitCreate);
    WinPerror(kErrorCaption, kCreateError);
    return kExitCreate;
  }
  // The frame is never shown.
  WinSetWindowText(hwndMain, kTitle);

  if (argc < 3) {
    WinPerror(kErrorCaption, kUsageText);
    WinDestroyMsgQueue(hmqMain);
    WinTerminate(habMain);
    return kExitOk;
  }

  TimerId = WinStartTimer(habMain, hwndClient, kTimerId, kTimerPeriodMs);

  TID tidFoo = 0;
  DosCreateThread(&tidFoo, Start, 0, CREATE_READY, kWorkerStack);

  QMSG qmsg;
  while (WinGetMsg(habMain, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(habMain, &qmsg);

  // The worker is not waited for: an action still running ends with the
  // process.
  WinStopTimer(habMain, hwndClient, TimerId);
  WinDestroyMsgQueue(hmqMain);
  WinTerminate(habMain);
  return kExitOk;
}
