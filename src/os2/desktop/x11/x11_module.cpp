// The x11 desktop as a module: its entry point for the layer's loader.
#include "desktop/desktop_module.h"
#include "desktop/x11/x11_backend.h"

namespace {

os2::desktop::Backend* open_x11(std::string& error) { return os2::desktop::x11::open_backend(error).release(); }

constexpr os2::desktop::DesktopModule kModule{os2::desktop::kDesktopModuleVersion, "x11", &open_x11};

}  // namespace

extern "C" OS2_API const os2::desktop::DesktopModule* os2_desktop_module() { return &kModule; }
