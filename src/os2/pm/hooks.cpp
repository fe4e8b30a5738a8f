// HK_INPUT hooks and the delivery of keyboard input. The backend reads keys
// while at least one hook is installed on the system queue and hands each
// to deliver_keyboard_message(), on its own thread.
//
// A program that replaces its hook (chordlet's re-read releases one and sets
// the next) must lose no key meanwhile: after the last system hook goes, the
// keyboard is kept for a grace period, and keys that arrive while no system
// hook is installed are held and handed, in order, to the next one. When the
// grace period ends without a hook, reading stops and the held keys go.
//
// A release is never dropped on its own: a hook that saw a key go down sees
// it come up, however many keys come meanwhile, or else the program would
// keep the key (a modifier) held for good. When keys must be dropped, a
// press goes together with its release.
#include <os2/pm.h>
#include <os2/testing/pm_testing.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "common/last_error.h"
#include "desktop/backend.h"
#include "pm/window_system.h"

using namespace os2::pm;
using os2::set_last_error;

namespace {

using Clock = std::chrono::steady_clock;

// How long the keyboard is still read after the last system hook is
// released, and the longest a key is held for the next hook.
constexpr std::chrono::milliseconds kKeyboardGracePeriod{5000};
// Keys held at most while no system hook is installed (several seconds of
// fast typing); later presses are dropped.
constexpr std::size_t kHeldKeyLimit = 4096;
// Places kept for releases: presses and repeats are held only while more are
// free. At most one release is owed per scan code, so every key that went
// down, to a hook or into the ring, finds room for its release.
constexpr std::size_t kReleaseReserve = 256;

// Serialises the start and stop of the backend's keyboard reader; held
// without the window system's lock. Lock order: keyboard, held keys, system.
struct KeyboardState {
  std::mutex mutex;
  bool running = false;
  bool keeper = false;  // the keeper thread waits out a grace period
  Clock::time_point stop_at{};
  std::condition_variable changed;
};

// Read without the keyboard's lock, by threads handing on held keys.
std::atomic<std::chrono::milliseconds::rep> g_grace_ms{kKeyboardGracePeriod.count()};

std::chrono::milliseconds keyboard_grace() { return std::chrono::milliseconds(g_grace_ms.load()); }

KeyboardState& keyboard_state() {
  static KeyboardState* state = new KeyboardState;
  return *state;
}

struct HeldKey {
  QMSG message;
  Clock::time_point arrived;
};

enum class Stroke { press, repeat, release };

Stroke stroke_of(const QMSG& message) {
  const USHORT flags = SHORT1FROMMP(message.mp1);
  if ((flags & KC_KEYUP) != 0) return Stroke::release;
  return (flags & KC_PREVDOWN) != 0 ? Stroke::repeat : Stroke::press;
}

UCHAR scan_code_of(const QMSG& message) { return CHAR4FROMMP(message.mp1); }

// Keys waiting for the next system hook, oldest first, in a ring that never
// allocates. While one thread hands them on (draining), later keys queue
// behind them so that the order holds.
struct HeldKeys {
  std::mutex mutex;
  bool reading = false;  // the keyboard is read: keys without a system hook are held
  bool draining = false;
  std::array<HeldKey, kHeldKeyLimit> ring{};
  std::size_t first = 0;
  std::size_t count = 0;
  // Keys whose press no hook will see: their release is dropped too.
  std::bitset<256> press_dropped;

