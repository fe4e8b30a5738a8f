// Test-only access to the memory desktop: feed keys in-process, read the boxes
// and beeps shown, set the pointer, reset the switch list, let it present
// frames and read what the window system told it about them. On another desktop
// backend these functions do nothing and the queries return nothing.
#pragma once

#include <os2/key_chords.h>
#include <os2/pm.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace os2::testing {

struct ShownBox {
  std::string caption;
  std::string text;
  ULONG id;
  ULONG style;
};

struct SoundedBeep {
  ULONG frequency;
  ULONG duration;
};

// One frame_changed or frame_destroyed the window system reported.
struct FrameReport {
  HWND frame;
  bool destroyed;
};

// One menu the window system asked the desktop to show.
struct ShownMenu {
  HWND menu;
  POINTL position;  // desktop coordinates of its top left corner
  USHORT initial_item;
};

// The name of the process's desktop backend ("memory", "x11").
OS2_API std::string desktop_name();

// ---------------------------------------------------------------- keyboard
// Converts one evdev EV_KEY record (value 0 release, 1 press, 2 repeat) and
// hands the keyboard message to the window system on the calling thread, as
// the reader thread does for device input. Returns true when the record gave
// a message. Keys held are shared with the device reader.
OS2_API bool feed_key_event(uint16_t evdev_code, int32_t value);
// Forgets every held key.
OS2_API void reset_keyboard_state();

// Called with every keyboard message just before it is handed to the window
// system, on the delivering thread. An empty function removes the observer.
using KeyMessageObserver = std::function<void(const QMSG& message)>;
OS2_API void set_key_message_observer(KeyMessageObserver observer);

// What the window system does when the first system input hook is set and
// the last one released: start and stop reading the keyboard devices.
OS2_API void start_keyboard();
OS2_API void stop_keyboard();
// Whether the window system asked for keyboard input (start_keyboard without
// a later stop_keyboard).
OS2_API bool keyboard_started();
// Reader threads still running; after a stop it drops to 0 promptly.
OS2_API int keyboard_reader_threads();
// The key chords the process claims now (os2::claim_key_chords). The memory
// desktop only records them: every key still reaches the process's windows.
OS2_API std::vector<KeyChord> claimed_key_chords();

// ---------------------------------------------------------------- boxes, beeps, menus
// The boxes, beeps and menus of the process since the start or the last clear,
// oldest first; the most recent 1000 of each are kept.
OS2_API std::vector<ShownBox> shown_boxes();
OS2_API std::vector<SoundedBeep> sounded_beeps();
OS2_API std::vector<ShownMenu> shown_menus();
// Also forgets the frame reports.
OS2_API void clear_shown();

// ---------------------------------------------------------------- frames on screen
// Makes the memory desktop say that it shows the process's frames (off at
// start), as a desktop on screen does: the window system then lays frames out
// for it, keeps what each window painted and reports the frames' changes,
// which the desktop records (the most recent 1000, oldest first). Set it
// while no frame exists.
OS2_API void set_presents_frames(bool presents);
OS2_API std::vector<FrameReport> frame_reports();

// ---------------------------------------------------------------- pointer, switch list
OS2_API void set_pointer_position(LONG x, LONG y);
// Drops every switch-list entry; their handles stay invalid.
OS2_API void reset_switch_list();

}  // namespace os2::testing
