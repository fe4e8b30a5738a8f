// What becomes of the key events that reach this client through its key
// grabs (pure: no X). The grabs are passive and asynchronous: the server
// hands a claimed chord's key press to this client instead of the focused
// program and keeps the whole keyboard for it until that key is released.
// Every key still reaches the hook first (as a raw event, or, while this
// client's own grab holds the keyboard and the server sends it no raw
// events, as the grabbed event itself); GrabbedKeys is told the hook's
// answer for each press and decides, for each key event the grab brought:
//   - the hook swallowed the press: the press, its repeats and its release
//     stay here (the focused program never sees the key);
//   - the hook passed the press on and it started the grab: the grab is
//     ended and the press sent on to the focused program at once;
//   - any other key the grab brought (typed while a claimed key is held):
//     kept in order and sent on once the claimed key is released and the
//     server has ended the grab, so the focused program sees every key it
//     would have seen, in order, only later.
// Keys sent on are pressed through XTest; a key pressed that way is
// released the same way when the real key is released. A key whose press
// reached the focused program directly (a modifier held before the chord)
// and whose release the grab brought cannot be released through XTest (the
// server drops the release of a key that XTest does not hold down): that
// release is sent to the focused window as a synthetic event; the server's
// own keyboard state is right in any case. Likewise a passed-on press that an
// XTest device holds down itself (another client's XTest key, as xdotool's)
// cannot be pressed again through XTest (the server takes that for a
// repeat and drops it): it goes to the focused window as a synthetic press. The server's grab
// ends with the release of the key that started it; when that release comes
// as a raw event only (the grab had already ended), the next key event says
// so and what was kept is sent on then.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

namespace os2::desktop::x11 {

class GrabbedKeys {
 public:
  struct Step {
    enum class Kind : uint8_t { end_grab, press, release, press_to_focus, release_to_focus } kind;
    uint8_t keycode = 0;
    uint16_t state = 0;  // the modifier state of the event brought (*_to_focus)
  };
  // At most this many key events are kept while a claimed key is held; later
  // ones are sent on at once (ending the grab) rather than lost.
  static constexpr std::size_t kKeptLimit = 128;
  // The steps of one event, to be carried out in order: at most the kept
  // events, an end of the grab and the event itself.
  struct Steps {
    std::array<Step, kKeptLimit + 2> items{};
    std::size_t count = 0;
    void add(Step step) { items[count++] = step; }
    const Step* begin() const { return items.data(); }
    const Step* end() const { return items.data() + count; }
  };

  // A raw key event, before the hook sees it.
  Steps raw_event(uint8_t keycode, bool press);
  // The hook's answer for a key press, before the event that the grab brings
  // for it is handled; from_xtest: the press came from an XTest device, which
  // then holds the key itself.
  void answered(uint8_t keycode, bool swallowed, bool from_xtest = false);
  // A key event that reached this client through a grab, with its state.
  Steps grabbed(uint8_t keycode, bool press, uint16_t state = 0);
  // Forgets everything (the keyboard stopped, the claims changed).
  void reset();

 private:
  enum class Answer : uint8_t { none, swallowed, passed_on };
  void settle(Steps& steps);
  void end_grab(Steps& steps);
  void send_kept(Steps& steps);
  void keep(Step step, Steps& steps);
  Step release_of(uint8_t keycode, uint16_t state);

  std::array<Answer, 256> m_press_answer{};
  std::bitset<256> m_from_xtest;  // the last press of the key came from an XTest device
  std::bitset<256> m_withheld;  // pressed and swallowed: the rest of the key stays here
  std::bitset<256> m_sent;      // pressed through XTest, not yet released there
  bool m_grabbed = false;       // the server gives this client the keyboard
  uint8_t m_grab_key = 0;       // the key whose release ends that
  bool m_grab_release_seen = false;  // its raw release came, the grab's not yet
  bool m_grab_from_xtest = false;    // the grab's key came from an XTest keyboard
  std::array<Step, kKeptLimit> m_kept{};
  std::size_t m_kept_count = 0;
};

}  // namespace os2::desktop::x11
