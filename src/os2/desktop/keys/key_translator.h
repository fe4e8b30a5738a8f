// Turns Linux key records into the platform's keyboard messages. Pure: no
// devices, no clock; it only remembers which keys are held.
#pragma once

#include <os2/types.h>

#include <array>
#include <cstdint>
#include <optional>

#include "desktop/desktop_export.h"

namespace os2::desktop {

// Values of an evdev EV_KEY record.
enum class KeyAction : int32_t { release = 0, press = 1, repeat = 2 };

// The two parameters of WM_CHAR.
struct KeyMessage {
  ULONG mp1;  // flags (KC_*) | repeat count << 16 | scan code << 24
  ULONG mp2;  // character code | virtual key << 16

  USHORT flags() const { return static_cast<USHORT>(mp1 & 0xFFFF); }
  UCHAR repeat_count() const { return static_cast<UCHAR>((mp1 >> 16) & 0xFF); }
  UCHAR scan_code() const { return static_cast<UCHAR>(mp1 >> 24); }
  USHORT character() const { return static_cast<USHORT>(mp2 & 0xFFFF); }
  USHORT virtual_key() const { return static_cast<USHORT>(mp2 >> 16); }
};

class OS2_DESKTOP_EXPORT KeyTranslator {
 public:
  // Applies one EV_KEY record. Keys without a scan code and values other than
  // release, press and repeat give no message and change nothing.
  // layout_character: the character the user's keyboard layout gives for the
  // key in the present state (0: none); without it, the US table's.
  std::optional<KeyMessage> translate(uint16_t evdev_code, int32_t value,
                                      std::optional<USHORT> layout_character = std::nullopt);

  // Forgets every held key.
  void reset();

 private:
  struct HeldKey {
    bool down = false;
    // Another key went down while this one was held: its release is not lone.
    bool joined = false;
  };

  USHORT modifier_flags() const;
  bool is_down(UCHAR scan_code) const { return m_keys[scan_code].down; }

  std::array<HeldKey, 256> m_keys{};
};

}  // namespace os2::desktop
