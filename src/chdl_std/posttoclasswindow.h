// postToClassWindow: posts one message to the first window of a class in a
// window tree (depth first, a window before its children).
#pragma once

#include <os2/pm.h>

// Returns 0 when the message was posted, 1 when no window of the class (letters
// A to Z compared without case) is in the tree of hwndStart.
LONG postToClassWindow(ULONG msg, MPARAM mp1, MPARAM mp2, HWND hwndStart, PCSZ className);
