#include "hook.h"

#include <cstring>

#include "errorbox.h"
#include "key_chords.h"
#include "program.h"

namespace {

constexpr char kLoadCaption[] = "Error loading hook module";
constexpr char kLoadFailedFormat[] = "%s - can't load module";
constexpr char kNoRegisterTarget[] = "Can't get RegisterTarget entry point";
constexpr char kNoHook[] = "Can't get hook entry point";
constexpr char kRunningCaption[] = "Error loading";
constexpr char kRunningBody[] = "Already running";
constexpr char kReleaseCaption[] = "Can't release hook!";
constexpr char kReleaseBody[] = "Fatal error";

struct HookBinding {
  HMODULE hmod = NULLHANDLE;
  PFN_CHDLREGISTERTARGET registerTarget = nullptr;
  PFN hook = nullptr;
};

HookBinding g_binding;

void Unbind() {
  DosFreeModule(g_binding.hmod);
  g_binding = HookBinding{};
}

}  // namespace

LONG RegisterHook() {
  static_assert(kHookFailNameSize <= kMessageBufferSize);
  g_messageBuffer[0] = '\0';
  HMODULE hmod = NULLHANDLE;
  if (DosLoadModule(g_messageBuffer, kHookFailNameSize, kHookModuleName, &hmod) != NO_ERROR) {
    char failName[kHookFailNameSize];
    std::memcpy(failName, g_messageBuffer, sizeof failName);
    failName[sizeof failName - 1] = '\0';
    ErrorBox(kLoadCaption, FormatMessageText(kLoadFailedFormat, failName));
    return -1;
  }
  g_binding.hmod = hmod;
  PFN address = nullptr;
  if (DosQueryProcAddr(hmod, 0, kRegisterTargetName, &address) != NO_ERROR) {
    ErrorBox(kLoadCaption, kNoRegisterTarget);
    Unbind();
    return -1;
  }
  g_binding.registerTarget = reinterpret_cast<PFN_CHDLREGISTERTARGET>(reinterpret_cast<void*>(address));
  if (DosQueryProcAddr(hmod, 0, kHookName, &g_binding.hook) != NO_ERROR) {
    ErrorBox(kLoadCaption, kNoHook);
    Unbind();
    return -1;
  }
  if (g_binding.registerTarget(g_program.frame) != 0) {
    ErrorBox(kRunningCaption, kRunningBody);
    Unbind();
    return -1;
  }
  WinSetHook(g_program.hab, NULLHANDLE, HK_INPUT, g_binding.hook, g_binding.hmod);
  // With the hook in place, the desktop may keep the chords from the others.
  ClaimKeyChords();
  return 0;
}

// The hook goes before the receiver is forgotten: a key that arrives in
// between would find a hook with nobody to hand it to and be lost, while a
// key that finds no hook is held for the next one (a re-read loses nothing).
// The chords are withdrawn after the hook: a chord typed in between is held
// for the next hook rather than reaching the focused program as well.
void ReleaseHook() {
  if (g_binding.hmod == NULLHANDLE) return;
  const BOOL released = WinReleaseHook(g_program.hab, NULLHANDLE, HK_INPUT, g_binding.hook, g_binding.hmod);
  WithdrawKeyChords();
  g_binding.registerTarget(NULLHANDLE);
  if (!released) ErrorBox(kReleaseCaption, kReleaseBody);
  Unbind();
}
