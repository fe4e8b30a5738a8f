// The exports of chdl_std by ordinal and plain name; the layer resolves
// entry points through this table only.
#include "actions.h"

CHDL_EXPORT_TABLE(CHDL_EXPORT(1, SwitchTo), CHDL_EXPORT(2, WindowList), CHDL_EXPORT(3, DesktopMenu),
                  CHDL_EXPORT(4, ContextMenu), CHDL_EXPORT(5, WarpCenterMenu), CHDL_EXPORT(6, OpenObject),
                  CHDL_EXPORT(7, Volume), CHDL_EXPORT(8, MinimizeAll));
