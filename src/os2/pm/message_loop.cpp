// Posting, sending and retrieving messages. Retrieval order: messages sent by
// other threads are answered first (they are never returned), then posted
// messages in order, then WM_PAINT for invalid visible windows, then due
// timers. A queue with nothing to do waits on its thread's condition
// variable, until the next timer at the latest: no polling.
#include <os2/pm.h>

#include <algorithm>
#include <optional>

#include "common/last_error.h"
#include "pm/foreign_windows.h"
#include "pm/window_system.h"

using namespace os2::pm;
using os2::set_last_error;

namespace {

struct Filter {
  HWND hwnd;
  ULONG first;
  ULONG last;

  bool message(ULONG msg) const {
    if (first == 0 && last == 0) return true;
    if (first <= last) return msg >= first && msg <= last;
    return msg >= first || msg <= last;  // first > last: outside the gap
  }
  bool window(WindowSystem& system, HWND target) const {
    return hwnd == NULLHANDLE || target == hwnd || system.is_descendant(target, hwnd);
  }
  bool matches(WindowSystem& system, HWND target, ULONG msg) const { return message(msg) && window(system, target); }
};

std::optional<QMSG> take_posted(WindowSystem& system, Queue& queue, const Filter& filter, bool remove) {
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!filter.matches(system, it->hwnd, it->msg)) continue;
    QMSG message = *it;
    if (remove) queue.posted.erase(it);
    return message;
  }
  return std::nullopt;
}

std::optional<QMSG> take_paint(WindowSystem& system, Queue& queue, const Filter& filter) {
  if (!filter.message(WM_PAINT)) return std::nullopt;
  for (HWND hwnd : queue.needs_paint) {
    Window* window = system.window(hwnd);
    if (window == nullptr || !system.is_visible(*window) || !filter.window(system, hwnd)) continue;
    return QMSG{hwnd, WM_PAINT, nullptr, nullptr, message_time(), {0, 0}, 0};
  }
  return std::nullopt;
}

std::optional<QMSG> take_timer(WindowSystem& system, Queue& queue, const Filter& filter, bool remove,
                               Clock::time_point now) {
  if (!filter.message(WM_TIMER)) return std::nullopt;
  Timer* earliest = nullptr;
  for (Timer& timer : queue.timers) {
    if (timer.due > now || !filter.window(system, timer.hwnd)) continue;
    if (earliest == nullptr || timer.due < earliest->due) earliest = &timer;
  }
  if (earliest == nullptr) return std::nullopt;
  QMSG message{earliest->hwnd, WM_TIMER, MPFROMSHORT(earliest->id), nullptr, message_time(), {0, 0}, 0};
  // A late loop gets one WM_TIMER, not a burst.
  if (remove) earliest->due = now + earliest->period;
  return message;
}

std::optional<Clock::time_point> next_deadline(WindowSystem& system, Queue& queue, const Filter& filter) {
  std::optional<Clock::time_point> deadline;
  if (!filter.message(WM_TIMER)) return deadline;
  for (const Timer& timer : queue.timers) {
    if (!filter.window(system, timer.hwnd)) continue;
    if (!deadline || timer.due < *deadline) deadline = timer.due;
  }
  return deadline;
}

// WM_CHAR key presses for a window whose frame has an accelerator table turn
// into the frame's command.
void translate_accelerators(WindowSystem& system, QMSG& message) {
  Window* window = system.window(message.hwnd);
  for (int depth = 0; window != nullptr && depth < 1000; ++depth) {
    if (window->frame && !window->frame->accelerators.empty()) {
      if (auto command = translate_accelerator(window->frame->accelerators, message, window->handle)) {
        message = *command;
      }
      return;
    }
    if (window->parent == HWND_DESKTOP || window->parent == HWND_OBJECT) return;
    window = system.window(window->parent);
  }
}

