// actprobe: calls one entry point of an action library, given on the command
// line, on a worker thread one second after start, and ends by itself after
// ten timer ticks. main lives in main.cpp; everything else here, so that the
// tests can drive it in-process.
#pragma once

#include <os2/dos.h>
#include <os2/pm.h>

#include <atomic>

// Program-wide values, set by main before the worker starts.
extern HAB habMain;
extern HWND hwndMain;
extern HWND hwndClient;
extern ULONG TimerId;
extern int Argc;
extern char** Argv;
extern LONG Count;

inline constexpr char kClassName[] = "ChordletTestClass";
inline constexpr char kCreateTitle[] = "Dll test";
inline constexpr char kTitle[] = "Plugin tester for Chordlet";
inline constexpr char kUsageText[] = "Usage : actprobe <dll name> <foo name> [parameters]";
inline constexpr char kErrorCaption[] = "Error";
inline constexpr char kRegisterError[] = "Error while registering window class";
inline constexpr char kCreateError[] = "Error while creating window";
inline constexpr char kLoadCaption[] = "Error loading module";
inline constexpr char kCantLoadSuffix[] = " - can't load module";
inline constexpr char kNoEntryFormat[] = "Can't get foo [%s][%d] entry point in module [%s]";

inline constexpr ULONG kTimerId = 5;
inline constexpr ULONG kTimerPeriodMs = 1000;
// The program ends on this tick.
inline constexpr LONG kLastTick = 10;
inline constexpr ULONG kWorkerStack = 65535;
inline constexpr ULONG kWorkerDelayMs = 1000;
// LoadTestDll's message buffer, and the part of it DosLoadModule may fill with
// the name of the module that failed.
inline constexpr int kErrorBufferSize = 256;
inline constexpr int kFailNameSize = 200;

// What became of the call; the exit status tells it (the action's own
// result is not looked at, as chordlet does not look at it either).
enum class ProbeOutcome : int { notRun, called, noLibrary, noEntry };
extern std::atomic<ProbeOutcome> g_probeOutcome;

// The worker thread: waits a second, then runs LoadTestDll with the command
// line. The parameter is ignored.
void Start(ULONG param);

// Loads the library, resolves ProcName (an ordinal when it is all digits,
// else a name), calls it with argCount and Args and frees the library.
// Returns 0 when the entry point was called, -1 after an error box; sets
// g_probeOutcome either way.
LONG LoadTestDll(PCSZ moduleName, PCSZ ProcName, LONG argCount, char** Args);

MRESULT chdlTestWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
