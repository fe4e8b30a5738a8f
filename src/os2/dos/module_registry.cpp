#include "dos/module_registry.h"

#include <algorithm>

namespace os2::dos {

ModuleRegistry& ModuleRegistry::instance() {
  static ModuleRegistry* registry = new ModuleRegistry;
  return *registry;
}

LoadedModule* ModuleRegistry::find(HMODULE handle) {
  auto it = std::find_if(m_modules.begin(), m_modules.end(),
                         [handle](const LoadedModule& module) { return module.handle == handle; });
  return it == m_modules.end() ? nullptr : &*it;
}

HMODULE ModuleRegistry::next_handle() {
  // Handles are not reused until the 32-bit counter wraps, so a stale handle
  // stays invalid instead of naming a later module.
  do {
    ++m_last_handle;
  } while (m_last_handle == NULLHANDLE || find(m_last_handle) != nullptr);
  return m_last_handle;
}

HMODULE ModuleRegistry::hold_by_name(const std::string& name_key) {
  std::lock_guard lock(m_mutex);
  for (LoadedModule& module : m_modules) {
    if (module.name_key == name_key) {
      ++module.holders;
      return module.handle;
    }
  }
  return NULLHANDLE;
}

HMODULE ModuleRegistry::hold_by_file(dev_t device, ino_t inode) {
  std::lock_guard lock(m_mutex);
  for (LoadedModule& module : m_modules) {
    if (module.device == device && module.inode == inode) {
      ++module.holders;
      return module.handle;
    }
  }
  return NULLHANDLE;
}

HMODULE ModuleRegistry::add(LoadedModule module, void*& duplicate) {
  std::lock_guard lock(m_mutex);
  duplicate = nullptr;
  for (LoadedModule& existing : m_modules) {
    if (existing.device == module.device && existing.inode == module.inode) {
      ++existing.holders;
      duplicate = module.library;
      return existing.handle;
    }
  }
  module.handle = next_handle();
  module.holders = 1;
  m_modules.push_back(std::move(module));
  return m_modules.back().handle;
}

bool ModuleRegistry::release(HMODULE handle, void*& to_close) {
  std::lock_guard lock(m_mutex);
  to_close = nullptr;
  LoadedModule* module = find(handle);
  if (module == nullptr) return false;
  if (--module->holders == 0) {
    to_close = module->library;
    m_modules.erase(m_modules.begin() + (module - m_modules.data()));
  }
  return true;
}

}  // namespace os2::dos
