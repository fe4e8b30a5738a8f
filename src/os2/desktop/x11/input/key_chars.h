// The characters of the user's own keyboard layout, from the server's XKB
// keymap and state through xkbcommon. Used on the reader thread only.
#pragma once

#include <os2/types.h>
#include <xcb/xcb.h>

#include <bitset>
#include <cstdint>
#include <optional>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace os2::desktop::x11 {

class KeyCharacters {
 public:
  KeyCharacters();
  ~KeyCharacters();
  KeyCharacters(const KeyCharacters&) = delete;
  KeyCharacters& operator=(const KeyCharacters&) = delete;

  // (Re)loads the keymap and state of an XKB keyboard device. False when the
  // server does not give them; the characters are then the US table's.
  bool load(xcb_connection_t* xcb, int32_t device);

  // The state as XKB's StateNotify reports it.
  void update_state(uint8_t base_mods, uint8_t latched_mods, uint8_t locked_mods, int16_t base_group,
                    int16_t latched_group, uint8_t locked_group);

  // The character (a Unicode code point up to 0xFFFF, 0 for none) that an X
  // keycode gives in the present state; nullopt without a keymap. Control
  // does not turn letters into control characters (as on the memory desktop).
  std::optional<USHORT> character(uint8_t keycode) const;

  // The keys whose first symbol is a modifier or lock (they never repeat).
  std::bitset<256> modifier_keys() const;

 private:
  xkb_context* m_context = nullptr;
  xkb_keymap* m_keymap = nullptr;
  xkb_state* m_state = nullptr;
};

}  // namespace os2::desktop::x11
