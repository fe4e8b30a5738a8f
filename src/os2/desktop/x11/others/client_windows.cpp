// The switch list and the bookkeeping of other programs' windows. The X
// tree, placement and activation are in window_tree.cpp; what messages do is
// in foreign_actions.cpp.
#include "desktop/x11/others/client_windows.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "desktop/backend.h"
#include "desktop/x11/others/window_title.h"
#include "desktop/x11/own/window_list_window.h"
#include "desktop/x11/window_properties.h"

namespace os2::desktop::x11 {
namespace {

// How much of a title is read: more than a switch-list entry holds, so the
// cut happens on a character boundary of the whole text; a huge title costs
// nothing more.
constexpr uint32_t kTitleBytes = 1024;
// Room for a client list of 65536 windows.
constexpr uint32_t kWindowListBytes = 65536 * 4;
constexpr uint32_t kStateBytes = 64 * 4;

constexpr uint32_t kClientEvents = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
constexpr uint32_t kChildEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;

SWCNTRL window_list_control() {
  SWCNTRL control{};
  control.idProcess = static_cast<PID>(::getpid());
  control.uchVisibility = SWL_VISIBLE;
  control.fbJump = SWL_JUMPABLE;
  control.bProgType = PROG_PM;
  std::memcpy(control.szSwtitle, kWindowListTitle, sizeof kWindowListTitle);
  return control;
}

}  // namespace

ClientWindows::ClientWindows(Connection& connection) : m_connection(connection), m_xcb(connection.xcb()) {
  const xcb_ewmh_connection_t& ewmh = connection.ewmh();
  const x11::Atoms& atoms = connection.atoms();
  m_atoms = Atoms{
      ewmh._NET_CLIENT_LIST,
      ewmh._NET_CLIENT_LIST_STACKING,
      ewmh._NET_ACTIVE_WINDOW,
      ewmh._NET_SUPPORTING_WM_CHECK,
      XCB_ATOM_WM_NAME,
      ewmh._NET_WM_NAME,
      ewmh.UTF8_STRING,
      ewmh._NET_WM_PID,
      ewmh._NET_WM_STATE,
      ewmh._NET_WM_STATE_SKIP_TASKBAR,
      ewmh._NET_WM_STATE_HIDDEN,
      ewmh._NET_WM_STATE_MAXIMIZED_VERT,
      ewmh._NET_WM_STATE_MAXIMIZED_HORZ,
      ewmh._NET_FRAME_EXTENTS,
      atoms.wm_state,
      atoms.wm_change_state,
      XCB_ATOM_WM_CLASS,
  };
  m_window_list_entry = m_own.add(window_list_control());
  m_presenter = [this](std::vector<SWENTRY> entries, HSWITCH active, std::function<void(HSWITCH)> pick) {
    x11::show_window_list(m_connection, std::move(entries), active, std::move(pick));
  };
  // A shown list follows the windows while it is open.
  set_window_list_source(connection, [this] { return std::make_pair(window_list_entries(), active_entry()); });

  // Root property changes tell of new and vanished clients and activation.
  connection.select_root_events(XCB_EVENT_MASK_PROPERTY_CHANGE);
}

bool ClientWindows::handle_event(const xcb_generic_event_t* event) {
  bool listed_changed = false;
  const bool consumed = note_event(event, listed_changed);
  // A Window List on the screen reads its entries again.
  if (listed_changed) window_list_changed(m_connection);
  return consumed;
}

bool ClientWindows::note_event(const xcb_generic_event_t* event, bool& listed_changed) {
  const uint8_t type = event->response_type & 0x7F;
  const xcb_window_t root = m_connection.root();
  std::lock_guard lock(m_pending_mutex);
  if (type == XCB_PROPERTY_NOTIFY) {
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->window == root) {
      if (notify->atom == m_atoms.client_list) m_pending.client_list = listed_changed = true;
      if (notify->atom == m_atoms.client_list_stacking) m_pending.stacking = true;
      if (notify->atom == m_atoms.active_window) m_pending.active = listed_changed = true;
      // A new window manager: read all again.
      if (notify->atom == m_atoms.supporting_wm_check) m_pending.everything = true;
      return false;
    }
    if (!m_pending.watched.contains(notify->window)) return false;
    if (notify->atom == m_atoms.net_wm_name || notify->atom == m_atoms.wm_name || notify->atom == m_atoms.wm_pid ||
        notify->atom == m_atoms.wm_state_ewmh) {
      m_pending.windows.insert(notify->window);
      listed_changed = true;
    }
    return true;
  }
  if (event->response_type == 0) {
    // A watch selected on a window that was already gone: no DestroyNotify
    // will come, and the server may give its id to a new window.
    const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
    if (error->error_code != XCB_WINDOW || !m_pending.watched.erase(error->resource_id)) return false;
    m_pending.destroyed.push_back(error->resource_id);
    listed_changed = true;
    return true;
  }
  if (type == XCB_DESTROY_NOTIFY) {
    const auto* notify = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
    // With StructureNotify the event names the window itself.
    if (notify->event != notify->window || !m_pending.watched.erase(notify->window)) return false;
    m_pending.destroyed.push_back(notify->window);
    listed_changed = true;
    return true;
  }
  return false;
}

