#include "actprobe.h"

#include <chdl/chdl.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "err.h"
#include "other.h"

HAB habMain = NULLHANDLE;
HWND hwndMain = NULLHANDLE;
HWND hwndClient = NULLHANDLE;
ULONG TimerId = 0;
int Argc = 0;
char** Argv = nullptr;
LONG Count = 0;
std::atomic<ProbeOutcome> g_probeOutcome{ProbeOutcome::notRun};

namespace {

// The decimal value of an all-digit entry-point name. A value beyond the
// 32-bit range stays at LONG_MAX (no ordinal has it) rather than wrapping
// round to some valid ordinal.
LONG OrdinalOf(PCSZ ProcName) {
  errno = 0;
  const long long value = std::strtoll(ProcName, nullptr, 10);
  if (errno == ERANGE || value > INT32_MAX) return INT32_MAX;
  return static_cast<LONG>(value);
}

}  // namespace

void Start(ULONG /*param*/) {
  DosSleep(kWorkerDelayMs);
  LoadTestDll(Argv[1], Argv[2], Argc - 3, Argv + 3);
}

LONG LoadTestDll(PCSZ moduleName, PCSZ ProcName, LONG argCount, char** Args) {
  char ErrorBuffer[kErrorBufferSize] = {};
  HMODULE hModule = NULLHANDLE;

  if (DosLoadModule(ErrorBuffer, kFailNameSize, moduleName, &hModule) != NO_ERROR) {
    // The failing name fills at most kFailNameSize characters; the suffix
    // still fits behind it.
    ErrorBuffer[kFailNameSize - 1] = '\0';
    std::strncat(ErrorBuffer, kCantLoadSuffix, sizeof ErrorBuffer - std::strlen(ErrorBuffer) - 1);
    // Known before the box waits: the program may end while it is up.
    g_probeOutcome = ProbeOutcome::noLibrary;
    WinPerror(kLoadCaption, ErrorBuffer);
    return -1;
  }

  const LONG Number = IsNumber(ProcName) ? OrdinalOf(ProcName) : 0;
  PFN pFoo = nullptr;
  if (DosQueryProcAddr(hModule, static_cast<ULONG>(Number), ProcName, &pFoo) != NO_ERROR || !pFoo) {
    // Long names are cut to the buffer, never written past it.
    std::snprintf(ErrorBuffer, sizeof ErrorBuffer, kNoEntryFormat, ProcName, static_cast<int>(Number), moduleName);
    g_probeOutcome = ProbeOutcome::noEntry;
    WinPerror(kLoadCaption, ErrorBuffer);
    DosFreeModule(hModule);
    return -1;
  }

  // The library stays loaded until the entry point returns.
  g_probeOutcome = ProbeOutcome::called;
  reinterpret_cast<CHDL_ACTION>(reinterpret_cast<void*>(pFoo))(argCount, Args);
  DosFreeModule(hModule);
  return 0;
}

MRESULT chdlTestWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_TIMER:
      if (++Count >= kLastTick) WinPostMsg(hwndMain, WM_QUIT, MPVOID, MPVOID);
      return MRFROMLONG(0);
    case WM_CLOSE:
      WinPostMsg(hwndMain, WM_QUIT, MPVOID, MPVOID);
      return MRFROMLONG(0);
    case WM_PAINT: {
      RECTL rcl;
      const HPS hps = WinBeginPaint(hwndClient, NULLHANDLE, &rcl);
      WinFillRect(hps, &rcl, SYSCLR_DIALOGBACKGROUND);
      WinEndPaint(hps);
      return MRFROMLONG(0);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}