// TRUE with *message filled when a message was retrieved.
bool retrieve(HAB hab, PQMSG message, const Filter& filter, bool remove, bool wait) {
  WindowSystem& system = WindowSystem::instance();
  std::shared_ptr<ThreadState> me = current_thread_shared();
  std::unique_lock lock(system.mutex);
  if (!system.valid_anchor(hab)) {
    set_last_error(PMERR_INVALID_HAB);
    return false;
  }
  if (message == nullptr) {
    set_last_error(PMERR_PARAMETER_OUT_OF_RANGE);
    return false;
  }
  std::shared_ptr<Queue> queue = me->queue;
  if (!queue) {
    set_last_error(PMERR_NO_MSG_QUEUE);
    return false;
  }
  for (;;) {
    if (!queue->alive) {
      set_last_error(PMERR_NO_MSG_QUEUE);
      return false;
    }
    if (!queue->sends.empty()) {
      std::shared_ptr<SendRecord> record = queue->sends.front();
      queue->sends.pop_front();
      lock.unlock();
      process_send(record);
      lock.lock();
      continue;
    }
    Clock::time_point now = Clock::now();
    std::optional<QMSG> found = take_posted(system, *queue, filter, remove);
    if (!found) found = take_paint(system, *queue, filter);
    if (!found) found = take_timer(system, *queue, filter, remove, now);
    if (found) {
      if (remove && found->msg == WM_CHAR) translate_accelerators(system, *found);
      *message = *found;
      return true;
    }
    if (!wait) return false;
    if (auto deadline = next_deadline(system, *queue, filter)) {
      me->wake.wait_until(lock, *deadline);
    } else {
      me->wake.wait(lock);
    }
  }
}

}  // namespace

BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast) {
  if (!retrieve(hab, pqmsg, Filter{hwndFilter, msgFilterFirst, msgFilterLast}, true, true)) {
    if (pqmsg != nullptr) *pqmsg = QMSG{};
    return FALSE;
  }
  return pqmsg->msg != WM_QUIT;
}

BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast, ULONG fl) {
  bool remove = (fl & PM_REMOVE) != 0;
  return retrieve(hab, pqmsg, Filter{hwndFilter, msgFilterFirst, msgFilterLast}, remove, false) ? TRUE : FALSE;
}

