// DosLoadModule, DosQueryProcAddr, DosFreeModule.
//
// Decisions where the platform leaves us a choice:
// - A bare name first reuses a module already loaded under that file name
//   (as the platform reuses a loaded module of that name), then searches.
// - A module without an export table loads (it may carry only resources),
//   but nothing in it can be bound: every name gives ERROR_PROC_NOT_FOUND and
//   every ordinal ERROR_INVALID_ORDINAL.
// - A missing file gives ERROR_FILE_NOT_FOUND (the platform's code for a
//   missing DLL), a missing folder in a path ERROR_PATH_NOT_FOUND, a file
//   that is not a loadable library ERROR_BAD_EXE_FORMAT, an unresolved
//   symbol ERROR_PROC_NOT_FOUND. A missing library that the module depends on
//   gives ERROR_FILE_NOT_FOUND with that library's name in the fail buffer.
#include <os2/dos.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "dos/module_names.h"
#include "dos/module_registry.h"
#include "dos/module_tables.h"

namespace os2::dos {
namespace {

// Ordinals run from 1 to this value.
constexpr ULONG kMaxOrdinal = 65533;

constexpr std::string_view kCannotOpen = ": cannot open shared object file";
constexpr std::string_view kUndefinedSymbol = ": undefined symbol: ";
constexpr std::string_view kPermissionDenied = "Permission denied";

void report_failed_object(PSZ buffer, ULONG size, std::string_view name) {
  if (buffer == nullptr || size == 0) return;
  size_t length = std::min<size_t>(name.size(), size - 1);
  std::memcpy(buffer, name.data(), length);
  buffer[length] = '\0';
}

std::string lower_case(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string_view file_name_of(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

struct LoadFailure {
  APIRET error;
  std::string failed_object;
};

// Turns the dynamic loader's message into the platform's code and the name
// of the object at fault.
LoadFailure classify_load_failure(const char* message, const std::string& path, std::string_view given_name) {
  std::string_view text = message != nullptr ? message : "";
  if (size_t at = text.find(kCannotOpen); at != std::string_view::npos) {
    std::string_view object = text.substr(0, at);
    if (object != path) return {ERROR_FILE_NOT_FOUND, std::string(object)};
    if (text.find(kPermissionDenied) != std::string_view::npos) return {ERROR_ACCESS_DENIED, std::string(given_name)};
    return {ERROR_FILE_NOT_FOUND, std::string(given_name)};
  }
  if (text.find(kUndefinedSymbol) != std::string_view::npos) return {ERROR_PROC_NOT_FOUND, std::string(given_name)};
  return {ERROR_BAD_EXE_FORMAT, std::string(given_name)};
}

APIRET load_module(PSZ fail_name, ULONG fail_size, std::string_view name, HMODULE& handle) {
  ModuleRegistry& registry = ModuleRegistry::instance();

  if (is_bare_module_name(name) && !name.empty()) {
    handle = registry.hold_by_name(lower_case(module_file_name(name)));
    if (handle != NULLHANDLE) return NO_ERROR;
  }

  ResolvedModule resolved = resolve_module(name);
  if (resolved.error != NO_ERROR) {
    report_failed_object(fail_name, fail_size, name);
    return resolved.error;
  }

  struct stat info{};
  if (::stat(resolved.path.c_str(), &info) != 0) {
    report_failed_object(fail_name, fail_size, name);
    return ERROR_FILE_NOT_FOUND;
  }
  handle = registry.hold_by_file(info.st_dev, info.st_ino);
  if (handle != NULLHANDLE) return NO_ERROR;

  void* library = ::dlopen(resolved.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    LoadFailure failure = classify_load_failure(::dlerror(), resolved.path, name);
    report_failed_object(fail_name, fail_size, failure.failed_object);
    return failure.error;
  }

  LoadedModule module;
  module.library = library;
  module.path = resolved.path;
  module.name_key = lower_case(file_name_of(resolved.path));
  module.device = info.st_dev;
  module.inode = info.st_ino;
  module.exports = own_export_table(library);
  module.resources = own_resource_table(library);

  void* duplicate = nullptr;
  handle = registry.add(std::move(module), duplicate);
  // Another thread opened the same file at the same time; keep one holder
  // per load on our side and let the loader's own count drop back.
  if (duplicate != nullptr) ::dlclose(duplicate);
  return NO_ERROR;
}

APIRET find_export(const OS2_EXPORT_ENTRY* table, ULONG ordinal, PCSZ name, PFN& function) {
  const APIRET not_found = ordinal != 0 ? ERROR_INVALID_ORDINAL : ERROR_PROC_NOT_FOUND;
  if (table == nullptr) return not_found;
  for (ULONG index = 0; index < kMaxTableEntries && table[index].pfn != nullptr; ++index) {
    const OS2_EXPORT_ENTRY& entry = table[index];
    bool match = ordinal != 0 ? entry.ordinal == ordinal
                              : entry.name != nullptr && std::strcmp(entry.name, name) == 0;
    if (match) {
      function = entry.pfn;
      return NO_ERROR;
    }
  }
  return not_found;
}

}  // namespace
}  // namespace os2::dos

using namespace os2::dos;

APIRET DosLoadModule(PSZ pszFailName, ULONG cbFailName, PCSZ pszModName, PHMODULE phmod) {
  if (phmod == nullptr) return ERROR_INVALID_PARAMETER;
  *phmod = NULLHANDLE;
  if (pszModName == nullptr) return ERROR_INVALID_NAME;
  HMODULE handle = NULLHANDLE;
  APIRET rc = load_module(pszFailName, cbFailName, pszModName, handle);
  if (rc == NO_ERROR) *phmod = handle;
  return rc;
}

APIRET DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PPFN ppfn) {
  if (ppfn == nullptr) return ERROR_INVALID_PARAMETER;
  *ppfn = nullptr;

  APIRET rc = ERROR_INVALID_HANDLE;
  PFN function = nullptr;
  ModuleRegistry::instance().with_module(hmod, [&](const LoadedModule& module) {
    if (ordinal > kMaxOrdinal) {
      rc = ERROR_INVALID_ORDINAL;
    } else if (ordinal == 0 && pszName == nullptr) {
      rc = ERROR_INVALID_NAME;
    } else {
      rc = find_export(module.exports, ordinal, pszName, function);
    }
  });
  if (rc == NO_ERROR) *ppfn = function;
  return rc;
}

APIRET DosFreeModule(HMODULE hmod) {
  void* to_close = nullptr;
  if (!ModuleRegistry::instance().release(hmod, to_close)) return ERROR_INVALID_HANDLE;
  // Closed outside the registry's lock: the library's destructors may load
  // or free modules themselves.
  if (to_close != nullptr) ::dlclose(to_close);
  return NO_ERROR;
}
