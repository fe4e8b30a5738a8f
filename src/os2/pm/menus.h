// Building menu windows.
#pragma once

#include <os2/pm.h>

#include <vector>

#include "pm/menu_template.h"

namespace os2::pm {

// A menu window with the template's items; pull-downs become menu windows
// under HWND_OBJECT with the same owner. NULLHANDLE when a window cannot be
// made.
HWND create_menu(HWND parent, HWND owner, ULONG id, ULONG style, const std::vector<MenuTemplateItem>& items);

// The window id of the system menu's one item (its pull-down has the same id).
constexpr USHORT kSystemMenuItemId = 0x8007;

}  // namespace os2::pm
