#include "errorbox.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "program.h"

char g_messageBuffer[kMessageBufferSize];

namespace {

constexpr char kErrorTextFormat[] = "%s\nError number is %lXh(%ld)";

MessageBoxFunction g_messageBox = &WinMessageBox;

}  // namespace

char* FormatMessageText(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // vsnprintf cuts at kMessageBufferSize - 1 characters and always ends the text.
  std::vsnprintf(g_messageBuffer, sizeof g_messageBuffer, format, arguments);
  va_end(arguments);
  return g_messageBuffer;
}

LONG ErrorBox(PCSZ caption, PCSZ body) {
  // Read the error first: the calls below may set another one.
  ERRORID error = WinGetLastError(g_program.hab);
  std::string shown(body != nullptr ? body : "");
  if (shown.size() > kErrorBodyLimit) shown.resize(kErrorBodyLimit);
  char text[kErrorBodyLimit + 64];
  std::snprintf(text, sizeof text, kErrorTextFormat, shown.c_str(), static_cast<unsigned long>(error),
                static_cast<long>(static_cast<LONG>(error)));
  ULONG id = g_program.nextBoxId++;
  return static_cast<LONG>(g_messageBox(HWND_DESKTOP, HWND_DESKTOP, text, caption, id, kErrorBoxStyle));
}

LONG StringListErrorBox(PCSZ caption, PSZ body) { return ErrorBox(caption, body); }

MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function) {
  MessageBoxFunction previous = g_messageBox;
  g_messageBox = function != nullptr ? function : &WinMessageBox;
  return previous;
}
