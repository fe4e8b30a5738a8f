#include "desktop/shared/switch_control.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace os2::desktop {
namespace {

constexpr std::string_view kBlanks = " \t";

}  // namespace

SWCNTRL stored_switch_control(const SWCNTRL& control) {
  SWCNTRL stored = control;
  if (stored.idProcess == 0) stored.idProcess = static_cast<PID>(::getpid());

  // The caller's title need not be terminated inside its field.
  std::string_view title(control.szSwtitle, strnlen(control.szSwtitle, sizeof control.szSwtitle));
  const size_t first = title.find_first_not_of(kBlanks);
  // Cut within the field rather than to a default view, whose null data()
  // memcpy must not see.
  title.remove_prefix(first == std::string_view::npos ? title.size() : first);
  title = title.substr(0, title.find_last_not_of(kBlanks) + 1);
  if (title.size() > MAXNAMEL) {
    // Text is UTF-8: never cut inside a character.
    size_t end = MAXNAMEL;
    while (end > 0 && (static_cast<unsigned char>(title[end]) & 0xC0) == 0x80) --end;
    title = title.substr(0, end);
  }

  std::memset(stored.szSwtitle, 0, sizeof stored.szSwtitle);
  std::memcpy(stored.szSwtitle, title.data(), title.size());
  return stored;
}

}  // namespace os2::desktop
