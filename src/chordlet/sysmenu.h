// The program's items in the frame's system menu, the check marks of the two
// options, the owner-drawn title item and the switch-list visibility.
#pragma once

#include <os2/os2.h>

// 0, or -1 when the system menu is missing or an insertion fails (no box).
LONG AddSysMenuItems();
// Check marks of IDM_ONKEYPRESS and IDM_HIDE in both menus, from Parameters.
void ApplyCheckMarks();
void SetCheckMark(HWND menu, USHORT id, LONG flag);
// 0, or -1 after a box.
LONG SetAppVisibility(LONG hide);
void MeasureTitleItem(POWNERITEM item);
void DrawTitleItem(POWNERITEM item);
