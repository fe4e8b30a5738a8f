#include "dispatch.h"

#include <array>
#include <atomic>
#include <new>

#include "modifiers.h"
#include "program.h"

LONG g_pendingScanCode = kNothingPending;
KeyMacro& g_pendingRecord = *new KeyMacro();

namespace {

// A thread parameter is 32 bits wide, too narrow for a pointer: a job is
// handed over through a slot of this table, and the slot number is the
// parameter. The dispatcher fills a free slot, the new thread empties it.
constexpr std::size_t kJobSlotCount = 4096;
std::array<std::atomic<ActionJob*>, kJobSlotCount> g_jobSlots{};
std::size_t g_nextSlot = 0;  // main thread only
ThreadCreator g_createThread = &DosCreateThread;

void StartActionThread(ActionJob* job) {
  for (std::size_t tried = 0; tried < kJobSlotCount; ++tried) {
    std::size_t slot = g_nextSlot;
    g_nextSlot = (g_nextSlot + 1) % kJobSlotCount;
    ActionJob* expected = nullptr;
    if (g_jobSlots[slot].compare_exchange_strong(expected, job, std::memory_order_release,
                                                 std::memory_order_relaxed)) {
      TID tid = 0;
      if (g_createThread(&tid, ActionThread, static_cast<ULONG>(slot), CREATE_READY, kActionStackSize) !=
          NO_ERROR) {
        // No thread: take the job back so that it is not lost in its slot.
        delete g_jobSlots[slot].exchange(nullptr, std::memory_order_acquire);
      }
      return;
    }
  }
  // Every slot holds a job that has not started yet: this run is dropped.
  delete job;
}

ActionStarter g_startAction = &StartActionThread;

ActionJob* NewJob(const KeyMacro& record) {
  return new (std::nothrow) ActionJob{record.entry, record.params, record.module};
}

}  // namespace

LONG FindKeyMacro(UCHAR scanCode, USHORT flags, KeyMacro* out) {
  // The records of this scan code, in list order: the first whose modifiers
  // match wins, as in a walk of the whole list.
  for (LONG index = FirstKeyMacro(scanCode); index != kNoKeyMacro; index = NextKeyMacro(index)) {
    const KeyMacro& record = g_keyMacroList[static_cast<std::size_t>(index)];
    if (MatchModifiers(record.modifiers, flags) == 0) {
      *out = record;
      return 0;
    }
  }
  return -1;
}

LONG DispatchKeyEvent(ULONG mp1) {
  const UCHAR scanCode = static_cast<UCHAR>(mp1 >> 24);
  const USHORT flags = static_cast<USHORT>(mp1 & 0xFFFF);
  LONG result = 1;
  ActionJob* job = nullptr;
  KeyMacro found;

  if (g_program.parameters.onKeyPress == 0) {
    // Release mode: the event's own key counts as held or released first.
    UpdateModifierState(scanCode, flags, 0);
    if (FindKeyMacro(scanCode, flags, &found) == 0) {
      result = 0;
      if ((flags & KC_KEYUP) != 0 && (flags & KC_LONEKEY) != 0) {
        job = NewJob(found);
        if (job == nullptr) return -1;
      }
    }
  } else {
    // Press mode: matched against the modifier state before this event.
    if (FindKeyMacro(scanCode, flags, &found) == 0) {
      result = 0;
      if ((flags & (KC_KEYUP | KC_PREVDOWN)) == 0) {
        if (UpdateModifierState(scanCode, flags, 1) == 1) {
          g_pendingRecord = found;
          g_pendingScanCode = scanCode;
        } else {
          job = NewJob(found);
          if (job == nullptr) return -1;
        }
      }
    }
    UpdateModifierState(scanCode, flags, 0);
    if (g_pendingScanCode == static_cast<LONG>(scanCode) && (flags & KC_KEYUP) != 0) {
      if ((flags & KC_LONEKEY) != 0) {
        job = NewJob(g_pendingRecord);
        if (job == nullptr) return -1;
      }
      g_pendingScanCode = kNothingPending;
    }
  }

  if (job != nullptr) {
    g_startAction(job);
    return 0;
  }
  return result;
}

void RunActionJob(ActionJob* job) {
  job->entry(job->params->params.count, job->params->params.items);
  // Drops this run's references: the last one frees the arguments or the
  // library, on this thread, after the entry point has returned.
  delete job;
}

void ActionThread(ULONG param) {
  if (param >= kJobSlotCount) return;
  ActionJob* job = g_jobSlots[param].exchange(nullptr, std::memory_order_acquire);
  if (job != nullptr) RunActionJob(job);
}

void ForgetPendingMacro() {
  g_pendingScanCode = kNothingPending;
  g_pendingRecord = KeyMacro{};
}

ActionStarter SetActionStarter(ActionStarter starter) {
  ActionStarter previous = g_startAction;
  g_startAction = starter != nullptr ? starter : &StartActionThread;
  return previous;
}

ThreadCreator SetThreadCreator(ThreadCreator creator) {
  ThreadCreator previous = g_createThread;
  g_createThread = creator != nullptr ? creator : &DosCreateThread;
  return previous;
}
