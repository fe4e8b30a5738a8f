// Other programs' windows on the X desktop: the switch list (the window
// manager's _NET_CLIENT_LIST, in its order, after the layer's own "Window
// List" entry and before this process's own entries), HWNDs for X windows,
// their position, class, children and activation, and messages to them done
// as what a person would do (translation.h).
//
// Threads: handle_event() runs on the connection's reader thread and only
// notes what changed (no round trips there, so keys are not held up); the
// calls from the window system re-read what was noted, in one batch, under
// the model's lock. The two locks are never held together.
#pragma once

#include <os2/pm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "desktop/shared/switch_list.h"
#include "desktop/x11/connection.h"
#include "desktop/x11/others/client_list.h"
#include "desktop/x11/others/foreign_geometry.h"
#include "desktop/x11/others/foreign_handles.h"
#include "desktop/x11/others/translation.h"

namespace os2::desktop::x11 {

// The title of the layer's own first switch-list entry.
inline constexpr char kWindowListTitle[] = "Window List";

class ClientWindows {
 public:
  explicit ClientWindows(Connection& connection);

  // Registered as an event handler of the connection.
  bool handle_event(const xcb_generic_event_t* event);

  // The switch list (as Backend).
  HSWITCH add_switch_entry(const SWCNTRL& control);
  bool remove_switch_entry(HSWITCH handle);
  std::vector<SWENTRY> switch_entries();
  bool query_switch_entry(HSWITCH handle, SWCNTRL& control);
  bool change_switch_entry(HSWITCH handle, const SWCNTRL& control);
  bool switch_to(HSWITCH handle);

  // Other programs' windows (as Backend).
  bool foreign_window_exists(HWND hwnd);
  ULONG query_foreign_window_pos(HWND hwnd, SWP& swp);
  ULONG query_foreign_class_name(HWND hwnd, std::string& name);
  ULONG query_foreign_window_text(HWND hwnd, std::string& text);
  ULONG foreign_children(HWND parent, std::vector<HWND>& children);
  HWND foreign_active_window();
  ULONG activate_foreign_window(HWND hwnd);
  ULONG set_foreign_window_pos(const SWP& swp);
  ULONG foreign_message(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool sent);
  void show_window_list();

  // For the "Window List" window: the entries and the active one.
  std::vector<SWENTRY> entries() { return switch_entries(); }
  HSWITCH active_entry();

  // How the Window List is shown (x11-dialogs' show_window_list by default).
  using WindowListPresenter = std::function<void(std::vector<SWENTRY>, HSWITCH, std::function<void(HSWITCH)>)>;
  void set_window_list_presenter(WindowListPresenter presenter);

 private:
  struct Atoms {
    xcb_atom_t client_list, client_list_stacking, active_window, supporting_wm_check;
    xcb_atom_t wm_name, net_wm_name, utf8_string, wm_pid, wm_state_ewmh, skip_taskbar, hidden;
    xcb_atom_t maximized_vert, maximized_horz, frame_extents, wm_state, wm_change_state, wm_class;
  };
  // What the reader thread noted since the last refresh.
  struct Pending {
    bool everything = true;  // start, or the window manager changed
    bool client_list = false;
    bool stacking = false;
    bool active = false;
    std::unordered_set<uint32_t> windows;    // properties changed
    std::vector<uint32_t> destroyed;
    std::unordered_set<uint32_t> watched;  // windows whose events are ours
  };
  // A window's place on the desktop, as read from X.
  struct Placement {
    SWP desktop;      // desktop coordinates, frame included for clients
    SWP in_parent;    // what WinQueryWindowPos reports
    FrameExtents frame;  // the window manager's, for clients
    bool client = false;
  };

  // All of these run with m_mutex held.
  void refresh();
  void read_client_list();
  void read_clients(const std::vector<uint32_t>& windows);
  std::vector<uint32_t> read_window_list(xcb_atom_t property);
  // A window this connection made (frames, boxes, the Window List): the
  // process's own, never another program's.
  bool own_window(uint32_t window) const;
  void watch(uint32_t window, bool client);
  // handle_event's bookkeeping; listed_changed: the Window List's entries may differ.
  bool note_event(const xcb_generic_event_t* event, bool& listed_changed);
  // The switch list without the "Window List" entry itself.
  std::vector<SWENTRY> window_list_entries();
  void window_gone(uint32_t window);
  HWND handle_of(uint32_t window);
  std::optional<uint32_t> live_window(HWND hwnd);
  std::optional<Placement> placement(uint32_t window);
  std::optional<uint32_t> client_of(uint32_t window);
  bool is_iconic(uint32_t window);
  ULONG activate(uint32_t window);
  bool wait_until_active(uint32_t window);
  ULONG carry_out(uint32_t window, const Translation& translation, bool sent);
  ULONG carry_out(uint32_t window, const WindowPosPlan& plan, const SWP& swp);
  void fake_click(const Placement& where, LONG x, LONG y, uint8_t button, bool press, bool release);
  // Until the server has the button down or up; false when it timed out.
  bool wait_for_button(uint8_t button, bool down);
  void fake_key(uint8_t keycode, bool press, bool release);
  void sync();

  Connection& m_connection;
  xcb_connection_t* m_xcb;
  Atoms m_atoms{};

  std::mutex m_pending_mutex;
  Pending m_pending;

  std::mutex m_mutex;  // everything below
  ClientList m_clients;
  ForeignHandles m_handles;
  SwitchList m_own;  // the layer's entries: "Window List" first
  HSWITCH m_window_list_entry = NULLHANDLE;
  std::vector<uint32_t> m_stacking;  // bottom to top
  uint32_t m_active = 0;
  WindowListPresenter m_presenter;
};

}  // namespace os2::desktop::x11
