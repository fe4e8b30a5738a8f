// The process's frames on the X display: one FrameWindow per top-level frame
// of the window system, made when the window system first reports the frame
// and gone with it. Also follows which of them has the keyboard focus, on the
// reader thread and in the server's order, so that a key typed into one of
// them reaches the window system's focus window and no other key does.
#pragma once

#include <os2/pm.h>
#include <xcb/xcb.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "desktop/x11/connection.h"
#include "desktop/x11/own/frame_window.h"

namespace os2::desktop::x11 {

class OwnFrames {
 public:
  explicit OwnFrames(Connection& connection);

  // Reader thread, registered before the drawn windows' own routing; never
  // consumes an event.
  bool watch_focus(const xcb_generic_event_t* event);
  // Whether one of the frames has the keyboard focus (any thread, no lock).
  bool focused() const { return m_focused.load(std::memory_order_acquire); }

  // The Backend's calls; they only queue work (the window system may hold
  // its lock).
  void frame_changed(HWND frame);
  // The switch entry of a frame changed: a presented frame is redrawn, no
  // record is made for any other handle.
  void entry_changed(HWND frame);
  void frame_destroyed(HWND frame);
  void track_frame(HWND frame, USHORT flags);

  // The X window showing the frame of a window (any of its windows), or
  // XCB_NONE. Call without the window system's lock.
  xcb_window_t x_window_of(HWND window);

 private:
  void window_id_changed(HWND frame, xcb_window_t old_id, xcb_window_t new_id);

  Connection& m_connection;
  std::mutex m_mutex;
  std::map<HWND, std::shared_ptr<FrameWindow>> m_frames;
  std::map<HWND, xcb_window_t> m_ids;  // the X window of each frame that has one
  xcb_window_t m_focus_window = XCB_NONE;
  std::atomic<bool> m_focused{false};
};

}  // namespace os2::desktop::x11
