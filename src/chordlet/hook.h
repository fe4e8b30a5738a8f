// The binding of the hook module chordlet.dll, which hands every key event
// to the client window as WM_KEYEVENT.
#pragma once

#include <os2/os2.h>

inline constexpr char kHookModuleName[] = "chordlet.dll";
inline constexpr char kRegisterTargetName[] = "chdlRegisterTarget";
inline constexpr char kHookName[] = "chdlHook";
// The part of the message buffer offered for the name of a module that failed.
inline constexpr ULONG kHookFailNameSize = 200;

// chdlRegisterTarget: 0 when the frame is accepted as receiver, non-zero when
// a receiver is already registered; NULLHANDLE forgets the receiver.
using PFN_CHDLREGISTERTARGET = LONG (*)(HWND frame);

// 0, or -1 after a report.
LONG RegisterHook();
void ReleaseHook();
