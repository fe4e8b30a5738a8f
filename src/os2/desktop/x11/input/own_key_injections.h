// The keys this process itself presses and releases through XTest (a key the
// hook passed on, sent on to the focused program), told apart from every
// other key so that they never reach the process's own hooks a second time.
// The server carries out an XTest request at once, so the raw event it makes
// carries that request's sequence number; a no-op request sent right after
// makes every later event carry a later number, and an injection that made
// no event (a release of a key that was not down) is forgotten then.
// Pure; reader thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace os2::desktop::x11 {

class OwnKeyInjections {
 public:
  // At most this many injections wait for their event; more are not told
  // apart (they come only from a burst of keys typed while a chord is held).
  static constexpr std::size_t kLimit = 64;

  void note(uint16_t sequence, uint8_t keycode, bool press) {
    if (m_count < m_entries.size()) m_entries[m_count++] = Entry{sequence, keycode, press};
  }

  // True when the raw key event was made by a noted injection (which is then
  // forgotten). Injections older than the event are forgotten.
  bool take(uint16_t event_sequence, uint8_t keycode, bool press) {
    bool own = false;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_count; ++i) {
      const Entry entry = m_entries[i];
      const auto age = static_cast<uint16_t>(event_sequence - entry.sequence);
      if (age != 0 && age < 0x8000) continue;  // a later request was done before this event
      if (!own && age == 0 && entry.keycode == keycode && entry.press == press) {
        own = true;
        continue;
      }
      m_entries[kept++] = entry;
    }
    m_count = kept;
    return own;
  }

  void clear() { m_count = 0; }

 private:
  struct Entry {
    uint16_t sequence;
    uint8_t keycode;
    bool press;
  };
  std::array<Entry, kLimit> m_entries{};
  std::size_t m_count = 0;
};

}  // namespace os2::desktop::x11
