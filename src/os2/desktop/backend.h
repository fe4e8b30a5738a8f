// The desktop backend seam. A backend owns what the whole desktop shares: the
// switch list, the pointer, system-wide keyboard input, message-box
// presentation, beeps. The window system (src/os2/pm) owns windows, queues,
// focus and z-order of this process and calls down through this interface;
// a backend calls up only through the funnel functions declared at the end.
//
// Backends: "memory" (in-process; the default without a display) and "x11"
// (the default with DISPLAY set, when built). The backend is chosen once, at
// first use, by OS2_DESKTOP.
#pragma once

#include <os2/key_chords.h>
#include <os2/pm.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/desktop_export.h"
#include "desktop/frame_picture.h"

namespace os2::desktop {

struct MessageBoxRequest {
  std::string_view caption;
  std::string_view text;  // as the box shows it
  ULONG id;               // window id given to WinMessageBox
  ULONG style;            // MB_* as given
  HWND owner = NULLHANDLE;  // the box's owner window, if any (a desktop may keep the box above its frame)
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::string_view name() const = 0;
  // Names the desktop in use, the same for every spelling of it (used to name per-desktop locks)
  virtual std::string desktop_identity() = 0;
  // Whether a key that no input hook took belongs to this process's focus
  // window. On the memory desktop every key is the process's own; on a real
  // desktop only keys typed into one of the process's own on-screen windows
  // are, so a system-wide key never reaches its windows' accelerators.
  virtual bool keys_reach_own_windows() const { return true; }

  // Shows a box and returns the MBID_* answer. Called from any thread, also
  // one without a message queue.
  virtual ULONG message_box(const MessageBoxRequest& request) = 0;
  // Sounds a tone and returns after its duration.
  virtual void beep(ULONG frequency, ULONG duration) = 0;

  virtual POINTL pointer_position() = 0;
  virtual void set_pointer_position(POINTL position) = 0;

  // System-wide keyboard input is read while at least one HK_INPUT hook is
  // installed on the system queue, and for a grace period after the last one
  // goes (the window system holds the keys meanwhile for the next hook); each
  // key becomes a WM_CHAR QMSG handed to deliver_keyboard_message(). Both calls may come from any thread, also from
  // a hook running on the reader thread; stop_keyboard() does not wait for a
  // delivery already under way, so the caller may hold its own locks.
  virtual void start_keyboard() = 0;
  virtual void stop_keyboard() = 0;
  // The key chords the process's input hook may swallow, replacing the set
  // before (empty: none). A desktop that can keep them from the other
  // programs does, and says on standard error what it cannot; the default
  // keeps nothing from anyone.
  virtual void claim_key_chords(std::vector<KeyChord> /*chords*/) {}

  // The switch list. Handles are never 0; order is the switch-list order.
  virtual HSWITCH add_switch_entry(const SWCNTRL& control) = 0;
  virtual bool remove_switch_entry(HSWITCH handle) = 0;
  virtual std::vector<SWENTRY> switch_entries() = 0;
  virtual bool query_switch_entry(HSWITCH handle, SWCNTRL& control) = 0;
  virtual bool change_switch_entry(HSWITCH handle, const SWCNTRL& control) = 0;
  // Brings the entry's program to the front (through the window system for
  // windows of this process).
  virtual bool switch_to(HSWITCH handle) = 0;

  // Other programs' windows. A desktop that has them hands them out as HWNDs
  // of their own kind (kForeignWindowKind in the top four bits), so they never
  // clash with the window system's handles; the window system routes every
  // call on such a handle here (src/os2/pm/foreign_windows.cpp), with its lock
  // released. A handle stays valid while its window lives and is never given
  // to another window. Calls returning ULONG give 0 or the PM error number.
  // The defaults describe a desktop without other programs' windows.
  virtual bool foreign_window_exists(HWND /*hwnd*/) { return false; }
  // Position and size in desktop coordinates (origin bottom left, frame
  // included) and the SWP_MINIMIZE, SWP_MAXIMIZE and SWP_HIDE state.
  virtual ULONG query_foreign_window_pos(HWND /*hwnd*/, SWP& /*swp*/) { return PMERR_INVALID_HWND; }
  virtual ULONG query_foreign_class_name(HWND /*hwnd*/, std::string& /*name*/) { return PMERR_INVALID_HWND; }
  virtual ULONG query_foreign_window_text(HWND /*hwnd*/, std::string& /*text*/) { return PMERR_INVALID_HWND; }
  // The foreign children of a foreign window, or the other programs'
  // top-level windows for HWND_DESKTOP; topmost first.
  virtual ULONG foreign_children(HWND parent, std::vector<HWND>& children) {
    children.clear();
    return parent == HWND_DESKTOP ? 0 : PMERR_INVALID_HWND;
  }
  // The desktop's active window when it belongs to another program, else
  // NULLHANDLE (then this process's own focus and active window count).
  virtual HWND foreign_active_window() { return NULLHANDLE; }
  // Makes the window's top-level window the active one (restoring it when
  // minimised).
  virtual ULONG activate_foreign_window(HWND /*hwnd*/) { return PMERR_INVALID_HWND; }
  // WinSetWindowPos on another program's window (swp.hwnd): every change of
  // swp.fl made, or none and the PM error; never a part of the request.
  virtual ULONG set_foreign_window_pos(const SWP& /*swp*/) { return PMERR_INVALID_HWND; }
  // The desktop's size in pixels, as it is now (a real screen changes with
  // monitors); zero: the window system's own default. Any thread, no lock.
  struct DesktopSize {
    LONG cx = 0;
    LONG cy = 0;
  };
  virtual DesktopSize desktop_size() { return {}; }
  // A message to another program's window, done as what a person would do;
  // sent = true for WinSendMsg, which returns once the request has reached
  // the desktop.
  virtual ULONG foreign_message(HWND /*hwnd*/, ULONG /*msg*/, MPARAM /*mp1*/, MPARAM /*mp2*/, bool /*sent*/) {
    return PMERR_INVALID_HWND;
  }
  // SC_TASKMANAGER: shows the desktop's window list, where it has one.
  virtual void show_window_list() {}

