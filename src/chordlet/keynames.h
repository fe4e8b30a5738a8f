// The key-name table: the names by which the profile knows keys, and their
// scan codes.
#pragma once

#include <os2/types.h>

#include <array>

struct KeyName {
  const char* name;
  UCHAR scanCode;
};

inline constexpr std::size_t kKeyNameCount = 105;
extern const std::array<KeyName, kKeyNameCount> kKeyNames;

// Names of keys beyond the PC keyboard (volume, media, F13-F24, ...) and of
// the keypad slash, which the table above names like the main one. Looked up
// after kKeyNames, so no name there changes its meaning.
inline constexpr std::size_t kExtraKeyNameCount = 31;
extern const std::array<KeyName, kExtraKeyNameCount> kExtraKeyNames;

// The scan code of the first row whose name equals the given one without
// regard to letter case (kKeyNames, then kExtraKeyNames); 0 when none does.
LONG LookupKeyName(PCSZ name);

// The name a profile reaches the key by (the first row of that scan code
// whose name leads back to it), or null when the key has no name.
PCSZ KeyNameOf(UCHAR scanCode);
