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

// Modules. A name without a slash is searched along LIBPATH, then next to the
// running executable, then in the installed library folder; ".dll" is dropped
// and ".so" added; letter case is ignored. On failure the buffer receives the
// name of the object that failed.
OS2_API APIRET DosLoadModule(PSZ pszFailName, ULONG cbFailName, PCSZ pszModName, PHMODULE phmod);
// A non-zero ordinal wins; otherwise the name is looked up. Only the module's
// own export table is consulted.
OS2_API APIRET DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PPFN ppfn);
OS2_API APIRET DosFreeModule(HMODULE hmod);
// hmod NULLHANDLE means the running program's own resources.
OS2_API APIRET DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PVOID* ppb);
OS2_API APIRET DosQueryResourceSize(HMODULE hmod, ULONG idType, ULONG idName, PULONG pcb);
OS2_API APIRET DosFreeResource(PVOID pb);

// Threads and time.
OS2_API APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG param, ULONG flag, ULONG cbStack);
OS2_API APIRET DosSleep(ULONG msec);
// Sound goes through the desktop backend (event log, waits its duration).
OS2_API APIRET DosBeep(ULONG frequency, ULONG duration);

OS2_END_DECLS
