// findProgram: the first switch-list entry whose title begins with a given
// text, letter case included. Shared by chdl_std and ptrwatch.
#pragma once

#include <os2/pm.h>

// Returns 0 and stores the entry's switch handle and frame window when an
// entry matches; returns -1 and leaves both results untouched otherwise.
LONG findProgram(PCSZ title, PHSWITCH phswitch, PHWND phwnd, HAB hab);
