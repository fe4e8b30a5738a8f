// chordlet: the key-macro program. Reads no command line beyond --help and
// --version; its configuration is chordlet.ini in the current directory.
#include <chdl/standard_options.h>
#include <os2/os2.h>
#include <other.h>
#include <signal.h>
#include <stringlist.h>

#include "errorbox.h"
#include "mainwindow.h"
#include "profile_presence.h"
#include "program.h"
#include "service_notify.h"

namespace {

constexpr char kUsage[] =
    "Usage: chordlet [--help | --version]\n"
    "\n"
    "Runs the key-macro daemon with the profile chordlet.ini of the current folder\n"
    "(see chordlet(1) and chordlet.ini(5); prfedit check chordlet.ini finds its\n"
    "mistakes). Re-reads the profile when it changes and on SIGHUP; ends on\n"
    "SIGTERM.\n";
constexpr char kErrorCaption[] = "Error";
constexpr char kNoClass[] = "Error while registering window class";
constexpr char kNoWindow[] = "Error while creating window";
constexpr char kNoMenu[] = "Error while querying window's menu";
constexpr char kNoInit[] = "Error while initializing application";

enum ExitCode : int {
  kExitOk = 0,
  kExitNoAnchorBlock = 1,
  kExitNoQueue = 2,
  kExitNoClass = 3,
  kExitNoWindow = 4,
  // 5 is not used.
  kExitNoMenu = 6,
  kExitNoSettings = 7,
};

// SIGHUP asks for a re-read, which the hook module turns into
// WM_REREADCONFIG once it is registered. Until then (and while a re-read has
// it unregistered) the signal is held blocked: every thread started later
// inherits the mask, the module's relay thread alone takes it, and a hang-up
// that arrived early is acted on once, as soon as the module is ready.
void HoldHangups() {
  sigset_t hangup;
  sigemptyset(&hangup);
  sigaddset(&hangup, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &hangup, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  HoldHangups();
  if (const int status = chdl::AnswerStandardOptions(argc, argv, "chordlet", kUsage); status >= 0) return status;
  SetStringListErrorBox(&StringListErrorBox);
  ProgramState& program = g_program;
  program.hab = WinInitialize(0);
  if (program.hab == NULLHANDLE) {
    BeepBeep(1);
    return kExitNoAnchorBlock;
  }
  program.hmq = WinCreateMsgQueue(program.hab, 0);
  if (program.hmq == NULLHANDLE) {
    BeepBeep(2);
    WinTerminate(program.hab);
    return kExitNoQueue;
  }
  if (!WinRegisterClass(program.hab, kWindowClass, MainWindowProc, CS_SIZEREDRAW, 0)) {
    BeepBeep(3);
    ErrorBox(kErrorCaption, kNoClass);
    return kExitNoClass;
  }
  ULONG createFlags = kFrameCreateFlags;
  program.frame = WinCreateStdWindow(HWND_DESKTOP, WS_ANIMATE, &createFlags, kWindowClass, kWindowTitle, 0,
                                     NULLHANDLE, kResourceId, &program.client);
  if (program.frame == NULLHANDLE) {
    ErrorBox(kErrorCaption, kNoWindow);
    return kExitNoWindow;
  }
  program.menuBar = WinWindowFromID(program.frame, FID_MENU);
  if (program.menuBar == NULLHANDLE) {
    ErrorBox(kErrorCaption, kNoMenu);
    WinDestroyMsgQueue(program.hmq);
    WinTerminate(program.hab);
    return kExitNoMenu;
  }
  const bool profileExisted = ProfileExists();
  if (!ProfileUsable()) SayNoUsableProfile();
  if (ReadSettings() != 0) {
    ErrorBox(kErrorCaption, kNoInit);
    RemoveProfileMadeByStart(profileExisted);
    return kExitNoSettings;
  }
  // The hook is registered: a service manager may send reloads from now on.
  NotifyServiceManager(kServiceReady);
  QMSG qmsg{};
  while (WinGetMsg(program.hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(program.hab, &qmsg);
  RemoveSettings();
  WinDestroyMsgQueue(program.hmq);
  WinTerminate(program.hab);
  return program.exitCode;
}
