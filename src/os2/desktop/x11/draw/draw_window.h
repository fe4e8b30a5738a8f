// A top-level X window that the layer draws itself with cairo (message boxes,
// the Window List; later the programs' own frames).
//
// Events for such windows arrive on the connection's reader thread. The
// reader only queues a copy for the window; the thread that owns the window
// takes them with next_event() and does all drawing and state changes, so a
// window's state is never shared between threads. Any thread may own one,
// also a thread without a message queue, and several may be open at once.
#pragma once

#include <cairo.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/x11/connection.h"
#include "desktop/x11/protocol.h"

namespace os2::desktop::x11::draw {

// A copy of one event from the server, as the reader thread saw it.
struct Event {
  xcb_generic_event_t raw;
  std::uint8_t type() const { return raw.response_type & 0x7f; }
  template <typename T>
  const T& as() const {
    static_assert(sizeof(T) <= sizeof(xcb_generic_event_t));
    return *reinterpret_cast<const T*>(&raw);
  }
};

class DrawnWindow {
 public:
  enum class Kind { dialog, normal };
  struct Options {
    std::string title;  // UTF-8
    int width = 0;
    int height = 0;
    Kind kind = Kind::dialog;
    bool modal = false;         // _NET_WM_STATE_MODAL
    bool above = false;         // kept above other windows
    bool skip_taskbar = false;  // kept out of task bars and window lists
    const char* window_class = "Os2Window";  // WM_CLASS class part
    bool fixed_size = true;     // the user cannot resize it
    // A pop-up (a menu): override-redirect, so the window manager leaves it
    // alone; placed with show_at() and never activated.
    bool popup = false;
    // Queue this window's events on that window instead (the cascading
    // pop-ups of one menu are served by one thread from one queue). That
    // window must outlive this one.
    DrawnWindow* events_to = nullptr;
  };

  // Creates the window, not yet shown. Events for it queue from now on.
  DrawnWindow(Connection& connection, const Options& options);
  ~DrawnWindow();
  DrawnWindow(const DrawnWindow&) = delete;
  DrawnWindow& operator=(const DrawnWindow&) = delete;

  Connection& connection() const { return m_connection; }
  xcb_window_t id() const { return m_window; }
  int width() const { return m_width; }
  int height() const { return m_height; }

  // Changes the size; a shown window stays centred where it was.
  void resize(int width, int height);
  // Centres the window on the screen, maps it and asks the window manager to
  // activate it.
  void show();
  // Asks the window manager to raise and activate the shown window.
  void activate();
  // A pop-up: maps it with its top left corner at (x, y) on the screen.
  void show_at(int x, int y);

  // For windows placed by their program: puts the window's inside (not the
  // window manager's border) at (x, y) of the screen with the given size,
  // and keeps the place when the window manager decorates it (static
  // gravity).
  void place(int x, int y, int width, int height);
  // Maps a placed window; an iconic one starts minimised (and is not
  // activated).
  void show_placed(bool iconic);
  // The size the window manager gave the window (no request is made).
  void note_size(int width, int height);
  // Unmaps a shown window.
  void hide();
  bool shown() const { return m_shown; }

  // Waits for the next event for this window. Returns nullopt when wake()
  // was called since the last nullopt, or once the connection is gone
  // (lost() tells which).
  std::optional<Event> next_event();
  // Any thread: makes next_event() return nullopt once, when the queue is
  // empty; the owner then looks at whatever it was woken for.
  void wake();
  bool lost() const;

  // The keysym of a key press in its first column, or the shifted one with
  // Shift held (Tab with Shift is kBackTab).
  xcb_keysym_t keysym(const xcb_key_press_event_t& press);

  // Drawing: begin_paint() gives a context that draws off screen; end_paint()
  // puts the picture on the window at once (no flicker).
  cairo_t* begin_paint();
  void end_paint();

  // The reader thread's side: queues a copy of an event for this window.
  void deliver(const xcb_generic_event_t* event);

 private:
  void set_properties(const Options& options);
  // One round trip: whether a window manager says it runs (EWMH).
  bool window_manager_running();
  void set_size_hints(int x, int y, bool placed = false);
  void request_map();

  Connection& m_connection;
  xcb_window_t m_window = XCB_NONE;
  int m_width;
  int m_height;
  DrawnWindow* m_events_to = nullptr;
  bool m_shown = false;
  bool m_fixed_size = true;
  bool m_mapped = false;
  std::chrono::steady_clock::time_point m_map_requested;
  cairo_surface_t* m_surface = nullptr;
  cairo_t* m_cr = nullptr;
  xcb_key_symbols_t* m_keysyms = nullptr;

  std::mutex m_mutex;
  std::condition_variable m_wakeup;
  std::deque<Event> m_queue;
  bool m_woken = false;
};

// Makes the connection route events to the layer's drawn windows. Call it
// once before the connection's reader starts (the backend does); later calls
// do nothing.
void install_drawn_windows(Connection& connection);

// Wakes every drawn window of the connection so that its owner sees the
// connection is lost (called when the server goes away).
void wake_drawn_windows(Connection& connection);

// Sets a top-level window's title: _NET_WM_NAME made valid UTF-8, WM_NAME as
// given. Not flushed.
void set_window_title(Connection& connection, xcb_window_t window, std::string_view title);

// A scratch context for measuring text before a window exists; the caller
// destroys it with cairo_destroy (its surface goes with it).
cairo_t* measuring_context();

}  // namespace os2::desktop::x11::draw
