// The section PARAMETERS: window position, size, minimised state and the two
// options. Each is a 4-byte little-endian integer in the profile.
#pragma once

#include <os2/types.h>

inline constexpr char kParametersSection[] = "PARAMETERS";

struct Parameters {
  LONG x = 100;
  LONG y = 200;
  LONG xSize = 200;
  LONG ySize = 100;
  LONG minimized = 0;
  LONG hide = 0;        // non-zero: hidden in the switch list
  LONG onKeyPress = 0;  // non-zero: ordinary keys run their macros at the press
};

// Fills the parameters from the profile, keeping the default of every value
// that cannot be read (each such value shows its own box). Always 0.
LONG ReadParameters();
// Writes the window state and the two options. Always 0.
LONG SaveParameters();
