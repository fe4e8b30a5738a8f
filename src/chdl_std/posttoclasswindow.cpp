#include "posttoclasswindow.h"

#include <cstring>
#include <string_view>

#include "keyword.h"

namespace {

constexpr LONG classNameBufferSize = 100;

// Ends the enumeration on every way out.
class Enumeration {
 public:
  explicit Enumeration(HWND parent) : m_henum(WinBeginEnumWindows(parent)) {}
  ~Enumeration() { WinEndEnumWindows(m_henum); }
  Enumeration(const Enumeration&) = delete;
  Enumeration& operator=(const Enumeration&) = delete;
  HWND next() { return WinGetNextWindow(m_henum); }

 private:
  HENUM m_henum;
};

}  // namespace

LONG postToClassWindow(ULONG msg, MPARAM mp1, MPARAM mp2, HWND hwndStart, PCSZ className) {
  Enumeration children(hwndStart);
  char name[classNameBufferSize] = {};
  WinQueryClassName(hwndStart, classNameBufferSize, name);
  if (equalsIgnoringCase({name, strnlen(name, sizeof name)}, className)) {
    WinPostMsg(hwndStart, msg, mp1, mp2);
    return 0;
  }
  for (HWND child = children.next(); child != NULLHANDLE; child = children.next()) {
    if (postToClassWindow(msg, mp1, mp2, child, className) == 0) return 0;
  }
  return 1;
}
