// findWindowByClass and the folder window it records on the way.
#pragma once

#include <os2/pm.h>

#include <atomic>

// The last "wpFolder window" that a search met, kept from load to unload and
// shared by concurrent calls: read and written only as a whole handle.
extern std::atomic<HWND> hwndFolder;

// Depth-first, pre-order search of hwndStart and its descendants for a window
// whose class equals className ignoring letter case. Every folder window met
// on the way is stored in hwndFolder.
HWND findWindowByClass(HWND hwndStart, PCSZ className);
