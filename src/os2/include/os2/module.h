// How a module (an action library, the hook module, or a program) declares
// what the layer may see of it: one export table and one resource table, both
// plain C data under fixed symbol names. DosQueryProcAddr and DosGetResource
// consult only these tables, never the dynamic linker's global search.
#pragma once

#include <os2/types.h>

typedef struct OS2_EXPORT_ENTRY {
  ULONG ordinal;     // 1..65533
  const char* name;  // plain exported name
  PFN pfn;
} OS2_EXPORT_ENTRY;

typedef struct OS2_RESOURCE_ENTRY {
  ULONG type;  // RT_* or a user type such as 100
  ULONG id;
  const void* data;
  ULONG size;
} OS2_RESOURCE_ENTRY;

// Both tables end with an entry whose pfn (exports) or data (resources) is null.
//
// A module hands its tables out through two exported functions, not as
// exported data: every program and module defines the same names, and
// exported data of one name in several objects is an ODR violation that
// AddressSanitizer rightly refuses. The tables themselves stay private.
// CHDL_EXPORT_TABLE (chdl.h) and os2_embed_resources (CMake) define them.
typedef const OS2_EXPORT_ENTRY* (*OS2_EXPORT_TABLE_FN)(void);
typedef const OS2_RESOURCE_ENTRY* (*OS2_RESOURCE_TABLE_FN)(void);
#define OS2_EXPORT_TABLE_SYMBOL "os2QueryExportTable"
#define OS2_RESOURCE_TABLE_SYMBOL "os2QueryResourceTable"

// Both tables cross the module boundary: their layout is fixed.
#ifdef __cplusplus
static_assert(offsetof(OS2_EXPORT_ENTRY, ordinal) == 0);
static_assert(offsetof(OS2_EXPORT_ENTRY, name) == sizeof(void*));
static_assert(offsetof(OS2_EXPORT_ENTRY, pfn) == 2 * sizeof(void*));
static_assert(sizeof(OS2_EXPORT_ENTRY) == 3 * sizeof(void*));
static_assert(offsetof(OS2_RESOURCE_ENTRY, type) == 0);
static_assert(offsetof(OS2_RESOURCE_ENTRY, id) == 4);
static_assert(offsetof(OS2_RESOURCE_ENTRY, data) == 8);
static_assert(offsetof(OS2_RESOURCE_ENTRY, size) == 8 + sizeof(void*));
static_assert(sizeof(OS2_RESOURCE_ENTRY) == 8 + 2 * sizeof(void*));
#endif
