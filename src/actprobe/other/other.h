// Text helpers shared by chordlet and actprobe, and the beep signal for
// failures that happen before any window exists.
//
// White space, for every helper here, is exactly the bytes 8 (backspace),
// 9 (tab), 10 (line feed), 13 (carriage return) and 32 (blank). A null text
// is treated as the empty text.
#pragma once

#include <os2/types.h>

OS2_BEGIN_DECLS

// 1 when c is white space, else 0.
LONG IsSpace(UCHAR c);
// 1 when every character is white space (the empty text included), else 0.
LONG IsEmpty(PCSZ text);
// 1 when every character is a digit 0 to 9 (the empty text included), else 0.
LONG IsNumber(PCSZ text);

// Trim in place and return the same text.
PSZ DelEndSpaces(PSZ text);
PSZ DelBegSpaces(PSZ text);
PSZ DelSpaces(PSZ text);

// Sounds count times a 500 Hz tone of 200 ms followed by a 100 Hz tone of
// 200 ms; a count of 0 or less sounds nothing. Callers use the count as a
// code the user can hear.
void BeepBeep(LONG count);

OS2_END_DECLS