  // The process's own frames on screen. A desktop that shows them puts each
  // top-level frame on screen as a window of its own, with what the
  // frame's windows painted inside; the defaults describe a desktop that
  // shows nothing (the memory desktop). The window system tells the desktop
  // that a frame changed or went; the desktop reads the frame back through
  // os2::pm::frame_picture() on a thread of its own and reports what the user
  // does through the frame funnel below. These calls only queue work and
  // return, so the window system may make them with its lock held.
  virtual bool presents_frames() const { return false; }
  virtual void frame_changed(HWND /*frame*/) {}
  virtual void frame_destroyed(HWND /*frame*/) {}
  // Shows a pull-down or pop-up menu with its top left corner at a desktop
  // position; the user's choice comes back through os2::pm::choose_menu_item().
  // initial_item: the item to select first, or 0.
  virtual void show_menu(HWND /*menu*/, POINTL /*position*/, USHORT /*initial_item*/) {}
  // WM_TRACKFRAME: lets the user move (TF_MOVE) or size the frame with the
  // pointer. False when the desktop cannot.
  virtual bool track_frame(HWND /*frame*/, USHORT /*flags*/) { return false; }
};

// The handle kind of other programs' windows (bits 28..31 of the HWND); the
// window system's own kinds are below it.
inline constexpr ULONG kForeignWindowKind = 6;
constexpr bool is_foreign_window_handle(HWND hwnd) { return (hwnd >> 28) == kForeignWindowKind; }

// The process's backend, created at first use and never destroyed (threads
// may still use it while the process exits).
Backend& backend();

// False when the desktop chosen could not be opened (its reason was written
// to standard error); WinInitialize then fails. Creates the backend.
bool desktop_opened();

// Sounds a tone through the process's backend and returns after its duration
// (the sink of DosBeep).
void beep(ULONG frequency, ULONG duration);

}  // namespace os2::desktop

// Up-calls into the window system, implemented in src/os2/pm.
namespace os2::pm {

// Runs the installed HK_INPUT hooks (newest first) on a keyboard message; if
// none swallows it, posts it to the focus window of this process (where
// accelerators turn it into WM_COMMAND). Returns TRUE when a hook swallowed it,
// and for a key held for the next system hook (one is being replaced).
OS2_DESKTOP_EXPORT BOOL deliver_keyboard_message(QMSG& message);

// Posts WM_CLOSE to every frame of this process that has a switch-list entry
// (SIGTERM and SIGINT). Safe to call from an ordinary thread, not from a
// signal handler.
OS2_DESKTOP_EXPORT void post_close_to_main_frames();

// Makes a frame of this process the active, topmost, focused window, as a
// switch to its program does.
OS2_DESKTOP_EXPORT void activate_frame(HWND frame);

// Runs work (a message box waiting for the user) on a thread of its own while
// the calling thread, when it has a message queue, answers the messages
// other threads send to it; so a thread that shows a box never keeps a
// sender (a hook on the desktop's reader, another window's thread) waiting
// for the user. Posted messages wait, as for any modal wait.
OS2_DESKTOP_EXPORT void run_answering_sends(const std::function<void()>& work);

// The frame funnel: what a desktop that presents frames reports of the user.
// Called with no lock of the desktop held that the window system's procedures
// could need. Exported, so that the window system's tests can stand in for a
// desktop.

// The frame as it is now (exists = false once it is gone).
OS2_API desktop::FramePicture frame_picture(HWND frame);
// The menu's items; owner-drawn items are measured and drawn by their owner
// first (WM_MEASUREITEM, WM_DRAWITEM), so call it on a thread that may wait.
OS2_API desktop::MenuPicture menu_picture(HWND menu);
// The user chose an item of a menu shown by show_menu() or of a frame's menu
// bar: posts the WM_COMMAND, WM_SYSCOMMAND or WM_HELP the item gives to the
// menu's owner. False for a disabled, separator or submenu item.
OS2_API bool choose_menu_item(HWND menu, USHORT id);
// The user moved or sized the frame (desktop coordinates): the window system
// takes the new rectangle and sends WM_MOVE / WM_SIZE as for WinSetWindowPos.
OS2_API void frame_placed_by_user(HWND frame, LONG x, LONG y, LONG cx, LONG cy);
// The user minimised (SWP_MINIMIZE), maximised (SWP_MAXIMIZE) or restored (0)
// the frame; normal is the frame's rectangle in its normal state (desktop
// coordinates), which restoring returns to; an empty one leaves the window
// system's own.
OS2_API void frame_state_by_user(HWND frame, ULONG state, const RECTL& normal);
// The user asked to close the frame (the window manager's close).
OS2_API void frame_close_by_user(HWND frame);
// The frame became the desktop's active window (true) or stopped being it.
OS2_API void frame_activated_by_user(HWND frame, bool active);
// A pointer button message (WM_BUTTON1DOWN, WM_BUTTON1UP, WM_BUTTON2DOWN,
// WM_BUTTON2UP, WM_BUTTON1DBLCLK, ...) at a point in frame coordinates: goes
// to the innermost visible window there, in its own coordinates.
OS2_API void pointer_message_by_user(HWND frame, ULONG msg, POINTL point);

}  // namespace os2::pm
