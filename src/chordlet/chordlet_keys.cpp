// chordlet-keys: shows each key pressed on the current desktop as a profile
// names it (KEYS), the modifiers held as chordlet sees them, and the key
// macro of a profile that the key would run. Like `xbindkeys -k` or
// `keyd monitor`, for chordlet.ini.
//   chordlet-keys [profile]     (default: chordlet.ini here, if there is one)
#include <chdl/standard_options.h>
#include <os2/os2.h>
#include <stringlist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "dispatch.h"
#include "errorbox.h"
#include "keymacros.h"
#include "keynames.h"
#include "modifiers.h"
#include "plugins.h"
#include "profile.h"

namespace {

constexpr char kProgram[] = "chordlet-keys";
constexpr char kUsage[] =
    "Usage: chordlet-keys [profile]\n"
    "\n"
    "Shows each key pressed on the current desktop: its name and number as KEYS\n"
    "writes them, the modifiers held as chordlet sees them, and the key macro of\n"
    "the profile (default: chordlet.ini in the current folder) that it would run.\n"
    "Ends on Ctrl+C or SIGTERM. See chordlet-keys(1).\n";
constexpr char kClassName[] = "ChordletKeysClass";
constexpr char kTitle[] = "chordlet-keys";
constexpr char kNoProfile[] = "chordlet-keys: no profile; showing keys only\n";
constexpr char kProfileFormat[] = "chordlet-keys: macros of %s\n";
constexpr char kProfileProblem[] = "chordlet-keys: %s: %s: %s\n";
constexpr char kCannotOpen[] = "chordlet-keys: %s: cannot be opened as a profile\n";
constexpr char kNoWindowSystem[] = "chordlet-keys: the window system could not be started\n";
constexpr char kReady[] = "chordlet-keys: press keys; Ctrl+C ends\n";
constexpr char kNoName[] = "-";
// One line per key: what happened, the name (padded to a column), the scan
// code (padded), the held modifiers, and the macro it would run.
constexpr char kPress[] = "press   ";
constexpr char kRelease[] = "release ";
constexpr std::size_t kNumberColumn = 24;
constexpr std::size_t kHeldColumn = 30;
constexpr char kHeld[] = " held ";
constexpr char kRuns[] = " -> KEYS/";

enum ExitCode : int { kExitOk = 0, kExitFailed = 1 };

std::string g_profilePath;
// The KEYS key and value of each record, in list order.
std::vector<std::pair<std::string, std::string>> g_macros;

// Loader boxes become lines on standard error: a profile with mistakes still
// shows the keys, and what it got wrong.
ULONG PrintBox(HWND, HWND, PCSZ text, PCSZ caption, ULONG, ULONG) {
  std::string body = text != nullptr ? text : "";
  if (std::size_t at = body.rfind("\nError number is "); at != std::string::npos) body.resize(at);
  for (char& c : body) c = c == '\n' ? ' ' : c;
  std::fprintf(stderr, kProfileProblem, g_profilePath.c_str(), caption != nullptr ? caption : "", body.c_str());
  return MBID_OK;
}

// Reads the profile with chordlet's own loaders, one KEYS entry at a time so
// that a faulty one leaves the others in place.
void LoadProfile(const std::string& path) {
  g_profilePath = path;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {  // opening would make it
    std::fputs(kNoProfile, stderr);
    return;
  }
  g_profile = PrfOpenProfile(NULLHANDLE, path.c_str());
  if (g_profile == NULLHANDLE) {
    std::fprintf(stderr, kCannotOpen, path.c_str());
    return;
  }
  SetMessageBoxFunction(&PrintBox);
  LoadModifiers();
  LoadPlugins();
  StringList keys;
  InitStringList(&keys);
  if (QuerySectionKeys(kKeysSection, &keys) == 0) {
    for (LONG i = 0; i < keys.count; ++i) {
      if (LoadKeyMacroEntry(keys.items[i]) != 0) continue;
      OwnedText value;
      QueryStringValue(kKeysSection, keys.items[i], value);
      g_macros.emplace_back(keys.items[i], value ? value.get() : "");
    }
  }
  FreeStringList(&keys);
  PrfCloseProfile(g_profile);
  g_profile = NULLHANDLE;
  std::printf(kProfileFormat, path.c_str());
}

// The modifiers held, as chordlet's matching sees them: ctrl, alt and shift
// from the event's flags, then the table modifiers that are down.
std::string HeldModifiers(USHORT flags) {
  std::string held;
  const auto add = [&](const char* name) { held += (held.empty() ? "" : "+") + std::string(name); };
  if ((flags & KC_CTRL) != 0) add("ctrl");
  if ((flags & KC_ALT) != 0) add("alt");
  if ((flags & KC_SHIFT) != 0) add("shift");
  for (const ModifierEntry& entry : g_modifierTable.entries) {
    if (entry.pressed != 0) add(entry.name);
  }
  return held.empty() ? kNoName : held;
}

BOOL ShowKey(HAB, PQMSG qmsg, ULONG) {
  if (qmsg == nullptr || qmsg->msg != WM_CHAR) return FALSE;
  const USHORT flags = SHORT1FROMMP(qmsg->mp1);
  const UCHAR scanCode = CHAR4FROMMP(qmsg->mp1);
  const bool release = (flags & KC_KEYUP) != 0;
  if (!release && (flags & KC_PREVDOWN) != 0) return FALSE;  // repeats say nothing new
  UpdateModifierState(scanCode, flags, 0);
  const PCSZ name = KeyNameOf(scanCode);
  std::string line = std::string(release ? kRelease : kPress) + (name != nullptr ? name : kNoName);
  line.resize(std::max(line.size(), kNumberColumn), ' ');
  line += " " + std::to_string(scanCode);
  line.resize(std::max(line.size(), kHeldColumn), ' ');
  line += kHeld + HeldModifiers(flags);
  KeyMacro found;
  if (!release && FindKeyMacro(scanCode, flags, &found) == 0) {
    for (std::size_t i = 0; i < g_keyMacroList.size() && i < g_macros.size(); ++i) {
      if (g_keyMacroList[i].params != found.params) continue;
      line += kRuns + g_macros[i].first + " = \"" + g_macros[i].second + "\"";
      break;
    }
  }
  line += '\n';
  ssize_t written = ::write(STDOUT_FILENO, line.data(), line.size());
  (void)written;
  return FALSE;  // only watches: the key goes on to its window
}

MRESULT WindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CLOSE) {
    WinPostMsg(hwnd, WM_QUIT, 0, 0);
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

PFN AsPfn(BOOL (*hook)(HAB, PQMSG, ULONG)) { return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(hook)); }

}  // namespace

