#include "dos/module_tables.h"

#include <dlfcn.h>
#include <link.h>

namespace os2::dos {

const void* own_table(void* library, const char* symbol) {
  if (library == nullptr) return nullptr;
  void* address = ::dlsym(library, symbol);
  if (address == nullptr) return nullptr;

  link_map* own_map = nullptr;
  if (::dlinfo(library, RTLD_DI_LINKMAP, &own_map) != 0 || own_map == nullptr) return nullptr;
  Dl_info info{};
  link_map* symbol_map = nullptr;
  if (::dladdr1(address, &info, reinterpret_cast<void**>(&symbol_map), RTLD_DL_LINKMAP) == 0) return nullptr;
  return symbol_map == own_map ? address : nullptr;
}

const OS2_RESOURCE_ENTRY* program_resources() {
  // The program is fixed for the life of the process; look once. The handle
  // of the program is never closed.
  static const OS2_RESOURCE_ENTRY* const table = [] {
    void* program = ::dlopen(nullptr, RTLD_NOW);
    return static_cast<const OS2_RESOURCE_ENTRY*>(own_table(program, OS2_RESOURCE_TABLE_SYMBOL));
  }();
  return table;
}

}  // namespace os2::dos
