// What a desktop that shows the process's own windows on screen reads back
// from the window system: the picture of a frame (its place, state, title,
// menu bar and everything painted into it) and the contents of a menu about
// to be shown. Plain values, taken under the window system's lock in one go,
// so the desktop draws from a consistent snapshot on a thread of its own.
//
// Coordinates are the window system's: origin bottom left, y upwards.
#pragma once

#include <os2/pm.h>

#include <cstdint>
#include <string>
#include <vector>

namespace os2::desktop {

// One drawing call as a program made it (WinFillRect, WinDrawText), in the
// coordinates of the window it drew into.
struct PaintOp {
  enum class Kind { fill, text };
  Kind kind = Kind::fill;
  RECTL rect{};
  LONG color = 0;       // SYSCLR_*, CLR_* or an RGB value
  LONG background = 0;  // a text's background (DT_ERASERECT); a fill: its colour
  ULONG flags = 0;      // DT_* of a text
  std::string text;     // the text's bytes
  std::string font;     // PP_FONTNAMESIZE of the window when it drew ("8.Arial"), or empty
};

// A window inside a frame with what was painted into it, oldest call first.
struct PaintedWindow {
  HWND hwnd = NULLHANDLE;
  RECTL rect{};  // in frame coordinates
  std::vector<PaintOp> ops;
};

struct MenuBarItem {
  USHORT id = 0;
  USHORT style = 0;      // MIS_*
  USHORT attribute = 0;  // MIA_*
  std::string text;      // with '~' before the mnemonic
  HWND submenu = NULLHANDLE;
  LONG width = 0;  // items sit left to right, each this wide
};

struct FramePicture {
  bool exists = false;  // false once the frame is gone
  HWND frame = NULLHANDLE;
  ULONG create_flags = 0;  // FCF_*
  std::string title;
  LONG x = 0, y = 0, cx = 0, cy = 0;  // desktop coordinates of the frame
  ULONG state = 0;                    // SWP_MINIMIZE, SWP_MAXIMIZE or 0
  SWP normal{};                       // x, y, cx, cy of the normal state while minimised or maximised
  bool visible = false;
  bool active = false;  // the process's active frame
  // Counts the program's requests to activate the frame (SWP_ACTIVATE), so
  // the desktop activates it when the program asks, not when the user did.
  std::uint64_t activations = 0;
  std::vector<BYTE> icon;  // the frame's icon resource (FCF_ICON), as stored
  // The system menu button (FID_SYSMENU) and its pull-down; rect empty when
  // the frame has none.
  RECTL system_menu_rect{};
  HWND system_menu = NULLHANDLE;
  // The menu bar (FID_MENU): its rectangle in frame coordinates and items.
  RECTL menu_bar_rect{};
  HWND menu_bar = NULLHANDLE;
  std::vector<MenuBarItem> menu_bar_items;
  // Every visible window of the frame that painted, parents before children.
  std::vector<PaintedWindow> windows;
  // Changes whenever anything above changes, so a desktop can skip redrawing
  // an unchanged frame.
  std::uint64_t generation = 0;
};

// A pull-down or pop-up menu as it is about to be shown.
struct MenuPictureItem {
  USHORT id = 0;
  USHORT style = 0;      // MIS_*
  USHORT attribute = 0;  // MIA_* (MIA_CHECKED, MIA_DISABLED, ...)
  std::string text;      // with '~' before the mnemonic; empty for separators and owner-drawn items
  HWND submenu = NULLHANDLE;
  // Owner-drawn items (MIS_OWNERDRAW): the size the owner asked for in
  // WM_MEASUREITEM and what it drew in WM_DRAWITEM, in item coordinates
  // (origin at the item's bottom left).
  LONG width = 0;
  LONG height = 0;
  std::vector<PaintOp> drawing;
};

struct MenuPicture {
  bool exists = false;
  HWND menu = NULLHANDLE;
  HWND owner = NULLHANDLE;
  std::vector<MenuPictureItem> items;
};

}  // namespace os2::desktop
