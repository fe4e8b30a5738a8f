// ptrwatch: a tiny window that shows the pointer's screen position live, and
// at start writes the WarpCenter window's position to standard output. main
// lives in main.cpp; everything else here, so that the tests can drive the
// window procedure in-process.
#pragma once

#include <os2/pm.h>

// Program-wide values.
extern HAB Hab;
extern HWND hWin;        // the frame
extern HWND hWndClient;  // its client
extern HWND hwndMenu;    // the pop-up menu
extern ULONG TimerId;
extern POINTL oldMousePos;  // the last position drawn, starting at (0, 0)

inline constexpr char kClassName[] = "pwtch";
inline constexpr char kTitle[] = "Mouse pos";
inline constexpr ULONG kFrameFlags =
    FCF_SIZEBORDER | FCF_BORDER | FCF_SHELLPOSITION | FCF_TASKLIST | FCF_ICON | FCF_AUTOICON;
inline constexpr ULONG kFrameStyle = WS_ANIMATE;
inline constexpr ULONG kResourceId = 1;
inline constexpr LONG kWindowWidth = 160;
inline constexpr LONG kWindowHeight = 27;

inline constexpr char kFontName[] = "8.Arial";
// Passed without the terminating zero.
inline constexpr ULONG kFontNameLength = sizeof kFontName - 1;

inline constexpr char kTextFormat[] = "x=[%4.4d] y=[%4.4d]";
inline constexpr int kTextSize = 144;

inline constexpr ULONG kTimerId = 5;
inline constexpr ULONG kTimerPeriodMs = 10;

inline constexpr ULONG kMenuId = 100;
inline constexpr USHORT IDM_MOVE = 901;
inline constexpr USHORT IDM_QUIT = 902;
inline constexpr USHORT IDM_ABOUT = 903;

inline constexpr char kAboutText[] = "Mouse position";
inline constexpr char kAboutCaption[] = "About";
inline constexpr ULONG kBoxId = 11;
inline constexpr ULONG kAboutStyle = MB_OK | MB_INFORMATION | MB_MOVEABLE;
inline constexpr ULONG kErrorStyle = MB_OK | MB_ERROR | MB_MOVEABLE;

inline constexpr char kErrorCaption[] = "Error";
inline constexpr char kCreateError[] = "Can't create window";

inline constexpr char kWarpCenterTitle[] = "WarpCenter";
inline constexpr char kWarpCenterFormat[] = "x=%d, y=%d, cx=%d, cy=%d\n";
inline constexpr char kWarpCenterMissing[] = "WarpCenter not found\n";

MRESULT MyWindowProc(HWND hWnd, ULONG Msg, MPARAM Mp1, MPARAM Mp2);

// Writes the WarpCenter report to standard output.
void Query(HAB hab);

// The error box: Text followed by the PM error number of Hab.
void WinPError(PCSZ Title, PCSZ Text);
