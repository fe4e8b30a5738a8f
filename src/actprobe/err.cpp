#include "err.h"

#include <cstdio>

#include "actprobe.h"

namespace {

constexpr char kErrorFormat[] = "%.*s\nError number is %Xh(%d)";
constexpr ULONG kErrorBoxId = 11;
constexpr ULONG kErrorBoxStyle = MB_OK | MB_ERROR | MB_MOVEABLE;

}  // namespace

ULONG WinPerror(PCSZ Title, PCSZ Text) {
  // Read the error before any other call can replace it.
  const ERRORID error = WinGetLastError(habMain);
  // The error number is shown as the platform's 16-bit signed value, in hex
  // (as a C int would print) and in decimal.
  const int number = static_cast<SHORT>(error & 0xFFFF);
  char Buf[kWinPerrorBufferSize];
  std::snprintf(Buf, sizeof Buf, kErrorFormat, kWinPerrorTextMax, Text ? Text : "",
                static_cast<unsigned>(number), number);
  return WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, Buf, Title, kErrorBoxId, kErrorBoxStyle);
}
