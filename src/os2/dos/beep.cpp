// DosBeep: validates the tone and hands it to the desktop backend, which
// sounds (or records) it and returns after its duration.
#include <os2/dos.h>

#include "desktop/backend.h"

namespace {

// The audible range the platform accepts, in hertz.
constexpr ULONG kLowestFrequency = 37;
constexpr ULONG kHighestFrequency = 32767;

}  // namespace

APIRET DosBeep(ULONG frequency, ULONG duration) {
  if (frequency < kLowestFrequency || frequency > kHighestFrequency) return ERROR_INVALID_FREQUENCY;
  os2::desktop::beep(frequency, duration);
  return NO_ERROR;
}
