// Control Program functions: modules, resources, threads, time, sound.
#pragma once

#include <os2/errors.h>
#include <os2/types.h>

// Resource types.
#define RT_POINTER 1
#define RT_BITMAP 2
#define RT_MENU 3
#define RT_DIALOG 4
#define RT_STRING 5
#define RT_ACCELTABLE 8

// DosCreateThread flags.
#define CREATE_READY 0
#define CREATE_SUSPENDED 1
#define STACK_SPARSE 0
#define STACK_COMMITTED 2

typedef void (*PFNTHREAD)(ULONG param);

OS2_BEGIN_DECLS

// Modules. A name without a slash is searched along LIBPATH (colon-separated),
// then next to the running executable, then in the installed library folder;
// a module already loaded under that file name is reused. ".dll" (any case)
// is replaced by ".so", a name without ".so" gets it, and letter case is
// ignored. A name with a slash is a path: the literal file, else the mapped
// name matched without regard to case in that folder.
// Each load is matched by one DosFreeModule; loading the same file again
// gives the same handle. Errors: ERROR_FILE_NOT_FOUND (no such module, or a
// library it needs is missing), ERROR_PATH_NOT_FOUND (folder of a path
// missing), ERROR_BAD_EXE_FORMAT (not a loadable library),
// ERROR_PROC_NOT_FOUND (a symbol it imports is missing), ERROR_INVALID_NAME,
// ERROR_FILENAME_EXCED_RANGE. On failure the buffer receives the name of the
// object that failed (the name as given, or the missing library's), cut to
// the buffer and always NUL-terminated.
OS2_API APIRET DosLoadModule(PSZ pszFailName, ULONG cbFailName, PCSZ pszModName, PHMODULE phmod);
// A non-zero ordinal wins (1..65533; else ERROR_INVALID_ORDINAL); otherwise
// the name is looked up, letter case significant (ERROR_PROC_NOT_FOUND).
// Only the module's own export table is consulted: a module without one
// loads but binds nothing. A stale or unknown handle gives
// ERROR_INVALID_HANDLE. *ppfn is null after a failure.
OS2_API APIRET DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PPFN ppfn);
OS2_API APIRET DosFreeModule(HMODULE hmod);
// hmod NULLHANDLE means the running program's own resources. The data is
// read-only and stays valid while the module is loaded. A missing resource
// gives ERROR_RESOURCE_NOT_FOUND; DosFreeResource refuses a pointer that
// DosGetResource did not hand out (ERROR_INVALID_PARAMETER).
OS2_API APIRET DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PVOID* ppb);
OS2_API APIRET DosQueryResourceSize(HMODULE hmod, ULONG idType, ULONG idName, PULONG pcb);
OS2_API APIRET DosFreeResource(PVOID pb);

// Threads and time. Threads start ready and detached (CREATE_SUSPENDED gives
// ERROR_INVALID_PARAMETER); the stack is at least cbStack bytes; thread ids
// are small increasing numbers, 1 being the main thread. DosSleep(0) yields.
OS2_API APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG param, ULONG flag, ULONG cbStack);
OS2_API APIRET DosSleep(ULONG msec);
// Sound goes through the desktop backend (event log, waits its duration).
// Frequencies outside 37..32767 Hz give ERROR_INVALID_FREQUENCY.
OS2_API APIRET DosBeep(ULONG frequency, ULONG duration);

OS2_END_DECLS
