#include "pm/window_system.h"

#include <algorithm>
#include <thread>

#include "common/last_error.h"
#include "desktop/backend.h"

namespace os2::pm {
namespace {

// Ends the thread's part in the window system when the thread ends: its queue
// and windows vanish and threads waiting on them are released.
struct ThreadHolder {
  std::shared_ptr<ThreadState> state;

  ~ThreadHolder() {
    if (!state) return;
    WindowSystem& system = WindowSystem::instance();
    std::vector<HSWITCH> switch_entries;
    {
      std::lock_guard lock(system.mutex);
      if (state->queue) discard_queue(system, *state->queue, switch_entries);
      if (state->hab != NULLHANDLE) system.anchors.remove(state->hab);
      state->hab = NULLHANDLE;
    }
    remove_switch_entries(switch_entries);
  }
};

thread_local ThreadHolder t_holder;

const Clock::time_point kStart = Clock::now();

RECTL clipped(const RECTL& rect, LONG cx, LONG cy) {
  return RECTL{std::max<LONG>(rect.xLeft, 0), std::max<LONG>(rect.yBottom, 0), std::min(rect.xRight, cx),
               std::min(rect.yTop, cy)};
}

bool is_empty(const RECTL& rect) { return rect.xLeft >= rect.xRight || rect.yBottom >= rect.yTop; }

// Built-in controls draw nothing on the memory desktop and get no WM_PAINT.
bool paints(const Window& window) { return window.class_name.empty() || window.class_name[0] != '#'; }

}  // namespace

WindowSystem& WindowSystem::instance() {
  static WindowSystem* system = new WindowSystem;
  return *system;
}

DesktopExtent desktop_extent() {
  const os2::desktop::Backend::DesktopSize size = os2::desktop::backend().desktop_size();
  if (size.cx <= 0 || size.cy <= 0) return {kDesktopWidth, kDesktopHeight};
  return {size.cx, size.cy};
}

WindowSystem::WindowSystem() {
  desktop.handle = HWND_DESKTOP;
  desktop.class_name = kDesktopClass;
  desktop.style = WS_VISIBLE;
  desktop.cx = kDesktopWidth;
  desktop.cy = kDesktopHeight;
  object.handle = HWND_OBJECT;
  object.class_name = kObjectClass;
  const WindowClass built_in[] = {
      {WC_FRAME, frame_window_proc, 0, 0},      {WC_BUTTON, control_window_proc, 0, 0},
      {WC_MENU, menu_window_proc, 0, 0},        {WC_STATIC, control_window_proc, 0, 0},
      {WC_TITLEBAR, control_window_proc, 0, 0},
  };
  for (const WindowClass& window_class : built_in) classes[window_class.name] = window_class;
}

Window* WindowSystem::window(HWND hwnd) {
  if (hwnd == HWND_DESKTOP) return &desktop;
  if (hwnd == HWND_OBJECT) return &object;
  return windows.find(hwnd);
}

Window* WindowSystem::checked_window(HWND hwnd) {
  Window* found = window(hwnd);
  if (found == nullptr) set_last_error(PMERR_INVALID_HWND);
  return found;
}

Queue* WindowSystem::queue(HMQ hmq) {
  if (hmq == HMQ_CURRENT) return current_thread().queue.get();
  QueueSlot* slot = queues.find(hmq);
  return slot != nullptr ? slot->queue.get() : nullptr;
}

bool WindowSystem::valid_anchor(HAB hab) { return anchors.find(hab) != nullptr; }

Window* WindowSystem::top_level(Window& start) {
  Window* current = &start;
  for (int depth = 0; current != nullptr && depth < 1000; ++depth) {
    if (current->handle == HWND_DESKTOP || current->handle == HWND_OBJECT) return nullptr;
    if (current->parent == HWND_DESKTOP) return current;
    current = window(current->parent);
  }
  return nullptr;
}

bool WindowSystem::is_visible(const Window& start) {
  const Window* current = &start;
  while (current != nullptr) {
    if ((current->style & WS_VISIBLE) == 0) return false;
    if (current->handle == HWND_DESKTOP) return true;
    current = window(current->parent);
  }
  return false;
}

bool WindowSystem::is_descendant(HWND hwnd, HWND ancestor) {
  Window* current = window(hwnd);
  while (current != nullptr && current->handle != HWND_DESKTOP && current->handle != HWND_OBJECT) {
    if (current->parent == ancestor) return true;
    current = window(current->parent);
  }
  return false;
}

void WindowSystem::invalidate(Window& target, const RECTL* rect, bool include_children) {
  if (include_children) {
    for (HWND child : target.children) {
      if (Window* found = window(child)) invalidate(*found, nullptr, true);
    }
  }
  if (!target.queue || !paints(target)) return;
  RECTL area = clipped(rect != nullptr ? *rect : RECTL{0, 0, target.cx, target.cy}, target.cx, target.cy);
  if (is_empty(area)) return;
  if (target.invalid) {
    target.update = RECTL{std::min(target.update.xLeft, area.xLeft), std::min(target.update.yBottom, area.yBottom),
                          std::max(target.update.xRight, area.xRight), std::max(target.update.yTop, area.yTop)};
  } else {
    target.update = area;
    target.invalid = true;
    target.queue->needs_paint.push_back(target.handle);
  }
  notify(*target.queue);
}

void WindowSystem::invalidate(HWND hwnd, const RECTL* rect, bool include_children) {
  if (Window* found = window(hwnd)) invalidate(*found, rect, include_children);
}

void WindowSystem::validate(Window& target) {
  if (!target.invalid) return;
  target.invalid = false;
  target.update = RECTL{};
  if (target.queue) std::erase(target.queue->needs_paint, target.handle);
}

void WindowSystem::unlink(Window& target, std::vector<HSWITCH>& switch_entries) {
  HWND handle = target.handle;
  if (handle == HWND_DESKTOP || handle == HWND_OBJECT) return;
  std::vector<HWND> dependants = target.children;
  if (target.menu) {
    for (const MenuItem& item : target.menu->items) {
      if (item.submenu != NULLHANDLE) dependants.push_back(item.submenu);
    }
  }
  target.children.clear();
  if (target.menu) target.menu->items.clear();
  for (HWND dependant : dependants) {
    if (Window* found = windows.find(dependant)) unlink(*found, switch_entries);
  }
  if (Window* parent = window(target.parent)) {
    // A window taken out of a frame that stays changes the frame's picture
    // (its painting is gone); a frame going as a whole is reported below.
    if (std::erase(parent->children, handle) > 0) frame_changed(*parent);
  }
  if (focus == handle) focus = NULLHANDLE;
  if (active == handle) active = NULLHANDLE;
  if (target.queue) {
    std::erase_if(target.queue->timers, [&](const Timer& timer) { return timer.hwnd == handle; });
    std::erase(target.queue->needs_paint, handle);
  }
  if (target.frame && target.frame->switch_entry != NULLHANDLE) switch_entries.push_back(target.frame->switch_entry);
  if (target.frame && target.parent == HWND_DESKTOP && presents_frames()) os2::desktop::backend().frame_destroyed(handle);
  windows.remove(handle);  // target is gone from here on
}

bool WindowSystem::presents_frames() { return os2::desktop::backend().presents_frames(); }

void WindowSystem::frame_changed(Window& changed) {
  if (!presents_frames()) return;
  Window* top = top_level(changed);
  if (top == nullptr || !top->frame) return;
  ++top->frame->generation;
  os2::desktop::backend().frame_changed(top->handle);
}

void WindowSystem::set_active(HWND frame, Notifications& out) {
  if (frame == active) return;
  HWND previous = active;
  active = frame;
  if (window(previous) != nullptr) out.push_back({previous, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(previous)});
  if (window(frame) != nullptr) out.push_back({frame, WM_ACTIVATE, MPFROMSHORT(TRUE), MPFROMHWND(frame)});
}

void WindowSystem::set_focus(HWND new_focus, Notifications& out) {
  if (new_focus == focus) return;
  HWND previous = focus;
  focus = new_focus;
  if (window(previous) != nullptr) out.push_back({previous, WM_SETFOCUS, MPFROMHWND(new_focus), MPFROMSHORT(FALSE)});
  Window* target = window(new_focus);
  if (target == nullptr) return;
  if (Window* top = top_level(*target)) set_active(top->handle, out);
  out.push_back({new_focus, WM_SETFOCUS, MPFROMHWND(previous), MPFROMSHORT(TRUE)});
}

void WindowSystem::activate(HWND hwnd, Notifications& out) {
  Window* target = window(hwnd);
  Window* top = target != nullptr ? top_level(*target) : nullptr;
  if (top == nullptr) return;
  bring_to_top(*top);
  HWND focus_target = top->handle;
  if (focus == top->handle || is_descendant(focus, top->handle)) {
    focus_target = focus;
  } else {
    for (HWND child : top->children) {
      Window* found = window(child);
      if (found != nullptr && found->id == FID_CLIENT) focus_target = child;
    }
  }
  if (focus_target == focus) {
    set_active(top->handle, out);
  } else {
    set_focus(focus_target, out);
  }
}

void WindowSystem::deactivate(HWND frame, Notifications& out) {
  if (active != frame) return;
  for (HWND candidate : desktop.children) {
    Window* found = window(candidate);
    if (candidate != frame && found != nullptr && found->frame && (found->style & WS_VISIBLE) != 0 &&
        found->state != SWP_MINIMIZE) {
      activate(candidate, out);
      return;
    }
  }
  if (focus == frame || is_descendant(focus, frame)) set_focus(NULLHANDLE, out);
  set_active(NULLHANDLE, out);
}

void WindowSystem::bring_to_top(Window& target) {
  Window* parent = window(target.parent);
  if (parent == nullptr) return;
  std::erase(parent->children, target.handle);
  parent->children.insert(parent->children.begin(), target.handle);
}

void WindowSystem::notify(Queue& target) {
  if (target.alive && target.owner != nullptr) target.owner->wake.notify_all();
}

std::shared_ptr<ThreadState> current_thread_shared() {
  if (!t_holder.state) t_holder.state = std::make_shared<ThreadState>();
  return t_holder.state;
}

ThreadState& current_thread() { return *current_thread_shared(); }

bool is_current(const Queue& queue) { return queue.alive && queue.owner == &current_thread(); }

ULONG message_time() {
  return static_cast<ULONG>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - kStart).count());
}

