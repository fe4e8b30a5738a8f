// Finding a module's export and resource tables through the functions it
// exports for them (os2/module.h). A function counts only when it lives in
// the module's own file: dlsym on a handle also searches the libraries the
// module depends on, and their tables must never be taken for the module's.
#pragma once

#include <os2/module.h>

namespace os2::dos {

// The tables of the object behind `library` (a dlopen handle), or null.
const OS2_EXPORT_ENTRY* own_export_table(void* library);
const OS2_RESOURCE_ENTRY* own_resource_table(void* library);

// The running program's resource table, or null when it declares none.
const OS2_RESOURCE_ENTRY* program_resources();

// Entries are read up to the terminating entry, and never more than this many
// (a table without its terminator must not send us through memory).
inline constexpr ULONG kMaxTableEntries = 65536;

}  // namespace os2::dos
