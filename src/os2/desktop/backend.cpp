// Creates the process's desktop backend at first use.
#include "desktop/backend.h"

#include <os2/desktop_identity.h>

#include <cstdlib>

#include "desktop/backend_choice.h"
#include "desktop/desktop_module_loader.h"
#include "desktop/memory/memory_backend.h"
#include "desktop/shared/event_log.h"
#include "desktop/unopened_backend.h"
#include "dos/module_names.h"

namespace os2::desktop {
namespace {

#ifdef OS2_HAVE_X11_DESKTOP
constexpr bool kX11Built = true;
#else
constexpr bool kX11Built = false;
#endif

// Where desktop modules are looked for: beside the layer library (the build
// tree, where everything sits side by side), then in the installed library
// folder (an installation, where the plug-in folder holds them).
std::vector<std::string> desktop_module_folders() {
  std::vector<std::string> folders;
  for (const std::string& base : {dos::layer_directory(), dos::installed_library_directory()}) {
    if (!base.empty()) folders.push_back(base + "/" OS2_DESKTOP_SUBDIR);
  }
  return folders;
}

// Set once, while the backend is created.
bool g_opened = true;

Backend* create_backend() {
  const BackendChoice choice = choose_backend(std::getenv("OS2_DESKTOP"), std::getenv("DISPLAY"), kX11Built);
  if (!choice.warning.empty()) write_to_stderr(choice.warning);
  switch (choice.kind) {
    case BackendKind::x11: {
      // Chosen and not loadable or not openable: no fall-back to another
      // desktop.
      std::string error;
      if (Backend* opened = open_desktop_module("x11", desktop_module_folders(), error)) return opened;
      write_to_stderr(error + "\n");
      g_opened = false;
      return new UnopenedBackend("x11");
    }
    case BackendKind::memory:
      break;
  }
  return new MemoryBackend();
}

}  // namespace

Backend& backend() {
  // Never deleted: threads may use the desktop while the process exits.
  static Backend* const instance = create_backend();
  return *instance;
}

bool desktop_opened() {
  backend();
  return g_opened;
}

void beep(ULONG frequency, ULONG duration) { backend().beep(frequency, duration); }

}  // namespace os2::desktop

std::string os2::desktop_identity() { return desktop::backend().desktop_identity(); }