bool post_locked(WindowSystem& system, Queue& queue, const QMSG& message) {
  // A queue that nobody reads must not grow without end.
  constexpr size_t kMaxPosted = 100000;
  if (!queue.alive) {
    set_last_error(PMERR_INVALID_HWND);
    return false;
  }
  if (queue.posted.size() >= kMaxPosted) {
    set_last_error(PMERR_QUEUE_FULL);
    return false;
  }
  queue.posted.push_back(message);
  system.notify(queue);
  return true;
}

void discard_queue(WindowSystem& system, Queue& queue, std::vector<HSWITCH>& switch_entries) {
  std::vector<HWND> owned;
  system.windows.for_each([&](HWND hwnd, Window& window) {
    if (window.queue.get() == &queue) owned.push_back(hwnd);
  });
  for (HWND hwnd : owned) {
    if (Window* found = system.windows.find(hwnd)) system.unlink(*found, switch_entries);
  }
  for (const std::shared_ptr<SendRecord>& record : queue.sends) {
    record->failed = true;
    record->done = true;
    if (record->sender) record->sender->wake.notify_all();
  }
  queue.sends.clear();
  queue.posted.clear();
  queue.timers.clear();
  queue.needs_paint.clear();
  queue.hooks.clear();
  queue.alive = false;
  ThreadState* owner = queue.owner;
  queue.owner = nullptr;
  system.queues.remove(queue.handle);
  if (owner != nullptr) owner->queue.reset();  // may free the queue: last use
}

