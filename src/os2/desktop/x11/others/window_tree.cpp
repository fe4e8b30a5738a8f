// Other programs' windows as the PM calls see them: existence, placement,
// class, text, children in the X tree (the desktop's children are the window
// manager's clients, topmost first) and activation through
// _NET_ACTIVE_WINDOW.
#include <xcb/xcb_ewmh.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "desktop/x11/others/client_windows.h"
#include "desktop/x11/others/window_title.h"
#include "desktop/x11/protocol.h"
#include "desktop/x11/reply.h"
#include "desktop/x11/window_properties.h"

namespace os2::desktop::x11 {
namespace {

constexpr uint32_t kTitleBytes = 4096;
constexpr uint32_t kClassBytes = 1024;
constexpr uint32_t kStateBytes = 64 * 4;
// How long an action waits for the window manager to activate a window
// before it sends keys to it.
constexpr auto kActivationWait = std::chrono::milliseconds(500);
constexpr auto kActivationPoll = std::chrono::milliseconds(2);
// How far up the X tree a window's client is looked for.
constexpr int kMaxDepth = 64;

bool contains(const std::vector<uint32_t>& values, uint32_t value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

bool ClientWindows::foreign_window_exists(HWND hwnd) {
  std::lock_guard lock(m_mutex);
  const auto window = live_window(hwnd);
  if (!window) return false;
  const Reply<xcb_get_window_attributes_reply_t> attributes{
      xcb_get_window_attributes_reply(m_xcb, xcb_get_window_attributes(m_xcb, *window), nullptr)};
  if (!attributes) window_gone(*window);
  return static_cast<bool>(attributes);
}

std::optional<ClientWindows::Placement> ClientWindows::placement(uint32_t window) {
  const xcb_window_t root = m_connection.root();
  const auto geometry_cookie = xcb_get_geometry(m_xcb, window);
  const auto translate_cookie = xcb_translate_coordinates(m_xcb, window, root, 0, 0);
  const auto attributes_cookie = xcb_get_window_attributes(m_xcb, window);
  const auto tree_cookie = xcb_query_tree(m_xcb, window);
  const auto extents_cookie = request_property(m_xcb, window, m_atoms.frame_extents, 16, XCB_ATOM_CARDINAL);
  const auto wm_state_cookie = request_property(m_xcb, window, m_atoms.wm_state, 8, m_atoms.wm_state);
  const auto state_cookie = request_property(m_xcb, window, m_atoms.wm_state_ewmh, kStateBytes, XCB_ATOM_ATOM);
  const Reply<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(m_xcb, geometry_cookie, nullptr)};
  const Reply<xcb_translate_coordinates_reply_t> translated{
      xcb_translate_coordinates_reply(m_xcb, translate_cookie, nullptr)};
  const Reply<xcb_get_window_attributes_reply_t> attributes{
      xcb_get_window_attributes_reply(m_xcb, attributes_cookie, nullptr)};
  const Reply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(m_xcb, tree_cookie, nullptr)};
  const Property extents = collect_property(m_xcb, extents_cookie);
  const Property wm_state = collect_property(m_xcb, wm_state_cookie);
  const Property state = collect_property(m_xcb, state_cookie);
  if (!geometry || !translated || !attributes || !tree) return std::nullopt;

