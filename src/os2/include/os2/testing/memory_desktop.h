// Test-only access to the memory desktop: feed keys in-process, read the boxes
// and beeps shown, set the pointer, reset the switch list. On another desktop
// backend these functions do nothing and the queries return nothing.
#pragma once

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

// ---------------------------------------------------------------- boxes, beeps
// The boxes and beeps of the process since the start or the last clear, oldest
// first; the most recent 1000 of each are kept.
OS2_API std::vector<ShownBox> shown_boxes();
OS2_API std::vector<SoundedBeep> sounded_beeps();
OS2_API void clear_shown();

// ---------------------------------------------------------------- pointer, switch list
OS2_API void set_pointer_position(LONG x, LONG y);
// Drops every switch-list entry; their handles stay invalid.
OS2_API void reset_switch_list();

}  // namespace os2::testing
