#include "chordlet_hook.h"

#include <chdl/chdl.h>
#include <os2/desktop_identity.h>

#include <atomic>
#include <mutex>

#include "hangup_relay.h"
#include "profile_watch.h"
#include "target_lock.h"

namespace {

using chordlet_hook::HangupRelay;
using chordlet_hook::ProfileWatch;
using chordlet_hook::TargetLock;

constexpr char kProfileFileName[] = "chordlet.ini";

// Read by the hook on whatever thread delivers input, written on the thread
// that registers.
std::atomic<HWND> g_client{NULLHANDLE};

// Registration state. It lives as long as the module is loaded; forgetting
// the receiver stops its thread and drops its lock before any unload.
struct Registration {
  std::mutex mutex;
  HWND frame = NULLHANDLE;
  TargetLock lock;
  HangupRelay relay;
  ProfileWatch watch;
};

Registration& registration() {
  static Registration instance;
  return instance;
}

void Forget(Registration& state) {
  g_client.store(NULLHANDLE);
  state.relay.stop();
  state.watch.stop();
  state.lock.release();
  state.frame = NULLHANDLE;
}

}  // namespace

LONG chdlRegisterTarget(HWND frame) {
  Registration& state = registration();
  std::lock_guard guard(state.mutex);
  if (frame == NULLHANDLE) {
    Forget(state);
    return 0;
  }
  if (state.frame != NULLHANDLE) return 1;
  // Without a lock file the receiver is still taken; only the check against
  // other processes is lost.
  if (state.lock.acquire(os2::desktop_identity()) == TargetLock::Result::busy) return 1;
  HWND client = WinWindowFromID(frame, FID_CLIENT);
  state.frame = frame;
  state.relay.start(client);
  // The receiver reads chordlet.ini in its current folder.
  state.watch.start(client, kProfileFileName);
  g_client.store(client);
  return 0;
}

BOOL chdlHook(HAB /*hab*/, PQMSG qmsg, ULONG /*fs*/) {
  if (qmsg == nullptr || qmsg->msg != WM_CHAR) return FALSE;
  const HWND client = g_client.load();
  if (client == NULLHANDLE) return FALSE;
  const ULONG flags = SHORT1FROMMP(qmsg->mp1);
  const ULONG repeat = CHAR3FROMMP(qmsg->mp1);
  const ULONG scanCode = CHAR4FROMMP(qmsg->mp1);
  const ULONG keyEvent = (scanCode << 24) | (repeat << 16) | flags;
  return WinSendMsg(client, WM_KEYEVENT, MPFROMLONG(keyEvent), 0) != 0 ? TRUE : FALSE;
}

CHDL_EXPORT_TABLE(CHDL_EXPORT(1, chdlRegisterTarget), CHDL_EXPORT(2, chdlHook));
