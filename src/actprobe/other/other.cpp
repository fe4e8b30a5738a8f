#include "other.h"

#include <os2/dos.h>

#include <cstring>

namespace {

constexpr ULONG kHighTone = 500;  // Hz
constexpr ULONG kLowTone = 100;   // Hz
constexpr ULONG kToneLength = 200;  // ms

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

LONG IsSpace(UCHAR c) { return c == 8 || c == 9 || c == 10 || c == 13 || c == 32 ? 1 : 0; }

LONG IsEmpty(PCSZ text) {
  if (text == nullptr) return 1;
  for (; *text != '\0'; ++text) {
    if (!IsSpace(static_cast<UCHAR>(*text))) return 0;
  }
  return 1;
}

LONG IsNumber(PCSZ text) {
  if (text == nullptr) return 1;
  for (; *text != '\0'; ++text) {
    if (!is_digit(*text)) return 0;
  }
  return 1;
}

PSZ DelEndSpaces(PSZ text) {
  if (text == nullptr) return text;
  size_t end = std::strlen(text);
  while (end > 0 && IsSpace(static_cast<UCHAR>(text[end - 1]))) --end;
  text[end] = '\0';
  return text;
}

PSZ DelBegSpaces(PSZ text) {
  if (text == nullptr) return text;
  size_t length = std::strlen(text);
  size_t skip = 0;
  while (skip < length && IsSpace(static_cast<UCHAR>(text[skip]))) ++skip;
  if (skip > 0) std::memmove(text, text + skip, length - skip + 1);
  return text;
}

PSZ DelSpaces(PSZ text) { return DelBegSpaces(DelEndSpaces(text)); }

void BeepBeep(LONG count) {
  for (LONG i = 0; i < count; ++i) {
    DosBeep(kHighTone, kToneLength);
    DosBeep(kLowTone, kToneLength);
  }
}