int main(int argc, char** argv) {
  if (const int status = chdl::AnswerStandardOptions(argc, argv, kProgram, kUsage); status >= 0) return status;
  if (argc > 2) {
    std::fputs(kUsage, stderr);
    return chdl::kExitUsage;
  }
  const HAB hab = WinInitialize(0);
  const HMQ hmq = hab != NULLHANDLE ? WinCreateMsgQueue(hab, 0) : NULLHANDLE;
  ULONG flags = FCF_TITLEBAR | FCF_TASKLIST;
  HWND client = NULLHANDLE;
  HWND frame = NULLHANDLE;
  if (hmq != NULLHANDLE && WinRegisterClass(hab, kClassName, WindowProc, 0, 0)) {
    // Never shown: it gives SIGTERM and Ctrl+C a window to close.
    frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, kClassName, kTitle, 0, NULLHANDLE, 0, &client);
  }
  if (frame == NULLHANDLE) {
    std::fputs(kNoWindowSystem, stderr);
    return kExitFailed;
  }
  LoadProfile(argc == 2 ? argv[1] : kProfileName);
  std::fflush(stdout);
  WinSetHook(hab, NULLHANDLE, HK_INPUT, AsPfn(&ShowKey), NULLHANDLE);
  std::fputs(kReady, stderr);
  QMSG qmsg{};
  while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
  WinReleaseHook(hab, NULLHANDLE, HK_INPUT, AsPfn(&ShowKey), NULLHANDLE);
  FreeKeyMacros();
  FreePlugins();
  FreeModifiers();
  WinDestroyWindow(frame);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return kExitOk;
}
