#include "desktop/x11/own/own_frames.h"

namespace os2::desktop::x11 {

OwnFrames::OwnFrames(Connection& connection) : m_connection(connection) {}

bool OwnFrames::watch_focus(const xcb_generic_event_t* event) {
  const std::uint8_t type = event->response_type & 0x7f;
  if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT) return false;
  const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
  if (focus->detail == XCB_NOTIFY_DETAIL_POINTER) return false;
  std::lock_guard lock(m_mutex);
  bool ours = false;
  for (const auto& [frame, id] : m_ids) ours = ours || id == focus->event;
  if (!ours) return false;
  // A menu of ours holding the keyboard takes the keys from the frame too
  // (focus out with the grab mode), until it lets go.
  if (type == XCB_FOCUS_IN) {
    m_focus_window = focus->event;
  } else if (m_focus_window == focus->event) {
    m_focus_window = XCB_NONE;
  }
  m_focused.store(m_focus_window != XCB_NONE, std::memory_order_release);
  return false;
}

void OwnFrames::window_id_changed(HWND frame, xcb_window_t old_id, xcb_window_t new_id) {
  std::lock_guard lock(m_mutex);
  if (new_id != XCB_NONE) {
    m_ids[frame] = new_id;
  } else {
    m_ids.erase(frame);
  }
  if (old_id != XCB_NONE && m_focus_window == old_id) {
    m_focus_window = XCB_NONE;
    m_focused.store(false, std::memory_order_release);
  }
}

void OwnFrames::frame_changed(HWND frame) {
  std::lock_guard lock(m_mutex);
  auto found = m_frames.find(frame);
  if (found != m_frames.end()) {
    found->second->changed();
    return;
  }
  auto window = std::make_shared<FrameWindow>(
      m_connection, frame,
      [this](HWND frame, xcb_window_t old_id, xcb_window_t new_id) { window_id_changed(frame, old_id, new_id); });
  m_frames.emplace(frame, window);
  window->start();
}

void OwnFrames::entry_changed(HWND frame) {
  std::lock_guard lock(m_mutex);
  if (auto found = m_frames.find(frame); found != m_frames.end()) found->second->changed();
}

void OwnFrames::frame_destroyed(HWND frame) {
  std::shared_ptr<FrameWindow> window;
  {
    std::lock_guard lock(m_mutex);
    auto found = m_frames.find(frame);
    if (found == m_frames.end()) return;
    window = std::move(found->second);
    m_frames.erase(found);
  }
  window->destroyed();
}

void OwnFrames::track_frame(HWND frame, USHORT flags) {
  std::lock_guard lock(m_mutex);
  if (auto found = m_frames.find(frame); found != m_frames.end()) found->second->track(flags);
}

xcb_window_t OwnFrames::x_window_of(HWND window) {
  // Up to the top-level window: its parent is the desktop.
  for (int depth = 0; window != NULLHANDLE && depth < 64; ++depth) {
    const HWND parent = WinQueryWindow(window, QW_PARENT);
    if (parent == HWND_DESKTOP || parent == NULLHANDLE) break;
    window = parent;
  }
  std::lock_guard lock(m_mutex);
  const auto found = m_ids.find(window);
  return found != m_ids.end() ? found->second : XCB_NONE;
}

}  // namespace os2::desktop::x11
