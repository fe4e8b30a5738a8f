// The window manager's view of the display, read through independent peers
// (wmctrl, xprop, xwininfo) rather than through the code under test. All of
// them talk to the display named by DISPLAY in this process (X11Test sets it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace x11_test {

using WindowId = uint32_t;

// One line of `wmctrl -l -p -G -x`. Note wmctrl's x/y are shifted by the
// frame's left/top extents; cross-check positions through _NET_FRAME_EXTENTS.
struct WmWindow {
  WindowId id = 0;
  int desktop = 0;  // -1: sticky
  int pid = 0;      // 0: no _NET_WM_PID
  int x = 0, y = 0, width = 0, height = 0;
  std::string wm_class;  // "instance.Class", "N/A" without WM_CLASS
  std::string title;
};

// The client list as wmctrl sees it, in the window manager's order.
std::vector<WmWindow> wmctrl_windows();
// The first window with exactly this title.
std::optional<WmWindow> wmctrl_find(const std::string& title);

// Raw value of a property as xprop prints it after "=" or ":" (trimmed);
// nullopt when the property is not set. window 0: the root window.
std::optional<std::string> xprop(WindowId window, const std::string& property);
// Window ids in a WINDOW-typed property (_NET_CLIENT_LIST, _NET_ACTIVE_WINDOW).
std::vector<WindowId> xprop_windows(WindowId window, const std::string& property);
// Atom names of an ATOM-typed property (_NET_WM_STATE, _NET_WM_WINDOW_TYPE).
std::vector<std::string> xprop_atoms(WindowId window, const std::string& property);
// Numbers of a CARDINAL property (_NET_FRAME_EXTENTS, _NET_WM_PID).
std::vector<long> xprop_numbers(WindowId window, const std::string& property);
// The text of a string property (WM_NAME, _NET_WM_NAME), unquoted.
std::optional<std::string> xprop_text(WindowId window, const std::string& property);

WindowId active_window();
std::vector<WindowId> client_list();
bool has_net_state(WindowId window, const std::string& state);  // e.g. "_NET_WM_STATE_HIDDEN"
// ICCCM WM_STATE: "Normal", "Iconic", "Withdrawn", or "" when not set.
std::string icccm_state(WindowId window);
// xwininfo's map state: "IsViewable", "IsUnMapped", "IsUnviewable".
std::string map_state(WindowId window);

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;  // x, y absolute (root), without frame
};
std::optional<Geometry> geometry(WindowId window);

// The pointer's position on the root window (X coordinates).
std::pair<int, int> pointer_position();

std::string hex_id(WindowId window);

}  // namespace x11_test