  // False when the key was dropped. A press is dropped only while the ring
  // has no more than the places kept for releases; a release only with its
  // press.
  bool push(const QMSG& message, Clock::time_point now) {
    const Stroke stroke = stroke_of(message);
    const UCHAR scan = scan_code_of(message);
    if (stroke == Stroke::release && press_dropped.test(scan)) {
      press_dropped.reset(scan);
      return false;
    }
    const std::size_t room = stroke == Stroke::release ? ring.size() : ring.size() - kReleaseReserve;
    if (count >= room) {
      if (stroke == Stroke::press) press_dropped.set(scan);
      return false;
    }
    if (stroke == Stroke::press) press_dropped.reset(scan);
    ring[(first + count) % ring.size()] = HeldKey{message, now};
    ++count;
    return true;
  }
  // Whether a key that comes straight to the hooks goes on: not the release
  // of a press that was dropped.
  bool passes(const QMSG& message) {
    const UCHAR scan = scan_code_of(message);
    switch (stroke_of(message)) {
      case Stroke::press: press_dropped.reset(scan); return true;
      case Stroke::repeat: return !press_dropped.test(scan);
      case Stroke::release:
        if (!press_dropped.test(scan)) return true;
        press_dropped.reset(scan);
        return false;
    }
    return true;
  }
  // Drops the oldest key when it waited too long, unless it is a release
  // owed to a hook: that one goes on however late. True when one was dropped.
  bool drop_stale(Clock::time_point oldest) {
    if (count == 0 || ring[first].arrived >= oldest) return false;
    const QMSG& message = ring[first].message;
    const UCHAR scan = scan_code_of(message);
    switch (stroke_of(message)) {
      case Stroke::press: press_dropped.set(scan); break;
      case Stroke::repeat: break;
      case Stroke::release:
        if (!press_dropped.test(scan)) return false;
        press_dropped.reset(scan);
        break;
    }
    pop();
    return true;
  }
  HeldKey pop() {
    HeldKey key = ring[first];
    first = (first + 1) % ring.size();
    --count;
    return key;
  }
  void clear() {
    first = 0;
    count = 0;
    press_dropped.reset();
  }
};

HeldKeys& held_keys() {
  static HeldKeys* held = new HeldKeys;
  return *held;
}

bool has_system_hooks() {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  return !system.system_hooks.empty();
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


// Runs the hooks on one message and posts it on when none swallows it.
BOOL deliver_now(QMSG& message) {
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
  bool missed_system_hook = false;
  for (const std::shared_ptr<InputHook>& hook : chain) {
    bool installed = false;
    if (!swallowed) {
      std::lock_guard lock(system.mutex);
      installed = !hook->releaser;
      missed_system_hook = missed_system_hook || (!installed && hook->queue == NULLHANDLE);
    }
    if (installed) {
      me.running_hooks.push_back(hook.get());
      swallowed = hook->proc(hook->hab, &working, PM_REMOVE) != FALSE;
      me.running_hooks.pop_back();
    }
    finish_call(system, *hook);
  }
  // A system hook released while the key was on its way (its program is
  // replacing it): the key waits for the next one like any key after it.
  if (!swallowed && missed_system_hook) return deliver_keyboard_message(message);
  if (!swallowed && working.hwnd != NULLHANDLE && os2::desktop::backend().keys_reach_own_windows()) {
    WinPostMsg(working.hwnd, working.msg, working.mp1, working.mp2);
  }
  return swallowed ? TRUE : FALSE;
}

// Hands the held keys to the installed hooks, oldest first, on the calling
// thread, which has set draining. Stops when none is left or the hooks went.
void drain_held_keys() {
  HeldKeys& held = held_keys();
  for (;;) {
    HeldKey key{};
    bool passes = false;
    {
      std::lock_guard lock(held.mutex);
      const Clock::time_point oldest = Clock::now() - keyboard_grace();
      while (held.drop_stale(oldest)) {
      }
      if (held.count == 0 || !has_system_hooks()) {
        held.draining = false;
        return;
      }
      key = held.pop();
      // The release of a press that waited too long goes with it.
      passes = held.passes(key.message);
    }
    if (passes) deliver_now(key.message);
  }
}

void drain_if_held() {
  HeldKeys& held = held_keys();
  {
    std::lock_guard lock(held.mutex);
    if (held.draining || held.count == 0) return;
    held.draining = true;
  }
  drain_held_keys();
}

// Set when reading starts, before any key can come; cleared when it stops,
// dropping what is held.
void set_reading(bool reading) {
  HeldKeys& held = held_keys();
  std::lock_guard lock(held.mutex);
  held.reading = reading;
  if (!reading) held.clear();
}

// Waits out a grace period: hands the held keys to a hook that comes back,
// or stops the keyboard when none does in time.
void keep_keyboard() {
  KeyboardState& keyboard = keyboard_state();
  std::unique_lock lock(keyboard.mutex);
  for (;;) {
    if (has_system_hooks()) {
      lock.unlock();
      drain_if_held();
      lock.lock();
      if (has_system_hooks()) break;
      continue;
    }
    if (Clock::now() >= keyboard.stop_at) {
      keyboard.running = false;
      os2::desktop::backend().stop_keyboard();
      set_reading(false);
      break;
    }
    keyboard.changed.wait_until(lock, keyboard.stop_at);
  }
  keyboard.keeper = false;
}

}  // namespace

namespace os2::pm {

void sync_keyboard() {
  KeyboardState& keyboard = keyboard_state();
  std::lock_guard keyboard_lock(keyboard.mutex);
  if (has_system_hooks()) {
    if (!keyboard.running) {
      keyboard.running = true;
      set_reading(true);
      os2::desktop::backend().start_keyboard();
    }
    keyboard.changed.notify_all();  // a waiting keeper hands on the held keys
    return;
  }
  if (!keyboard.running) return;
  keyboard.stop_at = Clock::now() + keyboard_grace();
  if (keyboard.keeper) {
    keyboard.changed.notify_all();
    return;
  }
  if (keyboard_grace().count() > 0) {
    keyboard.keeper = true;
    try {
      std::thread(keep_keyboard).detach();
      return;
    } catch (const std::system_error&) {
      keyboard.keeper = false;
    }
  }
  keyboard.running = false;
  os2::desktop::backend().stop_keyboard();
  set_reading(false);
}

BOOL deliver_keyboard_message(QMSG& message) {
  HeldKeys& held = held_keys();
  std::unique_lock lock(held.mutex);
  const bool hooked = has_system_hooks();
  if (!held.draining && held.count == 0 && (hooked || !held.reading)) {
    if (!held.passes(message)) return TRUE;
    lock.unlock();
    return deliver_now(message);
  }
  held.push(message, Clock::now());
  if (held.draining || !hooked) return TRUE;
  held.draining = true;
  lock.unlock();
  drain_held_keys();
  return TRUE;
}

}  // namespace os2::pm

void os2::testing::set_keyboard_grace_period(std::chrono::milliseconds grace) { g_grace_ms.store(grace.count()); }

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