MRESULT WinDispatchMsg(HAB /*hab*/, PQMSG pqmsg) {
  if (pqmsg == nullptr || pqmsg->hwnd == NULLHANDLE) return nullptr;
  WindowSystem& system = WindowSystem::instance();
  std::unique_lock lock(system.mutex);
  Window* window = system.checked_window(pqmsg->hwnd);
  if (window == nullptr || !window->queue) return nullptr;
  if (!is_current(*window->queue)) {
    lock.unlock();
    return WinSendMsg(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
  }
  PFNWP proc = window->proc;
  lock.unlock();
  return call_window_proc(proc, pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2, false);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (foreign::is_foreign(hwnd)) return foreign::post(hwnd, msg, mp1, mp2);
  WindowSystem& system = WindowSystem::instance();
  std::shared_ptr<ThreadState> me = current_thread_shared();
  std::lock_guard lock(system.mutex);
  Queue* queue = nullptr;
  if (hwnd == NULLHANDLE) {
    queue = me->queue.get();
    if (queue == nullptr) {
      set_last_error(PMERR_NO_MSG_QUEUE);
      return FALSE;
    }
  } else {
    Window* window = system.checked_window(hwnd);
    if (window == nullptr) return FALSE;
    queue = window->queue.get();
    if (queue == nullptr) {  // the desktop and the object window read no queue
      set_last_error(PMERR_INVALID_HWND);
      return FALSE;
    }
  }
  return post_locked(system, *queue, QMSG{hwnd, msg, mp1, mp2, message_time(), {0, 0}, 0}) ? TRUE : FALSE;
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  Queue* queue = system.queue(hmq);
  if (queue == nullptr) {
    set_last_error(PMERR_INVALID_HMQ);
    return FALSE;
  }
  return post_locked(system, *queue, QMSG{NULLHANDLE, msg, mp1, mp2, message_time(), {0, 0}, 0}) ? TRUE : FALSE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (foreign::is_foreign(hwnd)) return foreign::send(hwnd, msg, mp1, mp2);
  WindowSystem& system = WindowSystem::instance();
  std::shared_ptr<ThreadState> me = current_thread_shared();
  std::unique_lock lock(system.mutex);
  Window* window = system.checked_window(hwnd);
  if (window == nullptr) return nullptr;
  std::shared_ptr<Queue> queue = window->queue;
  if (!queue) return nullptr;  // the desktop and the object window answer nothing
  if (is_current(*queue)) {
    PFNWP proc = window->proc;
    lock.unlock();
    return call_window_proc(proc, hwnd, msg, mp1, mp2, false);
  }
  if (!queue->alive) {
    set_last_error(PMERR_INVALID_HWND);
    return nullptr;
  }
  auto record = std::make_shared<SendRecord>();
  record->hwnd = hwnd;
  record->msg = msg;
  record->mp1 = mp1;
  record->mp2 = mp2;
  record->sender = me;
  queue->sends.push_back(record);
  system.notify(*queue);
  wait_answering(lock, [&] { return record->done; });
  if (record->failed) set_last_error(PMERR_INVALID_HWND);
  return record->result;
}

BOOL WinInSendMsg(HAB /*hab*/) {
  const ThreadState& me = current_thread();
  return !me.handling_foreign_send.empty() && me.handling_foreign_send.back() ? TRUE : FALSE;
}

ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout) {
  WindowSystem& system = WindowSystem::instance();
  std::shared_ptr<ThreadState> me = current_thread_shared();
  std::lock_guard lock(system.mutex);
  if (!system.valid_anchor(hab)) {
    set_last_error(PMERR_INVALID_HAB);
    return 0;
  }
  Queue* queue = nullptr;
  if (hwnd == NULLHANDLE) {
    queue = me->queue.get();
    if (queue == nullptr) {
      set_last_error(PMERR_NO_MSG_QUEUE);
      return 0;
    }
    // A timer without a window gets an id of its own.
    idTimer = queue->next_timer_id;
    queue->next_timer_id = queue->next_timer_id == 0xFFFF ? 0x8000 : queue->next_timer_id + 1;
  } else {
    Window* window = system.checked_window(hwnd);
    if (window == nullptr) return 0;
    queue = window->queue.get();
    if (queue == nullptr || !queue->alive) {
      set_last_error(PMERR_INVALID_HWND);
      return 0;
    }
  }
  // At least 1 ms, so that a zero period cannot spin the loop.
  Clock::duration period = std::chrono::milliseconds(std::max<ULONG>(dtTimeout, 1));
  auto existing = std::find_if(queue->timers.begin(), queue->timers.end(),
                               [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == idTimer; });
  if (existing != queue->timers.end()) {
    existing->period = period;
    existing->due = Clock::now() + period;
  } else {
    queue->timers.push_back(Timer{hwnd, idTimer, period, Clock::now() + period});
  }
  system.notify(*queue);
  return idTimer;
}

BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer) {
  WindowSystem& system = WindowSystem::instance();
  std::shared_ptr<ThreadState> me = current_thread_shared();
  std::lock_guard lock(system.mutex);
  if (!system.valid_anchor(hab)) {
    set_last_error(PMERR_INVALID_HAB);
    return FALSE;
  }
  Queue* queue = nullptr;
  if (hwnd == NULLHANDLE) {
    queue = me->queue.get();
  } else {
    Window* window = system.checked_window(hwnd);
    if (window == nullptr) return FALSE;
    queue = window->queue.get();
  }
  if (queue == nullptr) return FALSE;
  size_t removed = std::erase_if(queue->timers, [&](const Timer& timer) {
    return timer.hwnd == hwnd && timer.id == idTimer;
  });
  return removed > 0 ? TRUE : FALSE;
}
