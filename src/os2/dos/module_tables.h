// Finding a module's export and resource tables. A table counts only when the
// symbol lives in the module's own file: dlsym on a handle also searches the
// libraries the module depends on, and their tables must never be taken.
#pragma once

#include <os2/module.h>

namespace os2::dos {

// The table named `symbol` defined by the object behind `library` (a dlopen
// handle), or null.
const void* own_table(void* library, const char* symbol);

// The running program's resource table, or null when it declares none.
const OS2_RESOURCE_ENTRY* program_resources();

// Entries are read up to the terminating entry, and never more than this many
// (a table without its terminator must not send us through memory).
inline constexpr ULONG kMaxTableEntries = 65536;

}  // namespace os2::dos
