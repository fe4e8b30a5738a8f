#include "desktop/x11/x11_backend.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "desktop/shared/close_signals.h"
#include "desktop/shared/event_log.h"
#include "desktop/x11/draw/draw_window.h"
#include "desktop/x11/identity.h"
#include "desktop/x11/input/bell.h"
#include "desktop/x11/own/menu_popup.h"
#include "desktop/x11/own/message_box_window.h"

namespace os2::desktop::x11 {
namespace {

// OS2_MSGBOX=stderr keeps boxes headless (standard error, answered OK).
constexpr const char* kMessageBoxVariable = "OS2_MSGBOX";
constexpr std::string_view kHeadlessBoxes = "stderr";

constexpr std::string_view kServerGone = "x11 desktop: lost the X server of DISPLAY=";
constexpr std::string_view kServerGoneClosing = "; closing the program's windows\n";

bool headless_boxes() {
  const char* mode = std::getenv(kMessageBoxVariable);
  return mode != nullptr && std::string_view(mode) == kHeadlessBoxes;
}

// The box as the memory desktop shows it: on standard error, answered OK.
ULONG show_headless_box(const MessageBoxRequest& request) {
  write_to_stderr(box_report(request));
  return MBID_OK;
}

}  // namespace

std::unique_ptr<X11Backend> X11Backend::open(std::string& error) {
  std::unique_ptr<Connection> connection = Connection::open(error);
  if (!connection) return nullptr;
  std::unique_ptr<X11Backend> backend(new X11Backend(std::move(connection)));
  if (!backend->m_keyboard.set_up(error)) return nullptr;
  Connection& opened = *backend->m_connection;
  X11Backend* self = backend.get();
  // First the frames' focus (the keys after it depend on it), then the
  // layer's own windows take their input and exposures.
  opened.add_event_handler([self](const xcb_generic_event_t* event) { return self->m_frames.watch_focus(event); });
  draw::install_drawn_windows(opened);
  opened.add_event_handler([self](const xcb_generic_event_t* event) { return self->m_windows.handle_event(event); });
  opened.on_connection_lost([self] { self->connection_lost(); });
  install_close_signals([self] { return self->has_main_frames(); });
  opened.start();
  return backend;
}

X11Backend::X11Backend(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection)),
      m_pointer(*m_connection),
      m_keyboard(*m_connection, m_pointer),
      m_windows(*m_connection),
      m_frames(*m_connection) {}

std::string X11Backend::desktop_identity() {
  if (auto identity = display_identity(m_connection->display_name(), m_connection->screen_number(), own_host_name())) {
    return *identity;
  }
  // A name xcb opened but cannot parse again: its text is all there is.
  return "x11-" + m_connection->display_name();
}

ULONG X11Backend::message_box(const MessageBoxRequest& request) {
  append_to_event_log(box_event_line(request));
  if (headless_boxes()) return show_headless_box(request);
  write_to_stderr(box_line(request));  // before the box waits for the user
  const xcb_window_t owner = request.owner != NULLHANDLE ? m_frames.x_window_of(request.owner) : XCB_NONE;
  return show_message_box(*m_connection, request, owner);
}

void X11Backend::show_menu(HWND menu, POINTL position, USHORT initial_item) {
  show_menu_async(*m_connection, menu, position, initial_item);
}

void X11Backend::beep(ULONG frequency, ULONG duration) {
  append_to_event_log(beep_event_line(frequency, duration));
  ring_bell(*m_connection, m_keyboard.have_xkb(), frequency, duration);
  std::this_thread::sleep_for(std::chrono::milliseconds(duration));
}

bool X11Backend::has_main_frames() {
  const PID self = static_cast<PID>(::getpid());
  for (const SWENTRY& entry : m_windows.switch_entries()) {
    if (entry.swctl.idProcess == self && entry.swctl.hwnd != NULLHANDLE) return true;
  }
  return false;
}

// On the reader thread, which ends after this.
void X11Backend::connection_lost() {
  write_to_stderr(std::string(kServerGone) + "\"" + m_connection->display_name() + "\"" +
                  std::string(kServerGoneClosing));
  draw::wake_drawn_windows(*m_connection);  // open boxes answer MBID_ERROR
  os2::pm::post_close_to_main_frames();
}

std::unique_ptr<Backend> open_backend(std::string& error) { return X11Backend::open(error); }

}  // namespace os2::desktop::x11
