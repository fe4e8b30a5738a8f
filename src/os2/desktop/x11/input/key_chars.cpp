#include "desktop/x11/input/key_chars.h"

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>

namespace os2::desktop::x11 {
namespace {

// Code points beyond the 16-bit character field give no character.
constexpr uint32_t kLargestCharacter = 0xFFFF;

// Modifier and lock keysyms (as X's IsModifierKey).
constexpr bool is_modifier_symbol(xkb_keysym_t symbol) {
  return (symbol >= XKB_KEY_Shift_L && symbol <= XKB_KEY_Hyper_R) ||
         (symbol >= XKB_KEY_ISO_Lock && symbol <= XKB_KEY_ISO_Level5_Lock) || symbol == XKB_KEY_Mode_switch ||
         symbol == XKB_KEY_Num_Lock;
}

}  // namespace

KeyCharacters::KeyCharacters() : m_context(xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES)) {}

KeyCharacters::~KeyCharacters() {
  xkb_state_unref(m_state);
  xkb_keymap_unref(m_keymap);
  xkb_context_unref(m_context);
}

bool KeyCharacters::load(xcb_connection_t* xcb, int32_t device) {
  if (m_context == nullptr) return false;
  xkb_keymap* keymap = xkb_x11_keymap_new_from_device(m_context, xcb, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) return false;
  xkb_state* state = xkb_x11_state_new_from_device(keymap, xcb, device);
  if (state == nullptr) {
    xkb_keymap_unref(keymap);
    return false;
  }
  xkb_state_unref(m_state);
  xkb_keymap_unref(m_keymap);
  m_keymap = keymap;
  m_state = state;
  return true;
}

void KeyCharacters::update_state(uint8_t base_mods, uint8_t latched_mods, uint8_t locked_mods, int16_t base_group,
                                 int16_t latched_group, uint8_t locked_group) {
  if (m_state == nullptr) return;
  xkb_state_update_mask(m_state, base_mods, latched_mods, locked_mods, static_cast<xkb_layout_index_t>(base_group),
                        static_cast<xkb_layout_index_t>(latched_group), locked_group);
}

std::optional<USHORT> KeyCharacters::character(uint8_t keycode) const {
  if (m_state == nullptr) return std::nullopt;
  const uint32_t code_point = xkb_keysym_to_utf32(xkb_state_key_get_one_sym(m_state, keycode));
  return static_cast<USHORT>(code_point <= kLargestCharacter ? code_point : 0);
}

std::bitset<256> KeyCharacters::modifier_keys() const {
  std::bitset<256> keys;
  if (m_keymap == nullptr) return keys;
  const xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(m_keymap), 255);
  for (xkb_keycode_t key = xkb_keymap_min_keycode(m_keymap); key <= last; ++key) {
    const xkb_keysym_t* symbols = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(m_keymap, key, 0, 0, &symbols);
    for (int index = 0; index < count; ++index) {
      if (is_modifier_symbol(symbols[index])) keys.set(key);
    }
  }
  return keys;
}

}  // namespace os2::desktop::x11
