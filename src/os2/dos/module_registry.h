// The modules loaded through DosLoadModule: one entry per file, reference
// counted, under handles of our own that are checked on every use.
#pragma once

#include <os2/module.h>

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

namespace os2::dos {

struct LoadedModule {
  HMODULE handle = NULLHANDLE;
  void* library = nullptr;  // from dlopen
  std::string path;         // the file that was opened
  std::string name_key;     // lower-case file name, for reuse by name
  dev_t device = 0;
  ino_t inode = 0;
  ULONG holders = 0;  // DosLoadModule calls not yet matched by DosFreeModule
  // The module's own tables, or null when it declares none.
  const OS2_EXPORT_ENTRY* exports = nullptr;
  const OS2_RESOURCE_ENTRY* resources = nullptr;
};

class ModuleRegistry {
 public:
  // The process's registry. Never destroyed: threads may still free modules
  // while the process exits.
  static ModuleRegistry& instance();

  // Adds a holder to a module already loaded under this lower-case file
  // name; NULLHANDLE when there is none.
  HMODULE hold_by_name(const std::string& name_key);
  // Adds a holder to the module loaded from this file; NULLHANDLE if none.
  HMODULE hold_by_file(dev_t device, ino_t inode);
  // Registers a freshly opened module with one holder. If another thread
  // registered the same file meanwhile, that entry gains the holder instead
  // and `module.library` is handed back in `duplicate` for the caller to close.
  HMODULE add(LoadedModule module, void*& duplicate);
  // Drops one holder. Returns false for an unknown handle; `to_close` receives
  // the library to dlclose when the last holder is gone (null otherwise).
  bool release(HMODULE handle, void*& to_close);

  // Runs `use` on the module under the registry's lock; false when the
  // handle is unknown.
  template <typename Use>
  bool with_module(HMODULE handle, Use&& use) {
    std::lock_guard lock(m_mutex);
    const LoadedModule* module = find(handle);
    if (module == nullptr) return false;
    use(*module);
    return true;
  }

 private:
  ModuleRegistry() = default;
  LoadedModule* find(HMODULE handle);
  HMODULE next_handle();

  std::mutex m_mutex;
  std::vector<LoadedModule> m_modules;
  ULONG m_last_handle = 0;
};

}  // namespace os2::dos
