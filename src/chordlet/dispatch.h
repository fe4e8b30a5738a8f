// Matching of key events against the key macros, and the start of actions
// on threads of their own.
#pragma once

#include <chdl/chdl.h>
#include <os2/os2.h>

#include <memory>

#include "keymacros.h"

// One run of one key macro. It holds its own references on the arguments and
// on the library, so both stay valid until the entry point returns, whatever
// a re-read or the end of the program frees in the meantime.
struct ActionJob {
  CHDL_ACTION entry;
  std::shared_ptr<MacroArguments> params;
  std::shared_ptr<PluginModule> module;
};

// Stack size of an action thread.
inline constexpr ULONG kActionStackSize = 65535;

// Press mode only: the macro of a modifier key, remembered at its press.
inline constexpr LONG kNothingPending = -1;
extern LONG g_pendingScanCode;
extern KeyMacro& g_pendingRecord;

// The first record in list order whose scan code and modifiers match; 0 with
// a copy in out, or -1.
LONG FindKeyMacro(UCHAR scanCode, USHORT flags, KeyMacro* out);
// 0 when the event matched a key macro or started an action, 1 when nothing
// matched, -1 when no job could be allocated. Allocates nothing else.
LONG DispatchKeyEvent(ULONG mp1);
// The thread procedure; param is the slot that holds the job.
void ActionThread(ULONG param);
// Calls the job's entry point and releases the job.
void RunActionJob(ActionJob* job);
// Forgets the pending modifier macro (at every re-read and at the end).
void ForgetPendingMacro();

// How a job is started; the default hands it to a new thread. Tests install
// one that runs it at once. A starter takes ownership of the job.
using ActionStarter = void (*)(ActionJob* job);
ActionStarter SetActionStarter(ActionStarter starter);

// How the default starter creates the action thread: DosCreateThread, unless
// a test puts one in its place (null restores it).
using ThreadCreator = APIRET (*)(PTID ptid, PFNTHREAD pfn, ULONG param, ULONG flag, ULONG cbStack);
ThreadCreator SetThreadCreator(ThreadCreator creator);
