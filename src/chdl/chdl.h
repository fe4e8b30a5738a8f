// Shared by every deliverable of Chordlet: the action entry-point type, the
// messages between the hook module and chordlet, and the declaration of a
// module's export table.
#pragma once

#include <os2/module.h>
#include <os2/types.h>

// The messages between the hook module and chordlet (WM_USER + 10 and + 11).
#define WM_KEYEVENT (0x1000 + 10)
#define WM_REREADCONFIG (0x1000 + 11)

// An action entry point: argc strings in argv, followed by a null pointer. The
// caller owns the strings and keeps the library loaded until it returns.
typedef LONG (*CHDL_ACTION)(LONG argc, char** argv);

#ifdef __cplusplus
#define CHDL_EXTERN_C extern "C"
#else
#define CHDL_EXTERN_C
#endif

// Declares an exported function of a module with C linkage and plain name.
#define CHDL_ENTRY(name) CHDL_EXTERN_C OS2_MODULE_API LONG name(LONG argc, char** argv)

// Builds the module's export table (once per module, at namespace scope):
//   CHDL_EXPORT_TABLE(CHDL_EXPORT(1, SwitchTo), CHDL_EXPORT(2, WindowList));
// CHDL_EXPORT_AS names an entry whose exported name is not a C identifier.
// The table is private to the module; the layer reaches it only through the
// module's own os2QueryExportTable (see os2/module.h).
#define CHDL_EXPORT(ordinal, function) {(ordinal), #function, (PFN)(void*)(function)}
#define CHDL_EXPORT_AS(ordinal, name, function) {(ordinal), (name), (PFN)(void*)(function)}
#define CHDL_EXPORT_TABLE(...)                                                                   \
  static const OS2_EXPORT_ENTRY chdl_export_table_[] = {__VA_ARGS__, {0u, nullptr, nullptr}};   \
  CHDL_EXTERN_C OS2_MODULE_API const OS2_EXPORT_ENTRY* os2QueryExportTable(void) {               \
    return chdl_export_table_;                                                                   \
  }                                                                                              \
  static_assert(sizeof(chdl_export_table_) > sizeof(OS2_EXPORT_ENTRY), "an empty export table")