void ClientWindows::refresh() {
  Pending noted;
  {
    std::lock_guard lock(m_pending_mutex);
    noted.everything = std::exchange(m_pending.everything, false);
    noted.client_list = std::exchange(m_pending.client_list, false);
    noted.stacking = std::exchange(m_pending.stacking, false);
    noted.active = std::exchange(m_pending.active, false);
    noted.windows.swap(m_pending.windows);
    noted.destroyed.swap(m_pending.destroyed);
  }
  for (const uint32_t window : noted.destroyed) window_gone(window);
  if (noted.everything || noted.client_list) read_client_list();
  if (noted.everything || noted.stacking || noted.client_list) {
    m_stacking = read_window_list(m_atoms.client_list_stacking);
  }
  if (noted.everything || noted.active) {
    const Property active = read_property(m_xcb, m_connection.root(), m_atoms.active_window, 4);
    m_active = active.values.empty() ? 0 : active.values.front();
  }
  std::vector<uint32_t> changed;
  for (const uint32_t window : noted.windows) {
    if (m_clients.contains(window)) changed.push_back(window);
  }
  if (noted.everything) changed = m_clients.order();
  read_clients(changed);
}

std::vector<uint32_t> ClientWindows::read_window_list(xcb_atom_t property) {
  const Property list = read_property(m_xcb, m_connection.root(), property, kWindowListBytes);
  return list.values;
}

void ClientWindows::read_client_list() {
  std::vector<uint32_t> windows = read_window_list(m_atoms.client_list);
  // The process's own windows are no other program's: no record, no handle
  // (their end would never be seen, as they are not watched).
  std::erase_if(windows, [this](uint32_t window) { return own_window(window); });
  const ClientList::Change change = m_clients.set_order(windows);
  // Watch first, then read: a change after the read is noted by an event.
  for (const uint32_t window : change.added) watch(window, true);
  read_clients(change.added);
}

void ClientWindows::read_clients(const std::vector<uint32_t>& windows) {
  struct Requests {
    uint32_t window;
    xcb_get_property_cookie_t net_name, name, pid, state;
  };
  std::vector<Requests> requests;
  requests.reserve(windows.size());
  for (const uint32_t window : windows) {
    requests.push_back({window, request_property(m_xcb, window, m_atoms.net_wm_name, kTitleBytes, m_atoms.utf8_string),
                        request_property(m_xcb, window, m_atoms.wm_name, kTitleBytes),
                        request_property(m_xcb, window, m_atoms.wm_pid, 4, XCB_ATOM_CARDINAL),
                        request_property(m_xcb, window, m_atoms.wm_state_ewmh, kStateBytes, XCB_ATOM_ATOM)});
  }
  for (const Requests& request : requests) {
    const Property net_name = collect_property(m_xcb, request.net_name);
    const Property name = collect_property(m_xcb, request.name);
    const Property pid = collect_property(m_xcb, request.pid);
    const Property state = collect_property(m_xcb, request.state);
    if (!net_name.window_alive || !name.window_alive || !pid.window_alive || !state.window_alive) {
      window_gone(request.window);
      continue;
    }
    ClientInfo* info = m_clients.info(request.window);
    if (info == nullptr) continue;
    if (net_name.type == m_atoms.utf8_string) {
      info->title = title_text(net_name.bytes, TitleEncoding::utf8);
    } else {
      const TitleEncoding encoding = name.type == XCB_ATOM_STRING ? TitleEncoding::latin1 : TitleEncoding::other;
      info->title = title_text(name.bytes, encoding);
    }
    info->pid = pid.values.empty() ? 0 : static_cast<PID>(pid.values.front());
    info->skip_taskbar = std::find(state.values.begin(), state.values.end(), m_atoms.skip_taskbar) != state.values.end();
  }
}

