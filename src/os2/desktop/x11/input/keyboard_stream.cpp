#include "desktop/x11/input/keyboard_stream.h"

#include "desktop/x11/protocol.h"

namespace os2::desktop::x11 {
namespace {

std::optional<KeyMessage> translated(KeyTranslator& translator, uint8_t keycode, KeyAction action,
                                     std::optional<USHORT> character) {
  if (keycode < kEvdevToKeycode) return std::nullopt;
  return translator.translate(static_cast<uint16_t>(keycode - kEvdevToKeycode), static_cast<int32_t>(action),
                              character);
}

}  // namespace

std::optional<KeyMessage> KeyboardStream::press(uint8_t keycode, TimePoint now, std::optional<USHORT> character) {
  if (!m_repeats.press(keycode, now)) return std::nullopt;
  return translated(m_translator, keycode, KeyAction::press, character);
}

std::optional<KeyMessage> KeyboardStream::release(uint8_t keycode, std::optional<USHORT> character) {
  if (!m_repeats.release(keycode)) return std::nullopt;
  return translated(m_translator, keycode, KeyAction::release, character);
}

std::optional<KeyMessage> KeyboardStream::repeat(uint8_t keycode, std::optional<USHORT> character) {
  return translated(m_translator, keycode, KeyAction::repeat, character);
}

void KeyboardStream::reset() {
  m_repeats.reset();
  m_translator.reset();
}

}  // namespace os2::desktop::x11
