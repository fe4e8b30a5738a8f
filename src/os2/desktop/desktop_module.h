// The contract between the layer and a desktop module (os2desktop-<name>.so in
// the desktops folder beside the layer): one C entry point, looked up by name
// after dlopen, that answers with the version of this contract the module was
// built for and a function that opens the desktop. The layer loads a module
// only when its desktop is chosen, so programs on another desktop never map
// the module's libraries (X, cairo, fontconfig).
//
// Bump kDesktopModuleVersion whenever Backend (backend.h), the funnel
// functions or anything else a module shares with the layer changes: a module
// built for another version is refused with a clear line, never called.
#pragma once

#include <os2/types.h>

#include <string>

namespace os2::desktop {

class Backend;

inline constexpr unsigned kDesktopModuleVersion = 1;

struct DesktopModule {
  unsigned version;  // kDesktopModuleVersion of the module's build
  const char* name;  // the desktop's name ("x11"), as OS2_DESKTOP spells it
  // Opens the desktop. On failure: null, and error holds one line (no
  // newline) saying what could not be opened. The backend lives as long as
  // the process and is never deleted.
  Backend* (*open)(std::string& error);
};

}  // namespace os2::desktop

// The one symbol a desktop module exports, defined with
//   extern "C" OS2_API const os2::desktop::DesktopModule* os2_desktop_module();
#define OS2_DESKTOP_MODULE_ENTRY_NAME "os2_desktop_module"
extern "C" {
using Os2DesktopModuleEntry = const os2::desktop::DesktopModule*();
}
