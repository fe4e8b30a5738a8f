// Finds and loads a desktop module: "desktops/os2desktop-<name>.so" beside the
// layer library (the build tree, where everything sits side by side), then in
// the installed library folder's "desktops/" (an installation, where the
// plug-in folder holds it). Loaded once and never unloaded: its backend lives
// as long as the process.
#pragma once

#include <string>
#include <string_view>

namespace os2::desktop {

class Backend;

// Loads the module of the named desktop and opens its backend. On failure:
// null, and error holds one line (no newline) naming what is missing: the
// module file and the folders searched, a library the module needs, the
// entry point, or the desktop itself (the module's own error, such as a
// display that cannot be opened).
Backend* open_desktop_module(std::string_view name, std::string& error);

// The folders searched, in order (for messages and tests).
std::string desktop_module_folders();

}  // namespace os2::desktop
