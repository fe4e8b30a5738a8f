// The identity of an X display: the same text for every spelling of the same
// display and screen (":0", ":0.0", "unix:0", "localhost:0" and this machine's
// own name all name the local host), used to name per-desktop locks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os2::desktop::x11 {

// display_name: as in DISPLAY; screen: the screen the connection uses;
// own_host: this machine's name. Nullopt when the name cannot be parsed.
// The text is "x11-local-<display>.<screen>" for this machine, else
// "x11-host-<host>-<display>.<screen>" (slashes in the host made '_').
std::optional<std::string> display_identity(std::string_view display_name, int screen, std::string_view own_host);

// This machine's name (gethostname), or empty.
std::string own_host_name();

}  // namespace os2::desktop::x11
