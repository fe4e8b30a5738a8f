// Resources of a program or module as the window system reads them.
#pragma once

#include <os2/types.h>

#include <optional>
#include <string>

namespace os2::pm {

// The bytes of a resource (hmod NULLHANDLE: the program), or nullopt when
// there is none.
std::optional<std::string> load_resource(HMODULE hmod, ULONG type, ULONG id);

}  // namespace os2::pm
