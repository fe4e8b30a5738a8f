#include "desktop/keys/key_translator.h"

#include <os2/pm.h>

#include "desktop/keys/key_codes.h"

namespace os2::desktop {
namespace {

// Every key message of real input counts one stroke.
constexpr ULONG kRepeatCount = 1;

// The keys that make KC_CTRL, KC_ALT and KC_SHIFT: either of each pair.
constexpr UCHAR kLeftCtrl = 29;
constexpr UCHAR kRightCtrl = 91;
constexpr UCHAR kLeftAlt = 56;
constexpr UCHAR kRightAlt = 94;
constexpr UCHAR kLeftShift = 42;
constexpr UCHAR kRightShift = 54;

}  // namespace

std::optional<KeyMessage> KeyTranslator::translate(uint16_t evdev_code, int32_t value,
                                                   std::optional<USHORT> layout_character) {
  const UCHAR scan = scan_code_for(evdev_code);
  if (scan == 0) return std::nullopt;
  if (value != static_cast<int32_t>(KeyAction::release) && value != static_cast<int32_t>(KeyAction::press) &&
      value != static_cast<int32_t>(KeyAction::repeat)) {
    return std::nullopt;
  }
  const auto action = static_cast<KeyAction>(value);
  HeldKey& key = m_keys[scan];

  USHORT flags = KC_SCANCODE;
  if (action == KeyAction::release) {
    flags |= KC_KEYUP;
    // A release without a press seen first (the key went down before we
    // started reading) is passed on, but it was not down and is not lone.
    if (key.down) {
      flags |= KC_PREVDOWN;
      if (!key.joined) flags |= KC_LONEKEY;
    }
    key = HeldKey{};
  } else if (key.down) {
    // A repeat, or a press of a key already down: the key was down before.
    flags |= KC_PREVDOWN;
  } else {
    // A key going down spoils the lone release of every key held now.
    for (HeldKey& other : m_keys) {
      if (other.down) other.joined = true;
    }
    key.down = true;
    key.joined = false;
    // A repeat whose press we did not see: held since before we knew, so its
    // release is not known to be lone.
    if (action == KeyAction::repeat) {
      flags |= KC_PREVDOWN;
      key.joined = true;
    }
  }
  flags |= modifier_flags();

  const KeyMeaning meaning = key_meaning(scan);
  const bool shifted = (flags & KC_SHIFT) != 0;
  const USHORT character =
      layout_character ? *layout_character : (shifted ? meaning.shifted_character : meaning.character);
  const USHORT virtual_key = shifted ? meaning.shifted_virtual_key : meaning.virtual_key;
  if (character != 0) flags |= KC_CHAR;
  if (virtual_key != 0) flags |= KC_VIRTUALKEY;

  KeyMessage message{};
  message.mp1 = flags | (kRepeatCount << 16) | (static_cast<ULONG>(scan) << 24);
  message.mp2 = character | (static_cast<ULONG>(virtual_key) << 16);
  return message;
}

void KeyTranslator::reset() { m_keys.fill(HeldKey{}); }

USHORT KeyTranslator::modifier_flags() const {
  USHORT flags = 0;
  if (is_down(kLeftCtrl) || is_down(kRightCtrl)) flags |= KC_CTRL;
  if (is_down(kLeftAlt) || is_down(kRightAlt)) flags |= KC_ALT;
  if (is_down(kLeftShift) || is_down(kRightShift)) flags |= KC_SHIFT;
  return flags;
}

}  // namespace os2::desktop