bool ClientWindows::own_window(uint32_t window) const {
  const xcb_setup_t* setup = xcb_get_setup(m_xcb);
  return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

void ClientWindows::watch(uint32_t window, bool client) {
  // The event mask is per client: on this connection's own windows (the
  // Window List, message boxes) it is theirs, and stays as they set it.
  if (own_window(window)) return;
  {
    std::lock_guard lock(m_pending_mutex);
    m_pending.watched.insert(window);
  }
  const uint32_t mask = client ? kClientEvents : kChildEvents;
  xcb_change_window_attributes(m_xcb, window, XCB_CW_EVENT_MASK, &mask);
}

void ClientWindows::window_gone(uint32_t window) {
  {
    std::lock_guard lock(m_pending_mutex);
    m_pending.watched.erase(window);
  }
  m_clients.forget(window);
  m_handles.forget(window);
  std::erase(m_stacking, window);
  if (m_active == window) m_active = 0;
}

HWND ClientWindows::handle_of(uint32_t window) {
  if (const HWND existing = m_handles.existing_handle(window); existing != NULLHANDLE) return existing;
  // From now on a caller may hold the handle: its window's end must be seen.
  watch(window, m_clients.contains(window));
  return m_handles.handle_for(window);
}

std::optional<uint32_t> ClientWindows::live_window(HWND hwnd) {
  refresh();
  return m_handles.window_of(hwnd);
}

HSWITCH ClientWindows::add_switch_entry(const SWCNTRL& control) { return m_own.add(control); }

bool ClientWindows::remove_switch_entry(HSWITCH handle) {
  if (handle == m_window_list_entry) return false;
  return m_own.remove(handle);
}

std::vector<SWENTRY> ClientWindows::switch_entries() {
  std::vector<SWENTRY> own = m_own.entries();
  std::vector<SWENTRY> clients;
  {
    std::lock_guard lock(m_mutex);
    refresh();
    for (const uint32_t window : m_clients.order()) handle_of(window);
    clients = m_clients.entries(m_handles);
  }
  // This process's own X windows (the Window List, message boxes) are no
  // programs to switch to; its frames have entries of their own.
  const PID self = static_cast<PID>(::getpid());
  std::erase_if(clients, [self](const SWENTRY& entry) { return entry.swctl.idProcess == self; });
  // "Window List" first, the window manager's clients, then this process's.
  std::vector<SWENTRY> entries;
  entries.reserve(own.size() + clients.size());
  auto own_rest = own.begin();
  if (own_rest != own.end() && own_rest->hswitch == m_window_list_entry) entries.push_back(*own_rest++);
  entries.insert(entries.end(), clients.begin(), clients.end());
  entries.insert(entries.end(), own_rest, own.end());
  return entries;
}

bool ClientWindows::query_switch_entry(HSWITCH handle, SWCNTRL& control) {
  if (const auto found = m_own.find(handle)) {
    control = *found;
    return true;
  }
  std::lock_guard lock(m_mutex);
  refresh();
  const auto window = m_clients.window_of_switch(handle);
  if (!window) return false;
  const ClientInfo* info = m_clients.info(*window);
  if (info == nullptr) return false;
  control = client_switch_control(handle_of(*window), *info);
  return true;
}

bool ClientWindows::change_switch_entry(HSWITCH handle, const SWCNTRL& control) {
  // Other programs' entries belong to their window manager's list.
  return m_own.change(handle, control);
}

bool ClientWindows::switch_to(HSWITCH handle) {
  if (handle == m_window_list_entry) {
    show_window_list();
    return true;
  }
  if (const auto own = m_own.find(handle)) {
    if (own->idProcess == static_cast<PID>(::getpid()) && own->hwnd != NULLHANDLE) os2::pm::activate_frame(own->hwnd);
    return true;
  }
  std::lock_guard lock(m_mutex);
  refresh();
  const auto window = m_clients.window_of_switch(handle);
  if (!window) return false;
  return activate(*window) == 0;
}

HSWITCH ClientWindows::active_entry() {
  std::lock_guard lock(m_mutex);
  refresh();
  if (m_active == 0 || !m_clients.contains(m_active)) return NULLHANDLE;
  return m_clients.switch_handle(m_active);
}

void ClientWindows::set_window_list_presenter(WindowListPresenter presenter) {
  std::lock_guard lock(m_mutex);
  m_presenter = std::move(presenter);
}

std::vector<SWENTRY> ClientWindows::window_list_entries() {
  std::vector<SWENTRY> listed = switch_entries();
  std::erase_if(listed, [this](const SWENTRY& entry) { return entry.hswitch == m_window_list_entry; });
  return listed;
}

void ClientWindows::show_window_list() {
  const std::vector<SWENTRY> listed = window_list_entries();
  const HSWITCH active = active_entry();
  WindowListPresenter presenter;
  {
    std::lock_guard lock(m_mutex);
    presenter = m_presenter;
  }
  if (!presenter) return;
  presenter(listed, active, [this](HSWITCH picked) { switch_to(picked); });
}

}  // namespace os2::desktop::x11