  const LONG screen_height = m_connection.screen_height();
  Placement where;
  // A window the window manager manages carries WM_STATE; its frame counts.
  where.client = wm_state.type != XCB_NONE || m_clients.contains(window);
  FrameExtents frame;
  if (where.client && extents.values.size() == 4) {
    frame = FrameExtents{static_cast<LONG>(extents.values[0]), static_cast<LONG>(extents.values[1]),
                         static_cast<LONG>(extents.values[2]), static_cast<LONG>(extents.values[3])};
  }
  WindowState flags;
  flags.iconic = (!wm_state.values.empty() && wm_state.values.front() == icccm::kIconicState) ||
                 contains(state.values, m_atoms.hidden);
  flags.maximized = contains(state.values, m_atoms.maximized_vert) && contains(state.values, m_atoms.maximized_horz);
  flags.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  const ClientArea area{translated->dst_x, translated->dst_y, geometry->width, geometry->height};
  where.frame = frame;
  const HWND hwnd = m_handles.existing_handle(window);
  where.desktop = foreign_swp(hwnd, area, frame, flags, screen_height);
  where.in_parent = where.desktop;
  if (!where.client && tree->parent != root) {
    // A child window is placed in its parent, origin at the parent's lower
    // left corner.
    const Reply<xcb_get_geometry_reply_t> parent{xcb_get_geometry_reply(m_xcb, xcb_get_geometry(m_xcb, tree->parent), nullptr)};
    if (parent) {
      const ClientArea inner{geometry->x, geometry->y, geometry->width, geometry->height};
      where.in_parent = foreign_swp(hwnd, inner, FrameExtents{}, flags, parent->height);
    }
  }
  return where;
}

ULONG ClientWindows::query_foreign_window_pos(HWND hwnd, SWP& swp) {
  std::lock_guard lock(m_mutex);
  const auto window = live_window(hwnd);
  if (!window) return PMERR_INVALID_HWND;
  const auto where = placement(*window);
  if (!where) {
    window_gone(*window);
    return PMERR_INVALID_HWND;
  }
  swp = where->in_parent;
  return 0;
}

ULONG ClientWindows::query_foreign_class_name(HWND hwnd, std::string& name) {
  std::lock_guard lock(m_mutex);
  const auto window = live_window(hwnd);
  if (!window) return PMERR_INVALID_HWND;
  const Property wm_class = read_property(m_xcb, *window, m_atoms.wm_class, kClassBytes);
  if (!wm_class.window_alive) {
    window_gone(*window);
    return PMERR_INVALID_HWND;
  }
  // WM_CLASS holds the instance name, a NUL, the class name and a NUL.
  const std::string_view value = wm_class.bytes;
  const size_t split = value.find('\0');
  name = split == std::string_view::npos ? std::string() : title_text(value.substr(split + 1), TitleEncoding::latin1);
  return 0;
}

ULONG ClientWindows::query_foreign_window_text(HWND hwnd, std::string& text) {
  std::lock_guard lock(m_mutex);
  const auto window = live_window(hwnd);
  if (!window) return PMERR_INVALID_HWND;
  const auto net_cookie = request_property(m_xcb, *window, m_atoms.net_wm_name, kTitleBytes, m_atoms.utf8_string);
  const auto name_cookie = request_property(m_xcb, *window, m_atoms.wm_name, kTitleBytes);
  const Property net_name = collect_property(m_xcb, net_cookie);
  const Property name = collect_property(m_xcb, name_cookie);
  if (!net_name.window_alive || !name.window_alive) {
    window_gone(*window);
    return PMERR_INVALID_HWND;
  }
  if (net_name.type == m_atoms.utf8_string) {
    text = title_text(net_name.bytes, TitleEncoding::utf8);
  } else {
    text = title_text(name.bytes, name.type == XCB_ATOM_STRING ? TitleEncoding::latin1 : TitleEncoding::other);
  }
  return 0;
}

ULONG ClientWindows::foreign_children(HWND parent, std::vector<HWND>& children) {
  children.clear();
  std::lock_guard lock(m_mutex);
  refresh();
  std::vector<uint32_t> windows;
  if (parent == HWND_DESKTOP) {
    // Topmost first: the stacking list runs bottom to top. Clients that the
    // window manager leaves out of it come last, in client-list order.
    for (auto it = m_stacking.rbegin(); it != m_stacking.rend(); ++it) {
      if (m_clients.contains(*it)) windows.push_back(*it);
    }
    for (const uint32_t window : m_clients.order()) {
      if (!contains(windows, window)) windows.push_back(window);
    }
  } else {
    const auto window = m_handles.window_of(parent);
    if (!window) return PMERR_INVALID_HWND;
    const Reply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(m_xcb, xcb_query_tree(m_xcb, *window), nullptr)};
    if (!tree) {
      window_gone(*window);
      return PMERR_INVALID_HWND;
    }
    const xcb_window_t* begin = xcb_query_tree_children(tree.get());
    windows.assign(begin, begin + xcb_query_tree_children_length(tree.get()));
    std::reverse(windows.begin(), windows.end());  // X lists bottom to top
  }
  for (const uint32_t window : windows) {
    // The process's own frames are its windows already; its boxes and the
    // Window List are no programs' windows.
    if (own_window(window)) continue;
    const HWND hwnd = handle_of(window);
    if (hwnd != NULLHANDLE) children.push_back(hwnd);
  }
  xcb_flush(m_xcb);
  return 0;
}

HWND ClientWindows::foreign_active_window() {
  std::lock_guard lock(m_mutex);
  refresh();
  // One of the process's own windows: the window system knows which.
  if (m_active == 0 || m_active == m_connection.root() || own_window(m_active)) return NULLHANDLE;
  return handle_of(m_active);
}

std::optional<uint32_t> ClientWindows::client_of(uint32_t window) {
  uint32_t current = window;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    if (m_clients.contains(current)) return current;
    const Property wm_state = read_property(m_xcb, current, m_atoms.wm_state, 8);
    if (!wm_state.window_alive) return std::nullopt;
    if (wm_state.type != XCB_NONE) return current;
    const Reply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(m_xcb, xcb_query_tree(m_xcb, current), nullptr)};
    if (!tree || tree->parent == XCB_NONE || tree->parent == tree->root) return std::nullopt;
    current = tree->parent;
  }
  return std::nullopt;
}

bool ClientWindows::is_iconic(uint32_t window) {
  const Property wm_state = read_property(m_xcb, window, m_atoms.wm_state, 8);
  return !wm_state.values.empty() && wm_state.values.front() == icccm::kIconicState;
}

ULONG ClientWindows::activate(uint32_t window) {
  const auto client = client_of(window);
  if (!client) return PMERR_INVALID_HWND;
  // Source indication 2: a pager or taskbar acting for the user, which
  // window managers obey (and which restores an iconified window).
  xcb_ewmh_request_change_active_window(&m_connection.ewmh(), m_connection.screen_number(), *client,
                                        static_cast<xcb_ewmh_client_source_type_t>(netwm::kSourceUser), XCB_CURRENT_TIME, m_active);
  xcb_flush(m_xcb);
  return 0;
}

bool ClientWindows::wait_until_active(uint32_t window) {
  const auto client = client_of(window);
  if (!client) return false;
  const auto deadline = std::chrono::steady_clock::now() + kActivationWait;
  for (;;) {
    const Property active = read_property(m_xcb, m_connection.root(), m_atoms.active_window, 4);
    if (!active.values.empty() && active.values.front() == *client) return true;
    if (!active.window_alive || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kActivationPoll);
  }
}

ULONG ClientWindows::activate_foreign_window(HWND hwnd) {
  std::lock_guard lock(m_mutex);
  const auto window = live_window(hwnd);
  if (!window) return PMERR_INVALID_HWND;
  return activate(*window);
}

void ClientWindows::sync() {
  // A round trip: every request before it has reached the server.
  std::free(xcb_get_input_focus_reply(m_xcb, xcb_get_input_focus(m_xcb), nullptr));
}

}  // namespace os2::desktop::x11
