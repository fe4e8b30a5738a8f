// actprobe <dll name> <foo name> [parameters]
#include <chdl/standard_options.h>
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

// Exit codes; each start-up failure of the window system also sounds that
// many beep signals. 2 is also a wrong command line (without beeps).
enum ExitCode : int {
  kExitOk = 0,
  kExitInitialize = 1,
  kExitQueue = 2,
  kExitRegister = 3,
  kExitCreate = 4,
  kExitNoLibrary = 5,
  kExitNoEntry = 6,
  kExitNotCalled = 7,
};

constexpr char kUsage[] =
    "Usage: actprobe <library> <entry> [argument ...]\n"
    "\n"
    "Calls one action of a Chordlet action library as chordlet would: entry is\n"
    "an exported name, or an ordinal when it is all digits (see actprobe(1)).\n"
    "\n"
    "Exit status: 0 the action was called (its own result is not looked at);\n"
    "2 a wrong command line; 5 the library could not be loaded; 6 it has no such\n"
    "entry point; 7 ended before the action was called; 1-4 the window system\n"
    "could not be started.\n";

int ExitStatusOf(ProbeOutcome outcome) {
  switch (outcome) {
    case ProbeOutcome::called: return kExitOk;
    case ProbeOutcome::noLibrary: return kExitNoLibrary;
    case ProbeOutcome::noEntry: return kExitNoEntry;
    case ProbeOutcome::notRun: break;
  }
  return kExitNotCalled;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = chdl::AnswerStandardOptions(argc, argv, "actprobe", kUsage); status >= 0) return status;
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
    return chdl::kExitUsage;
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
  return ExitStatusOf(g_probeOutcome);
}
