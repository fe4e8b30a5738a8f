// What a Linux key is to the platform: its scan code, and the character and
// virtual key it gives on the US layout.
#pragma once

#include <os2/types.h>

#include <cstdint>

#include "desktop/desktop_export.h"

namespace os2::desktop {

// The scan code of an evdev key code: the set-1 scan code of the keys of a PC
// keyboard, the evdev code itself for the other keys below 256 (a few of
// them moved to free numbers); 0 for codes from 256 on (they give no key
// message).
OS2_DESKTOP_EXPORT UCHAR scan_code_for(uint16_t evdev_code);

// What a key means, by scan code. 0 means "none" in every field.
struct KeyMeaning {
  USHORT character;          // without Shift
  USHORT shifted_character;  // with Shift
  USHORT virtual_key;        // without Shift
  USHORT shifted_virtual_key;
};
KeyMeaning key_meaning(UCHAR scan_code);

}  // namespace os2::desktop