void send_all(const Notifications& notifications) {
  for (const Notification& notification : notifications) {
    WinSendMsg(notification.hwnd, notification.msg, notification.mp1, notification.mp2);
  }
}

MRESULT call_window_proc(PFNWP proc, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool foreign) {
  ThreadState& thread = current_thread();
  thread.handling_foreign_send.push_back(foreign);
  MRESULT result = proc(hwnd, msg, mp1, mp2);
  thread.handling_foreign_send.pop_back();
  return result;
}

void process_send(const std::shared_ptr<SendRecord>& record) {
  WindowSystem& system = WindowSystem::instance();
  MRESULT result = nullptr;
  bool failed = false;
  if (record->work) {
    result = record->work();
  } else {
    PFNWP proc = nullptr;
    {
      std::lock_guard lock(system.mutex);
      Window* target = system.window(record->hwnd);
      if (target != nullptr && target->queue && is_current(*target->queue)) proc = target->proc;
    }
    if (proc != nullptr) {
      result = call_window_proc(proc, record->hwnd, record->msg, record->mp1, record->mp2, true);
    } else {
      failed = true;
    }
  }
  std::lock_guard lock(system.mutex);
  record->result = result;
  record->failed = failed;
  record->done = true;
  if (record->sender) record->sender->wake.notify_all();
}

