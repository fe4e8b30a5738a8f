// The process's one connection to the X server, and the one thread that reads
// its events. Only this folder includes X headers.
//
// The reader blocks in xcb_wait_for_event, not in poll() on the socket: xcb
// lets any thread that waits for a reply (or flushes) read events off the
// socket into its queue, and a poll() on the socket would then sleep on
// through them. xcb_wait_for_event is woken by such a thread. The reader is
// woken on purpose by a client message that the process sends to a hidden
// window of its own; timed wake-ups (key repeats) come from a small timer
// thread that sleeps until the next deadline and then sends that message.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "desktop/x11/atoms.h"
#include "desktop/x11/input/own_input.h"

namespace os2::desktop::x11 {

class Connection {
 public:
  using Clock = std::chrono::steady_clock;

  // Opens $DISPLAY; on failure returns null and sets error to a clear one-line
  // text naming DISPLAY.
  static std::unique_ptr<Connection> open(std::string& error);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  xcb_connection_t* xcb() const { return m_xcb; }
  xcb_ewmh_connection_t& ewmh() { return m_ewmh; }  // initialised
  xcb_window_t root() const { return m_screen->root; }
  xcb_screen_t* screen() const { return m_screen; }
  // The screen's size now: the setup's at first, then as the root window's
  // ConfigureNotify says (a monitor plugged or removed, xrandr). Any thread.
  int screen_width() const { return static_cast<int>(m_screen_size.load() >> 16); }
  int screen_height() const { return static_cast<int>(m_screen_size.load() & 0xFFFF); }
  void set_screen_size(int width, int height) {
    m_screen_size.store((static_cast<uint32_t>(width & 0xFFFF) << 16) | static_cast<uint32_t>(height & 0xFFFF));
  }
  int screen_number() const { return m_screen_number; }
  // The display as given to the connection ($DISPLAY).
  const std::string& display_name() const { return m_display_name; }

  // The atoms xcb-ewmh's table lacks, interned with it when the connection
  // opened.
  const Atoms& atoms() const { return m_atoms; }

  // Event handlers run on the reader thread, in order of registration, for
  // every event from the server; a handler returns true when it consumed the
  // event. Register before start() or from the reader thread.
  using EventHandler = std::function<bool(const xcb_generic_event_t*)>;
  void add_event_handler(EventHandler handler);

  // Timed work on the reader thread: after every event and at every timed
  // wake-up the handler is called with the current time; it does what is due
  // and returns when it next wants to be called (nullopt: only on events).
  // Register before start() or from the reader thread.
  using DeadlineHandler = std::function<std::optional<Clock::time_point>(Clock::time_point now)>;
  void add_deadline_handler(DeadlineHandler handler);

  // Called once on the reader thread when the server connection breaks; the
  // reader then ends. Set before start().
  void on_connection_lost(std::function<void()> handler);

  // Adds event-mask bits to what this process selects on the root window
  // (every part of the backend shares the one selection). Thread-safe.
  void select_root_events(uint32_t mask);

  void start();  // starts the reader thread
  void flush();
  // A request about a window to the window manager (ICCCM and EWMH client
  // messages): a 32-bit client message sent to the root, not flushed.
  void send_to_root(xcb_window_t window, xcb_atom_t type, const uint32_t (&data)[5]);
  // Makes the reader run its deadline handlers soon. Thread-safe.
  void wake();
  // The keys this connection injects through XTest, so that the reader can
  // tell them from typed ones.
  OwnInput& own_input() { return m_own_input; }
  // True on the reader thread.
  bool on_reader_thread() const { return std::this_thread::get_id() == m_reader.get_id(); }
  bool broken() const { return m_lost.load(); }

 private:
  Connection() = default;
  void read_events();
  std::optional<Clock::time_point> run_deadlines();
  void time_wake_ups();
  void set_wake_up(std::optional<Clock::time_point> when);
  void stop();

  xcb_connection_t* m_xcb = nullptr;
  xcb_screen_t* m_screen = nullptr;
  int m_screen_number = 0;
  std::string m_display_name;
  xcb_ewmh_connection_t m_ewmh{};
  bool m_ewmh_ready = false;
  Atoms m_atoms;
  xcb_window_t m_wake_window = XCB_NONE;

  std::mutex m_root_mutex;
  uint32_t m_root_mask = 0;

  OwnInput m_own_input;
  std::atomic<uint32_t> m_screen_size{0};  // width in the high half, height in the low

  std::vector<EventHandler> m_event_handlers;
  std::vector<DeadlineHandler> m_deadline_handlers;
  std::function<void()> m_lost_handler;
  std::atomic<bool> m_lost{false};
  std::atomic<bool> m_stopping{false};
  std::thread m_reader;

  // The timer thread's next wake-up of the reader.
  std::mutex m_timer_mutex;
  std::condition_variable m_timer_changed;
  std::optional<Clock::time_point> m_wake_up;
  bool m_timer_stopping = false;
  std::thread m_timer;
};

}  // namespace os2::desktop::x11
