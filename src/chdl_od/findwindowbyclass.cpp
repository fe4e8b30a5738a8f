#include "findwindowbyclass.h"


#include <cstring>

std::atomic<HWND> hwndFolder{NULLHANDLE};

namespace {

constexpr LONG classNameBufferSize = 64;
constexpr PCSZ folderClass = "wpFolder window";  // compared exactly

bool equalsIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char ca = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 'a' + 'A') : *a;
    char cb = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 'a' + 'A') : *b;
    if (ca != cb) return false;
    if (ca == '\0') return true;
  }
}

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

HWND findWindowByClass(HWND hwndStart, PCSZ className) {
  Enumeration children(hwndStart);
  char name[classNameBufferSize] = {};
  WinQueryClassName(hwndStart, classNameBufferSize, name);
  name[classNameBufferSize - 1] = '\0';
  if (std::strcmp(name, folderClass) == 0) hwndFolder.store(hwndStart);
  if (equalsIgnoringCase(name, className)) return hwndStart;
  for (HWND child = children.next(); child != NULLHANDLE; child = children.next()) {
    const HWND found = findWindowByClass(child, className);
    if (found != NULLHANDLE) return found;
  }
  return NULLHANDLE;
}