void wait_answering(std::unique_lock<std::mutex>& lock, const std::function<bool()>& pred) {
  std::shared_ptr<ThreadState> me = current_thread_shared();
  while (!pred()) {
    std::shared_ptr<Queue> queue = me->queue;
    if (queue && queue->alive && !queue->sends.empty()) {
      std::shared_ptr<SendRecord> record = queue->sends.front();
      queue->sends.pop_front();
      lock.unlock();
      process_send(record);
      lock.lock();
      continue;
    }
    me->wake.wait(lock);
  }
}

void run_answering_sends(const std::function<void()>& work) {
  WindowSystem& system = WindowSystem::instance();
  std::shared_ptr<ThreadState> me = current_thread_shared();
  bool has_queue = false;
  {
    std::lock_guard lock(system.mutex);
    has_queue = me->queue && me->queue->alive;
  }
  // Nobody can send to a thread without a queue. The work waits for the
  // user, so never with the window system's lock held: every other thread
  // (and the box itself) would stop at its next call.
  if (!has_queue) {
    work();
    return;
  }
  bool done = false;
  std::thread worker([&] {
    work();
    std::lock_guard lock(system.mutex);
    done = true;
    me->wake.notify_all();
  });
  {
    std::unique_lock lock(system.mutex);
    wait_answering(lock, [&] { return done; });
  }
  worker.join();
}

MRESULT run_on_window_thread(HWND hwnd, const std::function<MRESULT()>& work, bool* failed) {
  WindowSystem& system = WindowSystem::instance();
  std::unique_lock lock(system.mutex);
  *failed = false;
  Window* target = system.window(hwnd);
  if (target == nullptr || !target->queue || !target->queue->alive) {
    *failed = true;
    return nullptr;
  }
  if (is_current(*target->queue)) {
    lock.unlock();
    return work();
  }
  auto record = std::make_shared<SendRecord>();
  record->hwnd = hwnd;
  record->work = work;
  record->sender = current_thread_shared();
  std::shared_ptr<Queue> queue = target->queue;
  queue->sends.push_back(record);
  system.notify(*queue);
  wait_answering(lock, [&] { return record->done; });
  *failed = record->failed;
  return record->result;
}

}  // namespace os2::pm
