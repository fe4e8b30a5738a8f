#include "findprogram.h"

#include <cstring>

#include "switchlist_snapshot.h"

namespace {

// The title field may lack its NUL; never read past it.
bool titleBeginsWith(const SWCNTRL& control, PCSZ title, size_t length) {
  const size_t entryLength = strnlen(control.szSwtitle, sizeof control.szSwtitle);
  return length <= entryLength && std::memcmp(control.szSwtitle, title, length) == 0;
}

}  // namespace

LONG findProgram(PCSZ title, PHSWITCH phswitch, PHWND phwnd, HAB hab) {
  const SwitchListSnapshot snapshot(hab);
  if (snapshot.empty()) return -1;
  const size_t length = std::strlen(title);
  for (const SWENTRY& entry : snapshot.entries()) {
    if (titleBeginsWith(entry.swctl, title, length)) {
      *phswitch = entry.hswitch;
      *phwnd = entry.swctl.hwnd;
      return 0;
    }
  }
  return -1;
}
