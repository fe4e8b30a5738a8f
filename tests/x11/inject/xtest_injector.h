// Exact input through the XTest extension: key presses and releases by X
// keycode, pointer buttons and motion, and nothing else (no implied
// modifier presses or releases, no pauses of its own). Keycodes are evdev
// codes plus 8 (Xvfb's evdev keymap).
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace x11_test {

// X keycodes of the keys the tests use (evdev code + 8).
namespace keycode {
inline constexpr uint8_t kEscape = 9;
inline constexpr uint8_t kReturn = 36;
inline constexpr uint8_t kControlL = 37;
inline constexpr uint8_t kA = 38;
inline constexpr uint8_t kS = 39;
inline constexpr uint8_t kD = 40;
inline constexpr uint8_t kF = 41;
inline constexpr uint8_t kH = 43;
inline constexpr uint8_t kJ = 44;
inline constexpr uint8_t kShiftL = 50;
inline constexpr uint8_t kAltL = 64;
inline constexpr uint8_t kF1 = 67;
inline constexpr uint8_t kF12 = 96;
inline constexpr uint8_t kControlR = 105;
inline constexpr uint8_t kUp = 111;
inline constexpr uint8_t kDown = 116;
inline constexpr uint8_t kSuperL = 133;
inline constexpr uint8_t kSuperR = 134;
inline constexpr uint8_t kMenu = 135;
}  // namespace keycode

// One step of an input script; its text form (x11-inject's arguments):
//   +N press keycode N       -N release it      N  press and release
//   hold:N:MS  press, wait MS milliseconds, release
//   sleep:MS   wait          button:B  click pointer button B
//   +button:B / -button:B    press / release button B
//   move:X,Y   pointer to root position X,Y
struct InjectStep {
  enum class Kind { kPress, kRelease, kSleep, kButtonPress, kButtonRelease, kMove } kind;
  int value = 0;  // keycode, button, milliseconds or x
  int y = 0;
};
// Parses a script; throws std::invalid_argument naming the bad word.
std::vector<InjectStep> parse_script(const std::vector<std::string>& words);
std::vector<InjectStep> parse_script(const std::string& text);  // words separated by blanks

class XTestInjector {
 public:
  // Connects to the display (empty: DISPLAY); throws std::runtime_error when
  // it cannot, or when the server has no XTest.
  explicit XTestInjector(const std::string& display = "");
  ~XTestInjector();
  XTestInjector(const XTestInjector&) = delete;
  XTestInjector& operator=(const XTestInjector&) = delete;

  // press, release, button_*, move queue their event; flush() or sync()
  // sends the queue. tap() sends at once.
  void press(uint8_t keycode);
  void release(uint8_t keycode);
  void tap(uint8_t keycode) {
    press(keycode);
    release(keycode);
    flush();
  }
  void button_press(uint8_t button);
  void button_release(uint8_t button);
  void move(int x, int y);
  // Turns every lock (Caps Lock, Num Lock, ...) off through XKB, as if the
  // keyboard had just been plugged in; sends no key event.
  void clear_locks();
  // Sends what is queued.
  void flush();
  // Sends what is queued and waits until the server has handled it: after
  // sync() every injected event has been delivered, so events injected later
  // reach their clients after these. A window manager's click-to-focus grab
  // is synchronous: the server holds the pointer's events back until the
  // window manager replays the press (keys still flow), so sync() also waits
  // until the server's pointer shows the buttons and the position injected
  // (for at most kSettleLimit).
  void sync();
  static constexpr std::chrono::seconds kSettleLimit{10};
  // Runs the steps in order; a sleep syncs first, so the time between the
  // events is what the script says.
  void run(const std::vector<InjectStep>& steps);
  void run(const std::string& script) { run(parse_script(script)); }

  xcb_connection_t* connection() const { return m_connection; }

 private:
  void fake(uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0);

  xcb_connection_t* m_connection = nullptr;
  xcb_window_t m_root = 0;
  bool m_xkb = false;
  // Pointer state as injected: buttons this injector pressed or released
  // (XCB_BUTTON_MASK_* bits), those it holds down, and where it last moved
  // the pointer since the previous sync().
  uint16_t m_buttons_used = 0;
  uint16_t m_buttons_down = 0;
  std::optional<std::pair<int, int>> m_moved_to;
};

}  // namespace x11_test
