// The program state of chordlet: one instance, owned by the main thread.
#pragma once

#include <os2/os2.h>

#include "parameters.h"

// Command ids of the menu bar, the accelerator table and the system menu.
inline constexpr USHORT IDM_FILE = 110;
inline constexpr USHORT IDM_HELP = 113;
inline constexpr USHORT IDM_REREAD = 330;
inline constexpr USHORT IDM_EXIT = 331;
inline constexpr USHORT IDM_ABOUT = 332;
inline constexpr USHORT IDM_HIDE = 333;
inline constexpr USHORT IDM_ONKEYPRESS = 334;

// Exit status after the message loop: 0 for a normal end, or this when a
// re-read failed and left the program without its configuration.
inline constexpr int kExitRereadFailed = 8;

// Window id of the first error box; each box takes the next one.
inline constexpr ULONG kFirstErrorBoxId = 111;

struct ProgramState {
  HAB hab = NULLHANDLE;
  HMQ hmq = NULLHANDLE;
  HWND frame = NULLHANDLE;
  HWND client = NULLHANDLE;
  HWND menuBar = NULLHANDLE;
  HWND sysMenu = NULLHANDLE;
  HWND sysMenuPulldown = NULLHANDLE;
  // Set until the first successful ReadSettings: the system-menu items and
  // the window placement are done only while it is set.
  bool firstInit = true;
  ULONG nextBoxId = kFirstErrorBoxId;
  int exitCode = 0;  // returned after the message loop
  Parameters parameters;
};

// Plain data only, so nothing of it runs at static destruction.
extern ProgramState g_program;
