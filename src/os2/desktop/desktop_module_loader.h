// Finds and loads a desktop module, os2desktop-<name>.so. Loaded once and
// never unloaded: its backend lives as long as the process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace os2::desktop {

class Backend;

// Loads os2desktop-<name>.so from the first of the folders that has it and
// opens its backend. On failure: null, and error holds one line (no newline)
// naming what is missing: the module file and the folders searched, a
// library the module needs, the entry point, the version, or the desktop
// itself (the module's own error, such as a display that cannot be opened).
Backend* open_desktop_module(std::string_view name, const std::vector<std::string>& folders, std::string& error);

}  // namespace os2::desktop
