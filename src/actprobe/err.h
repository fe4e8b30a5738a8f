// The error box of actprobe: the caller's text followed by the PM error number.
#pragma once

#include <os2/pm.h>

// The text is cut to its first kWinPerrorTextMax characters; returns the
// message-box result.
ULONG WinPerror(PCSZ Title, PCSZ Text);

inline constexpr int kWinPerrorTextMax = 512;
inline constexpr int kWinPerrorBufferSize = 1024;
