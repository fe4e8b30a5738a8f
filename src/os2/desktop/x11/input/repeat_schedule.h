// The raw key stream made whole: XInput raw events carry no auto-repeats, so
// repeats are made here the way the X server makes them (XKB's delay and
// interval, its per-key repeat mask; only the key pressed last repeats, and
// only until it is released), and releases of keys that are not down are
// dropped (injectors send duplicate releases). Pure: time comes in as data.
#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <optional>

namespace os2::desktop::x11 {

class RepeatSchedule {
 public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;

  struct Settings {
    bool enabled = true;                   // XKB's RepeatKeys control
    std::chrono::milliseconds delay{660};  // from the press to the first repeat
    std::chrono::milliseconds interval{40};
    std::bitset<256> repeating;  // by X keycode
  };

  // A repeat under way goes on with the new timing if its key still repeats.
  void configure(const Settings& settings);

  // Whether the event is passed on. A press of a key already down is passed
  // on and leaves the repeat as it is; a release of a key not down is not.
  bool press(uint8_t keycode, TimePoint now);
  bool release(uint8_t keycode);

  // When the next repeat is due, if a key repeats.
  std::optional<TimePoint> next_repeat() const;
  // The key that repeats at now, if its repeat is due; the one after is then
  // scheduled an interval later (never in the past: a late reader catches up
  // by one repeat, not a burst).
  std::optional<uint8_t> take_repeat(TimePoint now);

  bool is_down(uint8_t keycode) const { return m_down.test(keycode); }
  // Forgets every held key and the repeat.
  void reset();

 private:
  Settings m_settings;
  std::bitset<256> m_down;
  std::optional<uint8_t> m_repeating_key;
  TimePoint m_due{};
};

}  // namespace os2::desktop::x11
