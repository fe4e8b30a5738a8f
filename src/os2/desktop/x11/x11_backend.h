// The x11 desktop: the Backend seam over the user's own X display. Each
// method forwards to the part that owns it: the keyboard, the pointer and the
// bell here, the switch list and other programs' windows in ClientWindows,
// boxes in the message-box window.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "desktop/backend.h"
#include "desktop/x11/connection.h"
#include "desktop/x11/input/keyboard.h"
#include "desktop/x11/input/pointer.h"
#include "desktop/x11/others/client_windows.h"
#include "desktop/x11/own/own_frames.h"

namespace os2::desktop::x11 {

class X11Backend final : public Backend {
 public:
  // Opens $DISPLAY; on failure returns null and sets error to one line
  // naming DISPLAY.
  static std::unique_ptr<X11Backend> open(std::string& error);

  std::string_view name() const override { return "x11"; }
  std::string desktop_identity() override;
  // A key reaches the process's windows when it is typed into one of its
  // frames.
  bool keys_reach_own_windows() const override { return m_frames.focused(); }

  ULONG message_box(const MessageBoxRequest& request) override;
  void beep(ULONG frequency, ULONG duration) override;

  DesktopSize desktop_size() override { return {m_connection->screen_width(), m_connection->screen_height()}; }
  POINTL pointer_position() override { return m_pointer.position(); }
  void set_pointer_position(POINTL position) override { m_pointer.set_position(position); }

  // The raw keys are read while a hook wants them or one of the process's
  // frames has the focus: a program without a hook gets its keys too
  // (Alt+Space, F10, typing into its window).
  void start_keyboard() override { want_keys(m_keys_for_hooks, true); }
  void stop_keyboard() override { want_keys(m_keys_for_hooks, false); }
  void claim_key_chords(std::vector<KeyChord> chords) override { m_keyboard.claim(std::move(chords)); }

  HSWITCH add_switch_entry(const SWCNTRL& control) override { return m_windows.add_switch_entry(control); }
  bool remove_switch_entry(HSWITCH handle) override { return m_windows.remove_switch_entry(handle); }
  std::vector<SWENTRY> switch_entries() override { return m_windows.switch_entries(); }
  bool query_switch_entry(HSWITCH handle, SWCNTRL& control) override {
    return m_windows.query_switch_entry(handle, control);
  }
  // A frame's entry decides whether task bars list the frame. An entry may
  // name any handle: only a frame already on the screen is redrawn (one shown
  // later reads its entry then), so no record is made for the others.
  bool change_switch_entry(HSWITCH handle, const SWCNTRL& control) override {
    const bool changed = m_windows.change_switch_entry(handle, control);
    if (changed && control.hwnd != NULLHANDLE) m_frames.entry_changed(control.hwnd);
    return changed;
  }
  bool switch_to(HSWITCH handle) override { return m_windows.switch_to(handle); }

  bool foreign_window_exists(HWND hwnd) override { return m_windows.foreign_window_exists(hwnd); }
  ULONG query_foreign_window_pos(HWND hwnd, SWP& swp) override { return m_windows.query_foreign_window_pos(hwnd, swp); }
  ULONG query_foreign_class_name(HWND hwnd, std::string& name) override {
    return m_windows.query_foreign_class_name(hwnd, name);
  }
  ULONG query_foreign_window_text(HWND hwnd, std::string& text) override {
    return m_windows.query_foreign_window_text(hwnd, text);
  }
  ULONG foreign_children(HWND parent, std::vector<HWND>& children) override {
    return m_windows.foreign_children(parent, children);
  }
  HWND foreign_active_window() override { return m_windows.foreign_active_window(); }
  ULONG activate_foreign_window(HWND hwnd) override { return m_windows.activate_foreign_window(hwnd); }
  ULONG set_foreign_window_pos(const SWP& swp) override { return m_windows.set_foreign_window_pos(swp); }
  ULONG foreign_message(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool sent) override {
    return m_windows.foreign_message(hwnd, msg, mp1, mp2, sent);
  }
  void show_window_list() override { m_windows.show_window_list(); }

  bool presents_frames() const override { return true; }
  void frame_changed(HWND frame) override { m_frames.frame_changed(frame); }
  void frame_destroyed(HWND frame) override { m_frames.frame_destroyed(frame); }
  void show_menu(HWND menu, POINTL position, USHORT initial_item) override;
  bool track_frame(HWND frame, USHORT flags) override {
    m_frames.track_frame(frame, flags);
    return true;
  }

  Connection& connection() { return *m_connection; }

 private:
  explicit X11Backend(std::unique_ptr<Connection> connection);
  bool has_main_frames();
  void want_keys(bool& wanted_by, bool wanted);
  // A close signal: boxes answered, main frames sent WM_CLOSE; false when
  // there was nothing to close.
  bool close_program();
  void connection_lost();

  std::unique_ptr<Connection> m_connection;
  Pointer m_pointer;
  Keyboard m_keyboard;
  ClientWindows m_windows;
  OwnFrames m_frames;

  std::mutex m_keys_mutex;  // the two wishes below, and the keyboard's start and stop
  bool m_keys_for_hooks = false;
  bool m_keys_for_focus = false;
};

// The backend as the seam creates it.
std::unique_ptr<Backend> open_backend(std::string& error);

}  // namespace os2::desktop::x11
