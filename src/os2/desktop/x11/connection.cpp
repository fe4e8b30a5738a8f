#include "desktop/x11/connection.h"

#include <signal.h>

#include <cstdlib>
#include <cstring>

namespace os2::desktop::x11 {
namespace {

constexpr const char* kDisplayVariable = "DISPLAY";
constexpr std::string_view kNoDisplay = "x11 desktop: DISPLAY is not set, so there is no X display to open";
constexpr std::string_view kCannotOpen = "x11 desktop: cannot open the X display DISPLAY=";
constexpr std::string_view kNoAtoms = "x11 desktop: cannot intern atoms on DISPLAY=";

std::string_view connection_error_text(int code) {
  switch (code) {
    case XCB_CONN_ERROR:
      return "no server answers there";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
      return "an extension is not supported";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
      return "out of memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
      return "request too long";
    case XCB_CONN_CLOSED_PARSE_ERR:
      return "not a display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
      return "no such screen";
    default:
      return "connection refused";
  }
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Threads draw and send while the reader waits for events, so xcb writes to
// the server's socket without reading first: a write that meets a server
// that has just gone away gets EPIPE, which xcb reports as a lost connection
// and the program handles by closing its windows. The default SIGPIPE would
// end the program first. A disposition the program chose is left alone.
void ignore_broken_pipes() {
  struct sigaction current {};
  if (::sigaction(SIGPIPE, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace

std::unique_ptr<Connection> Connection::open(std::string& error) {
  const char* display = std::getenv(kDisplayVariable);
  if (display == nullptr || *display == '\0') {
    error = std::string(kNoDisplay);
    return nullptr;
  }
  ignore_broken_pipes();
  std::unique_ptr<Connection> connection(new Connection());
  connection->m_display_name = display;
  int screen_number = 0;
  connection->m_xcb = xcb_connect(display, &screen_number);
  if (const int code = xcb_connection_has_error(connection->m_xcb); code != 0) {
    error = std::string(kCannotOpen) + quoted(display) + " (" + std::string(connection_error_text(code)) + ")";
    return nullptr;  // the destructor disconnects
  }
  connection->m_screen_number = screen_number;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection->m_xcb));
  for (int index = 0; screens.rem != 0 && index < screen_number; ++index) xcb_screen_next(&screens);
  if (screens.rem == 0) {
    error = std::string(kCannotOpen) + quoted(display) + " (" +
            std::string(connection_error_text(XCB_CONN_CLOSED_INVALID_SCREEN)) + ")";
    return nullptr;
  }
  connection->m_screen = screens.data;
  connection->set_screen_size(screens.data->width_in_pixels, screens.data->height_in_pixels);

  // Every atom in one batch: all requests first, then the replies.
  const AtomCookies own_cookies = intern_atoms(connection->m_xcb);
  xcb_intern_atom_cookie_t* ewmh_cookies = xcb_ewmh_init_atoms(connection->m_xcb, &connection->m_ewmh);
  const bool own_answered = intern_atoms_replies(connection->m_xcb, own_cookies, connection->m_atoms);
  connection->m_ewmh_ready =
      ewmh_cookies != nullptr && xcb_ewmh_init_atoms_replies(&connection->m_ewmh, ewmh_cookies, nullptr) != 0;
  if (!connection->m_ewmh_ready || !own_answered) {
    error = std::string(kNoAtoms) + quoted(display);
    return nullptr;
  }

  connection->m_wake_window = xcb_generate_id(connection->m_xcb);
  xcb_create_window(connection->m_xcb, XCB_COPY_FROM_PARENT, connection->m_wake_window, connection->root(), -1, -1,
                    1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  connection->flush();
  return connection;
}

Connection::~Connection() {
  stop();
  if (m_ewmh_ready) xcb_ewmh_connection_wipe(&m_ewmh);
  if (m_xcb != nullptr) xcb_disconnect(m_xcb);
}

void Connection::add_event_handler(EventHandler handler) { m_event_handlers.push_back(std::move(handler)); }

void Connection::add_deadline_handler(DeadlineHandler handler) { m_deadline_handlers.push_back(std::move(handler)); }

void Connection::on_connection_lost(std::function<void()> handler) { m_lost_handler = std::move(handler); }

void Connection::select_root_events(uint32_t mask) {
  std::lock_guard lock(m_root_mutex);
  if ((m_root_mask | mask) == m_root_mask) return;
  m_root_mask |= mask;
  xcb_change_window_attributes(m_xcb, root(), XCB_CW_EVENT_MASK, &m_root_mask);
  xcb_flush(m_xcb);
}

void Connection::start() {
  if (m_reader.joinable()) return;
  m_timer = std::thread([this] { time_wake_ups(); });
  m_reader = std::thread([this] { read_events(); });
}

void Connection::flush() { xcb_flush(m_xcb); }

void Connection::send_to_root(xcb_window_t window, xcb_atom_t type, const uint32_t (&data)[5]) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = type;
  for (int i = 0; i < 5; ++i) message.data.data32[i] = data[i];
  xcb_send_event(m_xcb, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
}

void Connection::wake() {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = m_wake_window;
  message.type = m_atoms.wake_up;
  // No event mask: the event goes to the window's creator, this process.
  xcb_send_event(m_xcb, 0, m_wake_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(m_xcb);
}

void Connection::read_events() {
  while (!m_stopping.load()) {
    xcb_generic_event_t* event = xcb_wait_for_event(m_xcb);
    if (event == nullptr) {
      // Only a broken connection makes the wait return nothing.
      m_lost.store(true);
      if (!m_stopping.load() && m_lost_handler) m_lost_handler();
      break;
    }
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
    const bool wake_up = (event->response_type & ~0x80) == XCB_CLIENT_MESSAGE && message->window == m_wake_window &&
                         message->type == m_atoms.wake_up;
    if (!wake_up && !m_stopping.load()) {
      for (const EventHandler& handler : m_event_handlers) {
        if (handler(event)) break;
      }
    }
    std::free(event);
    if (m_stopping.load()) break;
    set_wake_up(run_deadlines());
  }
  std::lock_guard lock(m_timer_mutex);
  m_timer_stopping = true;
  m_timer_changed.notify_all();
}

std::optional<Connection::Clock::time_point> Connection::run_deadlines() {
  std::optional<Clock::time_point> earliest;
  const Clock::time_point now = Clock::now();
  for (const DeadlineHandler& handler : m_deadline_handlers) {
    const auto next = handler(now);
    if (next && (!earliest || *next < *earliest)) earliest = next;
  }
  return earliest;
}

void Connection::set_wake_up(std::optional<Clock::time_point> when) {
  std::lock_guard lock(m_timer_mutex);
  if (m_wake_up == when) return;
  m_wake_up = when;
  m_timer_changed.notify_all();
}

void Connection::time_wake_ups() {
  std::unique_lock lock(m_timer_mutex);
  while (!m_timer_stopping) {
    if (!m_wake_up) {
      m_timer_changed.wait(lock);
      continue;
    }
    const Clock::time_point due = *m_wake_up;
    if (m_timer_changed.wait_until(lock, due) == std::cv_status::timeout && m_wake_up == due) {
      m_wake_up.reset();
      lock.unlock();
      wake();
      lock.lock();
    }
  }
}

void Connection::stop() {
  m_stopping.store(true);
  if (m_reader.joinable()) {
    if (!m_lost.load()) wake();
    if (on_reader_thread()) {
      m_reader.detach();
    } else {
      m_reader.join();
    }
  }
  {
    std::lock_guard lock(m_timer_mutex);
    m_timer_stopping = true;
    m_timer_changed.notify_all();
  }
  if (m_timer.joinable()) m_timer.join();
}

}  // namespace os2::desktop::x11
