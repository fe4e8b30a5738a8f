// The main window of chordlet: its window procedure, and the building and
// tearing down of everything read from the profile.
#pragma once

#include <os2/os2.h>

inline constexpr char kWindowClass[] = "ChordletWindoClass";
inline constexpr char kWindowTitle[] = "Chordlet";
inline constexpr char kModuleName[] = "CHORDLET";
inline constexpr char kModuleDescription[] = "Chordlet - extended keyboard support.";
// FCF_STANDARD without FCF_SHELLPOSITION: the frame starts invisible and
// without a size until the placement of the first ReadSettings.
inline constexpr ULONG kFrameCreateFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON |
                                           FCF_MAXBUTTON | FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE;
static_assert(kFrameCreateFlags == 0xC83F);
inline constexpr ULONG kResourceId = 1;

// The About box.
inline constexpr char kAboutCaption[] = "Chordlet 2.0";
inline constexpr char kAboutText[] = "Chordlet 2.10\nWritten by the Chordlet developers";
inline constexpr ULONG kAboutBoxId = 55;
inline constexpr ULONG kAboutBoxStyle = MB_OK | MB_INFORMATION | MB_MOVEABLE;

MRESULT MainWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Builds every table from the profile and binds the hook. 0, or -1 after
// its boxes.
LONG ReadSettings();
// Saves the window state and releases everything. Always 0.
LONG RemoveSettings();
// RemoveSettings, then ReadSettings; a failure ends the program.
void RereadSettings();
