// Anchor blocks and message queues. Every thread may have one anchor block
// (made by WinInitialize, or on demand by WinQueryAnchorBlock) and one queue.
#include <os2/pm.h>

#include "common/last_error.h"
#include "desktop/backend.h"
#include "pm/window_system.h"

using namespace os2::pm;
using os2::set_last_error;

namespace {

HAB anchor_of(WindowSystem& system, ThreadState& thread) {
  if (thread.hab == NULLHANDLE || !system.valid_anchor(thread.hab)) {
    thread.hab = system.anchors.add(std::make_unique<Anchor>(Anchor{&thread}));
  }
  return thread.hab;
}

}  // namespace

HAB WinInitialize(ULONG /*flOptions*/) {
  // The backend starts early so that its signal watcher is in place. A
  // desktop that cannot be opened has said why on standard error.
  if (!os2::desktop::desktop_opened()) return NULLHANDLE;
  WindowSystem& system = WindowSystem::instance();
  ThreadState& thread = current_thread();
  std::lock_guard lock(system.mutex);
  return anchor_of(system, thread);
}

BOOL WinTerminate(HAB hab) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  Anchor* anchor = system.anchors.find(hab);
  if (anchor == nullptr) {
    set_last_error(PMERR_INVALID_HAB);
    return FALSE;
  }
  if (anchor->thread->hab == hab) anchor->thread->hab = NULLHANDLE;
  system.anchors.remove(hab);
  return TRUE;
}

HAB WinQueryAnchorBlock(HWND hwnd) {
  WindowSystem& system = WindowSystem::instance();
  ThreadState& me = current_thread();
  std::lock_guard lock(system.mutex);
  if (hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return anchor_of(system, me);
  Window* window = system.checked_window(hwnd);
  if (window == nullptr) return NULLHANDLE;
  if (!window->queue || !window->queue->alive) {
    set_last_error(PMERR_INVALID_HWND);
    return NULLHANDLE;
  }
  return anchor_of(system, *window->queue->owner);
}

HMQ WinCreateMsgQueue(HAB hab, LONG /*cmsg*/) {
  WindowSystem& system = WindowSystem::instance();
  ThreadState& me = current_thread();
  std::lock_guard lock(system.mutex);
  if (!system.valid_anchor(hab)) {
    set_last_error(PMERR_INVALID_HAB);
    return NULLHANDLE;
  }
  if (me.queue) {
    set_last_error(PMERR_MSG_QUEUE_ALREADY_EXISTS);
    return NULLHANDLE;
  }
  auto queue = std::make_shared<Queue>();
  HMQ handle = system.queues.add(std::make_unique<QueueSlot>(QueueSlot{queue}));
  if (handle == NULLHANDLE) {
    set_last_error(PMERR_HEAP_OUT_OF_MEMORY);
    return NULLHANDLE;
  }
  queue->handle = handle;
  queue->owner = &me;
  me.queue = queue;
  return handle;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
  WindowSystem& system = WindowSystem::instance();
  std::vector<HWND> roots;
  std::shared_ptr<Queue> queue;
  {
    std::lock_guard lock(system.mutex);
    Queue* found = hmq == HMQ_CURRENT ? nullptr : system.queue(hmq);
    if (found == nullptr) {
      set_last_error(PMERR_INVALID_HMQ);
      return FALSE;
    }
    if (!is_current(*found)) {
      set_last_error(PMERR_CALL_FROM_WRONG_THREAD);
      return FALSE;
    }
    queue = current_thread().queue;
    // The queue's windows whose parent is not one of them: destroying these
    // destroys the rest.
    system.windows.for_each([&](HWND hwnd, Window& window) {
      if (window.queue != queue) return;
      Window* parent = system.window(window.parent);
      if (parent == nullptr || parent->queue != queue) roots.push_back(hwnd);
    });
  }
  for (HWND hwnd : roots) {
    if (WinIsWindow(NULLHANDLE, hwnd)) destroy_window(hwnd);  // a menu takes its pull-downs along
  }
  std::vector<HSWITCH> switch_entries;
  {
    std::lock_guard lock(system.mutex);
    if (queue->alive) discard_queue(system, *queue, switch_entries);
  }
  remove_switch_entries(switch_entries);
  return TRUE;
}

ERRORID WinGetLastError(HAB /*hab*/) { return os2::take_last_error(); }
