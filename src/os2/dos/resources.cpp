// DosGetResource, DosQueryResourceSize, DosFreeResource over the resource
// table a module (or the program, for NULLHANDLE) declares. The data is the
// module's read-only image: DosGetResource hands out a pointer into it, valid
// while the module stays loaded. A resource that is not in the table gives
// ERROR_RESOURCE_NOT_FOUND, an unknown module handle ERROR_INVALID_HANDLE.
#include <os2/dos.h>

#include <mutex>
#include <unordered_map>

#include "dos/module_registry.h"
#include "dos/module_tables.h"

namespace os2::dos {
namespace {

// Pointers handed out by DosGetResource and not yet given back, so that
// DosFreeResource can refuse a pointer it never handed out. Never destroyed:
// other threads may still free resources while the process exits.
class HandedOutResources {
 public:
  static HandedOutResources& instance() {
    static HandedOutResources* tracker = new HandedOutResources;
    return *tracker;
  }
  void add(const void* data) {
    std::lock_guard lock(m_mutex);
    ++m_counts[data];
  }
  bool remove(const void* data) {
    std::lock_guard lock(m_mutex);
    auto it = m_counts.find(data);
    if (it == m_counts.end()) return false;
    if (--it->second == 0) m_counts.erase(it);
    return true;
  }

 private:
  std::mutex m_mutex;
  std::unordered_map<const void*, ULONG> m_counts;
};

const OS2_RESOURCE_ENTRY* find_resource(const OS2_RESOURCE_ENTRY* table, ULONG type, ULONG id) {
  if (table == nullptr) return nullptr;
  for (ULONG index = 0; index < kMaxTableEntries && table[index].data != nullptr; ++index) {
    if (table[index].type == type && table[index].id == id) return &table[index];
  }
  return nullptr;
}

// Runs `use` on the resource entry (null when missing) while the module is
// held by the registry's lock. Returns ERROR_INVALID_HANDLE for an unknown
// module, else NO_ERROR or ERROR_RESOURCE_NOT_FOUND.
template <typename Use>
APIRET with_resource(HMODULE module_handle, ULONG type, ULONG id, Use&& use) {
  if (module_handle == NULLHANDLE) {
    const OS2_RESOURCE_ENTRY* entry = find_resource(program_resources(), type, id);
    if (entry == nullptr) return ERROR_RESOURCE_NOT_FOUND;
    use(*entry);
    return NO_ERROR;
  }
  APIRET rc = ERROR_INVALID_HANDLE;
  ModuleRegistry::instance().with_module(module_handle, [&](const LoadedModule& module) {
    const OS2_RESOURCE_ENTRY* entry = find_resource(module.resources, type, id);
    rc = entry == nullptr ? ERROR_RESOURCE_NOT_FOUND : NO_ERROR;
    if (entry != nullptr) use(*entry);
  });
  return rc;
}

}  // namespace
}  // namespace os2::dos

using namespace os2::dos;

APIRET DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PVOID* ppb) {
  if (ppb == nullptr) return ERROR_INVALID_PARAMETER;
  *ppb = nullptr;
  return with_resource(hmod, idType, idName, [&](const OS2_RESOURCE_ENTRY& entry) {
    HandedOutResources::instance().add(entry.data);
    // Read-only data; the platform's signature has no const.
    *ppb = const_cast<void*>(entry.data);
  });
}

APIRET DosQueryResourceSize(HMODULE hmod, ULONG idType, ULONG idName, PULONG pcb) {
  if (pcb == nullptr) return ERROR_INVALID_PARAMETER;
  *pcb = 0;
  return with_resource(hmod, idType, idName, [&](const OS2_RESOURCE_ENTRY& entry) { *pcb = entry.size; });
}

APIRET DosFreeResource(PVOID pb) {
  if (pb == nullptr || !HandedOutResources::instance().remove(pb)) return ERROR_INVALID_PARAMETER;
  return NO_ERROR;
}
