// The error box of chordlet and the one buffer in which error texts are
// formatted.
#pragma once

#include <os2/os2.h>

#include <cstddef>

// Every error text built from a format is formatted here; a text is cut to
// kMessageBufferSize - 1 characters so that it always fits.
inline constexpr std::size_t kMessageBufferSize = 2048;
extern char g_messageBuffer[kMessageBufferSize];

// Formats into the message buffer and returns it. Profile text is only ever
// passed as an argument, never as the format.
char* FormatMessageText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The body of an error box is cut to this many characters before the error
// number is appended.
inline constexpr std::size_t kErrorBodyLimit = 512;
inline constexpr ULONG kErrorBoxStyle = MB_OK | MB_ERROR | MB_MOVEABLE;

// Shows an application-modal error box: the body (cut to kErrorBodyLimit
// characters), a new line and the thread's last PM error. Returns the result
// of WinMessageBox.
LONG ErrorBox(PCSZ caption, PCSZ body);

// The same with the signature that SetStringListErrorBox expects.
LONG StringListErrorBox(PCSZ caption, PSZ body);

// The function that shows the box; tests replace it to capture boxes.
using MessageBoxFunction = ULONG (*)(HWND parent, HWND owner, PCSZ text, PCSZ caption, ULONG id, ULONG style);
MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function);
