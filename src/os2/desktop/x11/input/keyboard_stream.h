// The raw key stream of the x11 desktop made into keyboard messages: releases
// of keys that are not down are dropped, repeats are made by the schedule,
// and the one key translator makes the scan codes and flags (X keycode - 8 is
// the evdev code). Pure: the caller gives the times and the layout's
// characters, so transcripts can check it.
#pragma once

#include <os2/types.h>

#include <cstdint>
#include <optional>

#include "desktop/keys/key_translator.h"
#include "desktop/x11/input/repeat_schedule.h"

namespace os2::desktop::x11 {

class KeyboardStream {
 public:
  using TimePoint = RepeatSchedule::TimePoint;

  void configure(const RepeatSchedule::Settings& settings) { m_repeats.configure(settings); }

  // character: what the user's layout gives for the key now (nullopt: the
  // translator's US table).
  std::optional<KeyMessage> press(uint8_t keycode, TimePoint now, std::optional<USHORT> character);
  std::optional<KeyMessage> release(uint8_t keycode, std::optional<USHORT> character);

  // The key whose repeat is due at now, if any (the next one is then
  // scheduled); its message is made by repeat().
  std::optional<uint8_t> due_repeat(TimePoint now) { return m_repeats.take_repeat(now); }
  std::optional<KeyMessage> repeat(uint8_t keycode, std::optional<USHORT> character);
  std::optional<TimePoint> next_repeat() const { return m_repeats.next_repeat(); }

  // Forgets every held key and the repeat.
  void reset();

 private:
  RepeatSchedule m_repeats;
  KeyTranslator m_translator;
};

}  // namespace os2::desktop::x11
