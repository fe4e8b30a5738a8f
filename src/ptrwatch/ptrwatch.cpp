#include "ptrwatch.h"

#include "findprogram.h"

#include <cstdio>

HAB Hab = NULLHANDLE;
HWND hWin = NULLHANDLE;
HWND hWndClient = NULLHANDLE;
HWND hwndMenu = NULLHANDLE;
ULONG TimerId = 0;
POINTL oldMousePos = {0, 0};

namespace {

char Text[kTextSize];

constexpr ULONG kTextFlags = DT_CENTER | DT_VCENTER | DT_ERASERECT;
constexpr ULONG kPopupFlags = PU_MOUSEBUTTON1 | PU_KEYBOARD;
constexpr char kErrorFormat[] = "%s\nError number is -%Xh";
constexpr int kErrorBufferSize = 1024;

void SetFont(HWND hwnd) {
  WinSetPresParam(hwnd, PP_FONTNAMESIZE, kFontNameLength, const_cast<char*>(kFontName));
}

void FormatText() {
  std::snprintf(Text, sizeof Text, kTextFormat, static_cast<int>(oldMousePos.x), static_cast<int>(oldMousePos.y));
}

// Draws the text centred in the whole client rectangle on the given
// presentation space.
void DrawText(HPS hps) {
  RECTL rcl;
  WinQueryWindowRect(hWndClient, &rcl);
  WinDrawText(hps, -1, Text, &rcl, SYSCLR_WINDOWSTATICTEXT, SYSCLR_DIALOGBACKGROUND, kTextFlags);
}

// The timer path: draws straight onto a presentation space instead of
// invalidating, so a moving pointer costs one fill and one text per tick.
void Redraw() {
  FormatText();
  SetFont(hWndClient);
  const HPS hps = WinGetPS(hWndClient);
  if (hps == NULLHANDLE) return;
  RECTL rcl;
  WinQueryWindowRect(hWndClient, &rcl);
  WinFillRect(hps, &rcl, SYSCLR_DIALOGBACKGROUND);
  DrawText(hps);
  WinReleasePS(hps);
}

void Paint() {
  SetFont(hWndClient);
  RECTL rclUpdate;
  const HPS hps = WinBeginPaint(hWndClient, NULLHANDLE, &rclUpdate);
  FormatText();
  WinFillRect(hps, &rclUpdate, SYSCLR_DIALOGBACKGROUND);
  DrawText(hps);
  WinEndPaint(hps);
}

void ShowPopup() {
  POINTL ptl;
  SWP swp;
  if (!WinQueryPointerPos(HWND_DESKTOP, &ptl) || !WinQueryWindowPos(hWin, &swp)) return;
  WinPopupMenu(hWin, hWin, hwndMenu, ptl.x - swp.x, ptl.y - swp.y, 0, kPopupFlags);
}

}  // namespace

MRESULT MyWindowProc(HWND hWnd, ULONG Msg, MPARAM Mp1, MPARAM Mp2) {
  switch (Msg) {
    case WM_CREATE:
      // hWndClient is not known yet while the window is being created.
      SetFont(hWnd);
      return MRFROMLONG(0);

    case WM_TIMER: {
      POINTL ptl;
      if (!WinQueryPointerPos(HWND_DESKTOP, &ptl)) return MRFROMLONG(0);
      if (ptl.x == oldMousePos.x && ptl.y == oldMousePos.y) return MRFROMLONG(0);
      oldMousePos = ptl;
      Redraw();
      return MRFROMLONG(0);
    }

    case WM_PAINT:
      Paint();
      return MRFROMLONG(0);

    case WM_BUTTON1DOWN:
      WinPostMsg(hWin, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), MPVOID);
      return MRFROMLONG(0);

    case WM_BUTTON2DOWN:
    case WM_CONTEXTMENU:
      ShowPopup();
      return MRFROMLONG(0);

    case WM_COMMAND:
      switch (SHORT1FROMMP(Mp1)) {
        case IDM_MOVE:
          WinPostMsg(hWin, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), MPVOID);
          break;
        case IDM_QUIT:
          WinPostMsg(hWin, WM_QUIT, MPVOID, MPVOID);
          break;
        case IDM_ABOUT:
          WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, kAboutText, kAboutCaption, kBoxId, kAboutStyle);
          break;
        default:
          break;
      }
      return MRFROMLONG(0);

    case WM_CLOSE:
      WinPostMsg(hWnd, WM_QUIT, MPVOID, MPVOID);
      return MRFROMLONG(0);

    default:
      return WinDefWindowProc(hWnd, Msg, Mp1, Mp2);
  }
}

void Query(HAB hab) {
  HSWITCH hswitch = NULLHANDLE;
  HWND hwnd = NULLHANDLE;
  SWP swp;
  if (findProgram(kWarpCenterTitle, &hswitch, &hwnd, hab) != 0 || !WinQueryWindowPos(hwnd, &swp)) {
    std::fputs(kWarpCenterMissing, stdout);
  } else {
    std::printf(kWarpCenterFormat, static_cast<int>(swp.x), static_cast<int>(swp.y), static_cast<int>(swp.cx),
                static_cast<int>(swp.cy));
  }
  // Whoever reads the report must see it now, not when the program ends.
  std::fflush(stdout);
}

void WinPError(PCSZ Title, PCSZ Text) {
  const ERRORID ErrCode = WinGetLastError(Hab);
  char Buf[kErrorBufferSize];
  std::snprintf(Buf, sizeof Buf, kErrorFormat, Text, static_cast<unsigned>(ErrCode & 0x7FFF));
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, Buf, Title, kBoxId, kErrorStyle);
}
