// The hook module chordlet.dll: hands every key event of the desktop to one
// registered chordlet frame, and turns SIGHUP into WM_REREADCONFIG.
#pragma once

#include <os2/os2.h>

OS2_BEGIN_DECLS

// 0 when the frame is accepted as receiver; non-zero when a receiver is
// already registered, in this process or in another one of the same user on
// the same desktop. NULLHANDLE forgets the receiver.
LONG chdlRegisterTarget(HWND frame);
// The HK_INPUT hook: each WM_CHAR is sent as WM_KEYEVENT to the receiver's
// client window; the reply (TRUE when a key macro matched) swallows the key.
BOOL chdlHook(HAB hab, PQMSG qmsg, ULONG fs);

OS2_END_DECLS
