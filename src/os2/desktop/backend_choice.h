// Which desktop backend a process runs on, from OS2_DESKTOP and DISPLAY.
#pragma once

#include <string>

namespace os2::desktop {

enum class BackendKind { memory, x11 };

struct BackendChoice {
  BackendKind kind;
  std::string warning;  // one line for standard error, or empty
};

// desktop: OS2_DESKTOP ("memory", "x11", unset or empty for the default);
// display: DISPLAY (null when unset). The default is x11 when a display is set
// and that backend is built, else memory. A request that cannot be met falls
// back to memory with a warning.
BackendChoice choose_backend(const char* desktop, const char* display, bool x11_built);

}  // namespace os2::desktop
