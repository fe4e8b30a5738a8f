#include "desktop/x11/input/repeat_schedule.h"

namespace os2::desktop::x11 {

namespace {

// A repeat never comes sooner after the one before (an interval of 0 would
// make the reader spin).
constexpr std::chrono::milliseconds kShortestInterval{1};

}  // namespace

void RepeatSchedule::configure(const Settings& settings) {
  m_settings = settings;
  if (m_settings.interval < kShortestInterval) m_settings.interval = kShortestInterval;
  if (m_repeating_key && (!m_settings.enabled || !m_settings.repeating.test(*m_repeating_key))) {
    m_repeating_key.reset();
  }
}

bool RepeatSchedule::press(uint8_t keycode, TimePoint now) {
  if (m_down.test(keycode)) return true;
  m_down.set(keycode);
  if (m_settings.enabled && m_settings.repeating.test(keycode)) {
    m_repeating_key = keycode;
    m_due = now + m_settings.delay;
  }
  return true;
}

bool RepeatSchedule::release(uint8_t keycode) {
  if (!m_down.test(keycode)) return false;
  m_down.reset(keycode);
  if (m_repeating_key == keycode) m_repeating_key.reset();
  return true;
}

std::optional<RepeatSchedule::TimePoint> RepeatSchedule::next_repeat() const {
  if (!m_repeating_key) return std::nullopt;
  return m_due;
}

std::optional<uint8_t> RepeatSchedule::take_repeat(TimePoint now) {
  if (!m_repeating_key || now < m_due) return std::nullopt;
  m_due += m_settings.interval;
  if (m_due <= now) m_due = now + m_settings.interval;
  return m_repeating_key;
}

void RepeatSchedule::reset() {
  m_down.reset();
  m_repeating_key.reset();
}

}  // namespace os2::desktop::x11
