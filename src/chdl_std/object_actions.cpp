// OpenObject and Volume: Workplace objects and the volume control.
#include <os2/wp.h>

#include <algorithm>
#include <array>
#include <span>

#include "action_queue.h"
#include "actions.h"
#include "findprogram.h"
#include "keyword.h"
#include "message_box.h"
#include "posttoclasswindow.h"
#include "switchlist_snapshot.h"

// ---------------------------------------------------------------- OpenObject

namespace {

constexpr PCSZ noObjectCaption = "Open Object : can't get object handle";
constexpr ULONG noObjectBoxId = 27;
constexpr PCSZ newViewKeyword = "NEWVIEW";

struct ViewKeyword {
  PCSZ keyword;
  ULONG view;
};

constexpr std::array<ViewKeyword, 8> viewKeywords = {{
    {"HELP", OPEN_HELP},
    {"PALETTE", OPEN_PALETTE},
    {"PROMPTDLG", OPEN_PROMPTDLG},
    {"RUNNING", OPEN_RUNNING},
    {"SETTINGS", OPEN_SETTINGS},
    {"TREE", OPEN_TREE},
    {"CONTENTS", OPEN_CONTENTS},
    {"DETAILS", OPEN_DETAILS},
}};

ULONG viewFromKeyword(PCSZ keyword) {
  for (const ViewKeyword& entry : viewKeywords) {
    if (equalsIgnoringCase(keyword, entry.keyword)) return entry.view;
  }
  return OPEN_DEFAULT;
}

// Sorts through plain pointers: the span's iterators would bring a GNU unique
// symbol (from their <=>) that keeps the library mapped after its last free.
void sortByFrame(std::span<SWENTRY> entries) {
  std::sort(entries.data(), entries.data() + entries.size(),
            [](const SWENTRY& a, const SWENTRY& b) { return a.swctl.hwnd < b.swctl.hwnd; });
}

// The window the open added is the first one, in frame-handle order, that
// differs between the snapshots taken before and after it.
void activateNewWindow(std::span<const SWENTRY> before, std::span<const SWENTRY> after) {
  const size_t common = std::min(before.size(), after.size());
  for (size_t i = 0; i < common; ++i) {
    if (before[i].swctl.hwnd != after[i].swctl.hwnd) {
      WinSetWindowPos(after[i].swctl.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
      return;
    }
  }
}

// The work of OpenObject, also called by Volume on its own thread. Bound
// inside the library, so no other module's symbol of the same name can stand
// in for it.
LONG openObject(LONG argc, char** argv) {
  ActionQueue queue;
  if (argc < 1) return 0;
  const BOOL resurface = (argc > 2 && equalsIgnoringCase(argv[2], newViewKeyword)) ? FALSE : TRUE;
  const ULONG view = (argc > 1) ? viewFromKeyword(argv[1]) : OPEN_DEFAULT;

  const HOBJECT object = WinQueryObject(argv[0]);
  if (object == NULLHANDLE) {
    showActionBox(argv[0], noObjectCaption, noObjectBoxId);
    return 0;
  }
  SwitchListSnapshot before(queue.hab());
  WinOpenObject(object, view, resurface);
  sortByFrame(before.entries());
  SwitchListSnapshot after(queue.hab());
  sortByFrame(after.entries());
  activateNewWindow(before.entries(), after.entries());
  return 0;
}

}  // namespace

CHDL_ENTRY(OpenObject) { return openObject(argc, argv); }

// ---------------------------------------------------------------- Volume

namespace {

constexpr PCSZ volumeTitle = "Volume";
constexpr char volumeObject[] = "<MMPM2_MMVOLUME>";
constexpr PCSZ volumeKeysClass = "#68";
constexpr PCSZ upKeyword = "up";

constexpr USHORT pressFlags = KC_TOGGLE | KC_SCANCODE | KC_VIRTUALKEY;
constexpr USHORT releaseFlags = KC_TOGGLE | KC_LONEKEY | KC_KEYUP | KC_SCANCODE | KC_VIRTUALKEY;
static_assert(pressFlags == 0x1006 && releaseFlags == 0x1146);

struct ArrowKey {
  UCHAR scanCode;
  USHORT character;
  USHORT virtualKey;
};
constexpr ArrowKey louder = {0x64, 0x4DE0, VK_RIGHT};  // Right arrow of the cursor block
constexpr ArrowKey softer = {0x4B, 0x4B00, VK_LEFT};   // Left arrow of the keypad

void postKey(HWND volumeFrame, const ArrowKey& key, USHORT flags) {
  postToClassWindow(WM_CHAR, MPFROMSH2CH(flags, 1, key.scanCode), MPFROM2SHORT(key.character, key.virtualKey),
                    volumeFrame, volumeKeysClass);
}

}  // namespace

CHDL_ENTRY(Volume) {
  ActionQueue queue;
  const ArrowKey& key = (argc > 0 && equalsIgnoringCase(argv[0], upKeyword)) ? louder : softer;
  HSWITCH hswitch = NULLHANDLE;
  HWND frame = NULLHANDLE;
  if (findProgram(volumeTitle, &hswitch, &frame, queue.hab()) != 0) {
    char object[sizeof volumeObject];
    std::copy(std::begin(volumeObject), std::end(volumeObject), object);
    char* openArgs[] = {object, nullptr};
    openObject(1, openArgs);
  }
  if (findProgram(volumeTitle, &hswitch, &frame, queue.hab()) != 0) return 0;
  postKey(frame, key, pressFlags);
  postKey(frame, key, releaseFlags);
  return 0;
}
