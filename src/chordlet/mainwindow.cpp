#include "mainwindow.h"

#include <chdl/chdl.h>

#include "dispatch.h"
#include "errorbox.h"
#include "hook.h"
#include "keymacros.h"
#include "modifiers.h"
#include "plugins.h"
#include "profile.h"
#include "program.h"
#include "reread_check.h"
#include "sysmenu.h"

namespace {

constexpr char kInitCaption[] = "Can't initialize";
constexpr char kNoProfile[] = "Can't open profile";
constexpr char kNoModifiers[] = "Can't initialize modifiers";
constexpr char kNoPlugins[] = "Can't initialize plugins";
constexpr char kNoEvents[] = "Can't initialize events";
constexpr char kNoHook[] = "Can't register hook";
constexpr char kErrorCaption[] = "Error";
constexpr char kNoSysMenuItems[] = "Can't add items to sysmenu";
constexpr char kNoVisibility[] = "Can't set application visibility";
constexpr char kRereadCaption[] = "Can't re-read config";
constexpr char kRereadBody[] = "Can't read settings";

void PostQuit() { WinPostMsg(g_program.frame, WM_QUIT, 0, 0); }

void PlaceWindow() {
  const Parameters& p = g_program.parameters;
  WinSetWindowPos(g_program.frame, HWND_TOP, p.x, p.y, p.xSize, p.ySize, SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_ACTIVATE);
  if (p.minimized != 0) {
    WinSetWindowPos(g_program.frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_MINIMIZE | SWP_SHOW | SWP_ZORDER);
  } else {
    WinSetWindowPos(g_program.frame, HWND_TOP, p.x, p.y, p.xSize, p.ySize,
                    SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE);
  }
}

void Paint(HWND hwnd) {
  RECTL update{};
  HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &update);
  WinFillRect(hps, &update, SYSCLR_APPWORKSPACE);
  WinEndPaint(hps);
}

void ToggleHide() {
  LONG& hide = g_program.parameters.hide;
  hide = hide == 0 ? 1 : 0;
  SetCheckMark(g_program.menuBar, IDM_HIDE, hide);
  SetCheckMark(g_program.sysMenuPulldown, IDM_HIDE, hide);
  if (SetAppVisibility(hide) != 0) PostQuit();
}

void ToggleOnKeyPress() {
  LONG& onKeyPress = g_program.parameters.onKeyPress;
  onKeyPress = onKeyPress == 0 ? 1 : 0;
  SetCheckMark(g_program.menuBar, IDM_ONKEYPRESS, onKeyPress);
  SetCheckMark(g_program.sysMenuPulldown, IDM_ONKEYPRESS, onKeyPress);
}

void Command(USHORT id) {
  switch (id) {
    case IDM_REREAD: RereadSettings(); break;
    case IDM_EXIT: PostQuit(); break;
    case IDM_ABOUT:
      WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, kAboutText, kAboutCaption, kAboutBoxId, kAboutBoxStyle);
      break;
    case IDM_HIDE: ToggleHide(); break;
    case IDM_ONKEYPRESS: ToggleOnKeyPress(); break;
    default: break;
  }
}

}  // namespace

LONG ReadSettings() {
  if (OpenProfile() != 0) {
    ErrorBox(kInitCaption, kNoProfile);
    return -1;
  }
  if (LoadModifiers() != 0) {
    ErrorBox(kInitCaption, kNoModifiers);
    CloseProfile();
    return -1;
  }
  if (LoadPlugins() != 0) {
    ErrorBox(kInitCaption, kNoPlugins);
    FreeModifiers();
    CloseProfile();
    return -1;
  }
  if (LoadKeyMacros() != 0) {
    ErrorBox(kInitCaption, kNoEvents);
    FreePlugins();
    FreeModifiers();
    CloseProfile();
    return -1;
  }
  if (RegisterHook() != 0) {
    ErrorBox(kInitCaption, kNoHook);
    FreePlugins();
    FreeModifiers();
    CloseProfile();
    return -1;
  }
  ReadParameters();
  if (g_program.firstInit && AddSysMenuItems() != 0) {
    ErrorBox(kErrorCaption, kNoSysMenuItems);
    return -1;
  }
  ApplyCheckMarks();
  if (SetAppVisibility(g_program.parameters.hide) != 0) {
    ErrorBox(kInitCaption, kNoVisibility);
    FreePlugins();
    FreeModifiers();
    CloseProfile();
    return -1;
  }
  CloseProfile();
  if (g_program.firstInit) PlaceWindow();
  g_program.firstInit = false;
  return 0;
}

LONG RemoveSettings() {
  if (OpenProfile() == 0) {
    SaveParameters();
    CloseProfile();
  }
  ReleaseHook();
  FreeModifiers();
  FreePlugins();
  FreeKeyMacros();
  ForgetPendingMacro();
  return 0;
}

// A failed re-read leaves the program without its configuration: it ends,
// and says so by its exit status, so that a service manager can start it
// again.
void RereadSettings() {
  RemoveSettings();
  if (ReadSettings() != 0) {
    ErrorBox(kRereadCaption, kRereadBody);
    g_program.exitCode = kExitRereadFailed;
    PostQuit();
  }
}

// A re-read asked for from outside (an edit of the profile, a hang-up):
// a profile that chordlet's loaders refuse is not taken. The hook module
// is bound anew all the same, so that the next edit or hang-up is heard;
// keys that come meanwhile wait for the new hook.
void RereadIfFit() {
  if (ProfileFitForReread()) return RereadSettings();
  ReleaseHook();
  if (RegisterHook() != 0) {
    ErrorBox(kRereadCaption, kRereadBody);
    g_program.exitCode = kExitRereadFailed;
    PostQuit();
  }
}

MRESULT MainWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: return 0;
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_COMMAND: Command(SHORT1FROMMP(mp1)); return 0;
    case WM_CLOSE: PostQuit(); return 0;
    case WM_DRAWITEM: DrawTitleItem(static_cast<POWNERITEM>(PVOIDFROMMP(mp2))); return MRFROMLONG(TRUE);
    case WM_MEASUREITEM: MeasureTitleItem(static_cast<POWNERITEM>(PVOIDFROMMP(mp2))); return 0;
    case WM_KEYEVENT: return MRFROMLONG(DispatchKeyEvent(OS2_MP_ULONG(mp1)) == 0 ? TRUE : FALSE);
    case WM_REREADCONFIG: RereadIfFit(); return 0;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}
