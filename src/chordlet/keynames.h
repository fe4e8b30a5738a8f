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

// The scan code of the first row whose name equals the given one without
// regard to letter case; 0 when none does.
LONG LookupKeyName(PCSZ name);
