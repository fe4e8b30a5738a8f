// The entry points of chdl_std (C linkage, plain names; ordinals in module.cpp).
#pragma once

#include <chdl/chdl.h>

CHDL_ENTRY(SwitchTo);
CHDL_ENTRY(WindowList);
CHDL_ENTRY(DesktopMenu);
CHDL_ENTRY(ContextMenu);
CHDL_ENTRY(WarpCenterMenu);
CHDL_ENTRY(OpenObject);
CHDL_ENTRY(Volume);
CHDL_ENTRY(MinimizeAll);
