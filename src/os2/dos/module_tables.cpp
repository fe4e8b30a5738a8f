#include "dos/module_tables.h"

#include <dlfcn.h>
#include <link.h>

namespace os2::dos {
namespace {

// The address of `symbol` if the object behind `library` defines it itself.
void* own_symbol(void* library, const char* symbol) {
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

template <typename Function>
auto own_table(void* library, const char* symbol) -> decltype(Function()()) {
  void* address = own_symbol(library, symbol);
  return address != nullptr ? reinterpret_cast<Function>(address)() : nullptr;
}

}  // namespace

const OS2_EXPORT_ENTRY* own_export_table(void* library) {
  return own_table<OS2_EXPORT_TABLE_FN>(library, OS2_EXPORT_TABLE_SYMBOL);
}

const OS2_RESOURCE_ENTRY* own_resource_table(void* library) {
  return own_table<OS2_RESOURCE_TABLE_FN>(library, OS2_RESOURCE_TABLE_SYMBOL);
}

const OS2_RESOURCE_ENTRY* program_resources() {
  // The program is fixed for the life of the process; look once. The handle
  // of the program is never closed.
  static const OS2_RESOURCE_ENTRY* const table = own_resource_table(::dlopen(nullptr, RTLD_NOW));
  return table;
}

}  // namespace os2::dos
