// Desktop modules the loader test loads: a good one (its open says it was
// called), one built for another version, and one without the entry point.
#include <os2/types.h>

#include <string>

#include "desktop/desktop_module.h"

#if defined(FAKE_DESKTOP_GOOD) || defined(FAKE_DESKTOP_OTHER_VERSION)

namespace {

os2::desktop::Backend* open_fake(std::string& error) {
  error = "fake desktop: opened";
  return nullptr;
}

#ifdef FAKE_DESKTOP_GOOD
constexpr unsigned kVersion = os2::desktop::kDesktopModuleVersion;
#else
constexpr unsigned kVersion = os2::desktop::kDesktopModuleVersion + 1;
#endif
constexpr os2::desktop::DesktopModule kModule{kVersion, "fake", &open_fake};

}  // namespace

extern "C" OS2_API const os2::desktop::DesktopModule* os2_desktop_module() { return &kModule; }

#else

extern "C" OS2_API int not_a_desktop() { return 0; }

#endif
