// One frame of this process on the X display: a top-level X window drawn
// from the window system's picture of the frame, and a thread of its own
// that keeps the two in step. The thread reads the picture when the window
// system says the frame changed and applies it to the X window (place,
// state, title, painting); it reads the X window's events and reports what
// the user did (moves, sizes, states, closes, clicks) through the frame
// funnel. The window system is never called with a lock of this side held.
#pragma once

#include <os2/pm.h>
#include <xcb/xcb.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "desktop/frame_picture.h"
#include "desktop/x11/connection.h"
#include "desktop/x11/draw/draw_window.h"

namespace os2::desktop::x11 {

class FrameWindow : public std::enable_shared_from_this<FrameWindow> {
 public:
  // Tells the owner which X window shows the frame (XCB_NONE when it goes),
  // so that it can follow the keyboard focus on the reader thread.
  using IdChanged = std::function<void(HWND frame, xcb_window_t old_id, xcb_window_t new_id)>;

  FrameWindow(Connection& connection, HWND frame, IdChanged id_changed);
  ~FrameWindow();
  FrameWindow(const FrameWindow&) = delete;
  FrameWindow& operator=(const FrameWindow&) = delete;

  // Starts the frame's thread, which keeps the object alive until the frame
  // is destroyed or the connection is lost.
  void start();

  // Any thread, also with the window system's lock held: queue only.
  void changed();
  void destroyed();
  // Lets the user move or size the frame with the pointer (the window
  // manager's move or size, from the pointer's place).
  void track(USHORT flags);

 private:
  struct Geometry {
    int x = 0;  // X coordinates of the window's inside
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Geometry&) const = default;
  };

  void run();
  void apply(const FramePicture& picture);
  void create_window(const FramePicture& picture);
  void set_static_properties(const FramePicture& picture);
  void set_title(const std::string& title);
  void set_skip_taskbar(bool skip);
  void request_state(ULONG state);
  void draw();
  void handle(const draw::Event& event);
  void read_back();
  void click(const xcb_button_press_event_t& press, bool down);
  void open_menu(HWND menu, const RECTL& below);
  Geometry geometry_of(const FramePicture& picture) const;
  ULONG read_state();
  std::optional<Geometry> read_geometry();
  int screen_height() const;

  Connection& m_connection;
  const HWND m_frame;
  IdChanged m_id_changed;

  std::mutex m_mutex;  // guards the three below and the window pointer for wake()
  std::condition_variable m_wakeup;
  bool m_dirty = true;
  bool m_gone = false;
  std::optional<USHORT> m_track;
  std::unique_ptr<draw::DrawnWindow> m_window;

  // The thread's own state: what the X window shows and is, as last known.
  FramePicture m_picture;
  std::uint64_t m_drawn_generation = 0;
  bool m_drawn = false;
  std::uint64_t m_activations = 0;
  std::string m_title;
  std::optional<bool> m_skip_taskbar;
  Geometry m_x_geometry;
  Geometry m_normal;  // the last geometry in the normal state
  ULONG m_x_state = 0;
  cairo_surface_t* m_icon = nullptr;
};

}  // namespace os2::desktop::x11
