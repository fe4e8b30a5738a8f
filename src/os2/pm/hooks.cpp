// HK_INPUT hooks and the delivery of keyboard input. The backend reads keys
// while at least one hook is installed on the system queue and hands each
// to deliver_keyboard_message(), on its own thread.
#include <os2/pm.h>

#include <algorithm>

#include "common/last_error.h"
#include "desktop/backend.h"
#include "pm/window_system.h"

using namespace os2::pm;
using os2::set_last_error;

namespace {

// Serialises the start and stop of the backend's keyboard reader; held
// without the window system's lock.
struct KeyboardState {
  std::mutex mutex;
  bool running = false;
};

KeyboardState& keyboard_state() {
  static KeyboardState* state = new KeyboardState;
  return *state;
}

// The hook list a WinSetHook/WinReleaseHook call names, or null with the
// error recorded.
std::vector<std::shared_ptr<InputHook>>* hook_list(WindowSystem& system, HMQ hmq, HMQ& resolved) {
  if (hmq == NULLHANDLE) {
    resolved = NULLHANDLE;
    return &system.system_hooks;
  }
  Queue* queue = system.queue(hmq);
  if (queue == nullptr) {
    set_last_error(PMERR_INVALID_HMQ);
    return nullptr;
  }
  resolved = queue->handle;
  return &queue->hooks;
}

// A hook arrives as a generic procedure address; going through void(*)()
// is the sanctioned way to change a function pointer's type.
PFNINPUTHOOK as_input_hook(PFN pfn) {
  return reinterpret_cast<PFNINPUTHOOK>(reinterpret_cast<void (*)()>(pfn));
}

void finish_call(WindowSystem& system, InputHook& hook) {
  std::lock_guard lock(system.mutex);
  --hook.in_flight;
  if (hook.releaser) hook.releaser->wake.notify_all();
}

}  // namespace

namespace os2::pm {

void sync_keyboard() {
  KeyboardState& keyboard = keyboard_state();
  std::lock_guard keyboard_lock(keyboard.mutex);
  bool wanted = false;
  {
    WindowSystem& system = WindowSystem::instance();
    std::lock_guard lock(system.mutex);
    wanted = !system.system_hooks.empty();
  }
  if (wanted == keyboard.running) return;
  keyboard.running = wanted;
  if (wanted) {
    os2::desktop::backend().start_keyboard();
  } else {
    os2::desktop::backend().stop_keyboard();
  }
}

BOOL deliver_keyboard_message(QMSG& message) {
  WindowSystem& system = WindowSystem::instance();
  ThreadState& me = current_thread();
  QMSG working = message;
  std::vector<std::shared_ptr<InputHook>> chain;
  {
    std::lock_guard lock(system.mutex);
    Window* focus = system.window(system.focus);
    working.hwnd = focus != nullptr ? system.focus : NULLHANDLE;
    if (working.time == 0) working.time = message_time();
    // Hooks of the focus window's queue come before the system's; the newest
    // of each list first.
    if (focus != nullptr && focus->queue) chain.insert(chain.end(), focus->queue->hooks.rbegin(), focus->queue->hooks.rend());
    chain.insert(chain.end(), system.system_hooks.rbegin(), system.system_hooks.rend());
    for (const std::shared_ptr<InputHook>& hook : chain) ++hook->in_flight;
  }
  bool swallowed = false;
  for (const std::shared_ptr<InputHook>& hook : chain) {
    bool installed = false;
    if (!swallowed) {
      std::lock_guard lock(system.mutex);
      installed = !hook->releaser;
    }
    if (installed) {
      me.running_hooks.push_back(hook.get());
      swallowed = hook->proc(hook->hab, &working, PM_REMOVE) != FALSE;
      me.running_hooks.pop_back();
    }
    finish_call(system, *hook);
  }
  if (!swallowed && working.hwnd != NULLHANDLE) WinPostMsg(working.hwnd, working.msg, working.mp1, working.mp2);
  return swallowed ? TRUE : FALSE;
}

}  // namespace os2::pm

BOOL WinSetHook(HAB hab, HMQ hmq, LONG iHook, PFN pfnHook, HMODULE hmod) {
  WindowSystem& system = WindowSystem::instance();
  {
    std::lock_guard lock(system.mutex);
    if (!system.valid_anchor(hab)) {
      set_last_error(PMERR_INVALID_HAB);
      return FALSE;
    }
    if (iHook != HK_INPUT || pfnHook == nullptr) {
      set_last_error(PMERR_PARAMETER_OUT_OF_RANGE);
      return FALSE;
    }
    HMQ resolved = NULLHANDLE;
    std::vector<std::shared_ptr<InputHook>>* list = hook_list(system, hmq, resolved);
    if (list == nullptr) return FALSE;
    auto hook = std::make_shared<InputHook>();
    hook->hab = hab;
    hook->proc = as_input_hook(pfnHook);
    hook->module = hmod;
    hook->queue = resolved;
    list->push_back(hook);
  }
  if (hmq == NULLHANDLE) sync_keyboard();
  return TRUE;
}

// Once this returns, the hook is not called again and no call of it is still
// running (other than one of the caller's own), so its module may go.
BOOL WinReleaseHook(HAB /*hab*/, HMQ hmq, LONG iHook, PFN pfnHook, HMODULE hmod) {
  WindowSystem& system = WindowSystem::instance();
  {
    std::unique_lock lock(system.mutex);
    if (iHook != HK_INPUT) {
      set_last_error(PMERR_PARAMETER_OUT_OF_RANGE);
      return FALSE;
    }
    HMQ resolved = NULLHANDLE;
    std::vector<std::shared_ptr<InputHook>>* list = hook_list(system, hmq, resolved);
    if (list == nullptr) return FALSE;
    PFNINPUTHOOK proc = as_input_hook(pfnHook);
    auto found = std::find_if(list->rbegin(), list->rend(), [&](const std::shared_ptr<InputHook>& hook) {
      return hook->proc == proc && hook->module == hmod;
    });
    if (found == list->rend()) return FALSE;
    std::shared_ptr<InputHook> hook = *found;
    list->erase(std::next(found).base());
    ThreadState& me = current_thread();
    hook->releaser = current_thread_shared();
    int own_calls = static_cast<int>(std::count(me.running_hooks.begin(), me.running_hooks.end(), hook.get()));
    wait_answering(lock, [&] { return hook->in_flight <= own_calls; });
  }
  if (hmq == NULLHANDLE) sync_keyboard();
  return TRUE;
}
