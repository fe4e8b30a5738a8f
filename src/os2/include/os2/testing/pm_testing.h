// For tests only: looking into the window system and standing in for the
// user where the memory desktop has no mouse (menus, pop-ups, frame tracking).
#pragma once

#include <os2/pm.h>

#include <chrono>
#include <cstddef>
#include <vector>

namespace os2::testing {

// One WinPopupMenu call, as made.
struct PopupRecord {
  HWND menu = NULLHANDLE;
  HWND parent = NULLHANDLE;
  HWND owner = NULLHANDLE;
  LONG x = 0;
  LONG y = 0;
  LONG item = 0;
  ULONG flags = 0;
};

// One WM_TRACKFRAME a frame answered (the memory desktop moves nothing).
struct TrackRecord {
  HWND frame = NULLHANDLE;
  ULONG flags = 0;  // TF_*
};

// Oldest first; the most recent 256 of each are kept.
OS2_API std::vector<PopupRecord> popups();
OS2_API std::vector<TrackRecord> track_frames();
// Forgets drawing, pop-ups and frame tracking.
OS2_API void clear_records();

// Enumerations begun and not yet ended (WinBeginEnumWindows).
OS2_API std::size_t open_enumerations();

// The user chooses the item (searched in pull-downs too): the menu posts
// WM_COMMAND (WM_SYSCOMMAND for MIS_SYSCOMMAND items, WM_HELP for MIS_HELP)
// with mp1 = id and mp2 = (CMDSRC_MENU, FALSE) to the owner of `menu`.
// FALSE when there is no such item or it is disabled, static, a separator or
// opens a pull-down.
OS2_API BOOL select_menu_item(HWND menu, USHORT id);

// The user opens the menu (a pull-down or pop-up): each MIS_OWNERDRAW item is
// drawn by sending WM_DRAWITEM to the menu's owner, mp1 = the menu's id and
// mp2 = an OWNERITEM whose hps records into drawing(). Returns the number of
// items the owner drew (answered TRUE); -1 for a window that is no menu.
OS2_API LONG open_menu(HWND menu);

// What a frame loaded from its resources: accelerator entries (FCF_ACCELTABLE)
// and the bytes of its icon (FCF_ICON); 0 for a window that is no frame.
OS2_API std::size_t frame_accelerator_count(HWND frame);
OS2_API std::size_t frame_icon_size(HWND frame);

// HK_INPUT hooks installed on the system queue.
OS2_API std::size_t system_hook_count();

// How long the keyboard is still read, and keys held for the next hook,
// after the last system hook is released (5 s unless set; 0 stops at once).
OS2_API void set_keyboard_grace_period(std::chrono::milliseconds grace);

}  // namespace os2::testing
