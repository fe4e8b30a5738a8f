// DesktopMenu, ContextMenu and WarpCenterMenu: menus opened by the messages a
// mouse click or the context-menu key would produce.
#include <array>
#include <optional>

#include "action_queue.h"
#include "actions.h"
#include "findprogram.h"
#include "keyword.h"
#include "message_box.h"
#include "posttoclasswindow.h"

// ---------------------------------------------------------------- DesktopMenu

namespace {

// The desktop's switch-list title in each language, in its code page, in the
// order they are tried.
constexpr std::array<PCSZ, 8> desktopTitles = {
    "Desktop",
    "\x90\xA0\xA1\xAE\xE7\xA8\xA9\x20\xE1\xE2\xAE\xAB",  // Russian, code page 866
    "\x83\x66\x83\x58\x83\x4E\x83\x67\x83\x62\x83\x76",  // Japanese, code page 932
    "Escritorio",
    "Werkplek",
    "Arbeitsoberfl\x84"
    "che",  // German, code page 850
    "Area di lavoro",
    "Scrivania",
};

// Keyboard-initiated context menu at (1, 1) of the desktop window.
void postDesktopMenu(PCSZ title, HAB hab) {
  HSWITCH hswitch = NULLHANDLE;
  HWND hwnd = NULLHANDLE;
  if (findProgram(title, &hswitch, &hwnd, hab) == 0) {
    WinPostMsg(hwnd, WM_CONTEXTMENU, MPFROM2SHORT(1, 1), MPFROM2SHORT(0, 0));
  }
}

}  // namespace

CHDL_ENTRY(DesktopMenu) {
  ActionQueue queue;
  if (argc >= 1) {
    postDesktopMenu(argv[0], queue.hab());
  } else {
    // Every title is tried: more than one entry may get the menu message.
    for (PCSZ title : desktopTitles) postDesktopMenu(title, queue.hab());
  }
  return 0;
}

// ---------------------------------------------------------------- ContextMenu

namespace {

constexpr LONG maxFocusQueries = 256;
constexpr PCSZ shieldClass = "Shield";

// Follows WinQueryFocus from the desktop until it stops changing, returns
// null, or has been asked too often; the focus window is the last one asked.
HWND focusWindow() {
  HWND asked = NULLHANDLE;
  HWND answer = HWND_DESKTOP;
  LONG calls = 0;
  while (answer != asked) {
    asked = answer;
    ++calls;
    answer = WinQueryFocus(asked);
    if (calls > maxFocusQueries || answer == NULLHANDLE) break;
  }
  return asked;
}

}  // namespace

CHDL_ENTRY(ContextMenu) {
  (void)argc;
  (void)argv;
  ActionQueue queue;
  const HWND focus = focusWindow();
  // A right click with Shift, Ctrl and Alt to a "Shield" window inside the
  // focus window; without one, a keyboard context menu to the focus window.
  const LONG result = postToClassWindow(WM_BUTTON2CLICK, MPFROM2SHORT(10, 10),
                                        MPFROM2SHORT(0, KC_SHIFT | KC_CTRL | KC_ALT), focus, shieldClass);
  if (result == 1) WinSendMsg(focus, WM_CONTEXTMENU, MPFROM2SHORT(0, 0), MPFROM2SHORT(0, 1));
  return 0;
}

// ---------------------------------------------------------------- WarpCenterMenu

namespace {

constexpr PCSZ warpCenterTitle = "WarpCenter";
constexpr PCSZ warpCenterCaption = "WarpCenterMenu";
constexpr PCSZ unrecognizedCaption = "WarpCenterMenu : unrecognized command";
constexpr PCSZ missingArgumentText = "Error : required argument missing";
constexpr PCSZ notFoundText = "WarpCenter not found";
constexpr ULONG argumentBoxId = 9;
constexpr ULONG notFoundBoxId = 27;

constexpr LONG compactBarHeight = 22;  // selects the first row of positions
constexpr LONG clickY = 10;
constexpr int clockButton = 7;  // sits at the right end: bar width less 2
constexpr LONG clockInset = 2;
constexpr std::array<LONG, 7> compactPositions = {10, 52, 75, 100, 125, 160, 320};
constexpr std::array<LONG, 7> tallPositions = {10, 65, 90, 115, 145, 180, 380};

struct WarpCenterCommand {
  PCSZ keyword;
  int button;
  bool contextMenu;  // WM_CONTEXTMENU alone instead of button 1 down and up
  bool switchAndRestore;
};

constexpr std::array<WarpCenterCommand, 9> warpCenterCommands = {{
    {"menu", 0, false, true},
    {"windowlist", 1, false, true},
    {"lockup", 2, false, false},
    {"find", 3, false, false},
    {"shutdown", 4, false, false},
    {"info", 5, false, false},
    {"trays", 6, false, true},
    {"clock", 7, false, false},
    {"properties", 0, true, true},
}};

std::optional<WarpCenterCommand> findCommand(PCSZ keyword) {
  for (const WarpCenterCommand& command : warpCenterCommands) {
    if (equalsIgnoringCase(keyword, command.keyword)) return command;
  }
  return std::nullopt;
}

LONG buttonPosition(int button, const SWP& bar) {
  if (button == clockButton) return bar.cx - clockInset;
  const auto& row = (bar.cy == compactBarHeight) ? compactPositions : tallPositions;
  return row[static_cast<size_t>(button)];
}

}  // namespace

CHDL_ENTRY(WarpCenterMenu) {
  ActionQueue queue;
  if (argc < 1) {
    showActionBox(missingArgumentText, warpCenterCaption, argumentBoxId);
    return 0;
  }
  std::optional<WarpCenterCommand> command = findCommand(argv[0]);
  if (!command) {
    showActionBox(argv[0], unrecognizedCaption, argumentBoxId);
    return 0;
  }
  if (argc > 1) {
    if (equalsIgnoringCase(argv[1], "nomove")) {
      command->switchAndRestore = false;
    } else if (equalsIgnoringCase(argv[1], "move")) {
      command->switchAndRestore = true;
    }
  }

  HSWITCH hswitch = NULLHANDLE;
  HWND bar = NULLHANDLE;
  if (findProgram(warpCenterTitle, &hswitch, &bar, queue.hab()) != 0) {
    showActionBox(notFoundText, warpCenterCaption, notFoundBoxId);
    return 0;
  }
  if (command->switchAndRestore) WinSwitchToProgram(hswitch);

  SWP swp{};
  WinQueryWindowPos(bar, &swp);
  const LONG x = buttonPosition(command->button, swp);
  POINTL saved{};
  WinQueryPointerPos(HWND_DESKTOP, &saved);
  // The offset is used as a desktop x as it stands: the bar spans the screen
  // from its left edge.
  WinSetPointerPos(HWND_DESKTOP, x, swp.y + clickY);
  const MPARAM mp1 = MPFROM2SHORT(x, clickY);
  if (command->contextMenu) {
    WinPostMsg(bar, WM_CONTEXTMENU, mp1, MPVOID);
  } else {
    WinPostMsg(bar, WM_BUTTON1DOWN, mp1, MPVOID);
    WinPostMsg(bar, WM_BUTTON1UP, mp1, MPVOID);
  }
  if (command->switchAndRestore) WinSetPointerPos(HWND_DESKTOP, saved.x, saved.y);
  return 0;
}
