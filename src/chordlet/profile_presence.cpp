#include "profile_presence.h"

#include <os2/os2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "keymacros.h"
#include "plugins.h"
#include "profile.h"

namespace {

constexpr char kNoProfileFormat[] = "chordlet: no usable chordlet.ini in ";
constexpr char kNoProfileAdvice[] =
    " (missing, or without PLUGINS and KEYS): make one from the example with chordlet-prepare, or write one as "
    "chordlet.ini(5) describes\n";

bool HasSection(HINI profile, const char* section) {
  ULONG size = 0;
  return PrfQueryProfileSize(profile, section, nullptr, &size) && size > 0;
}

}  // namespace

bool ProfileExists() {
  struct stat status {};
  return ::stat(kProfileName, &status) == 0;
}

bool ProfileUsable() {
  if (!ProfileExists()) return false;  // opening would make it
  HINI profile = PrfOpenProfile(NULLHANDLE, kProfileName);
  if (profile == NULLHANDLE) return false;
  const bool usable = HasSection(profile, kPluginsSection) || HasSection(profile, kKeysSection);
  PrfCloseProfile(profile);
  return usable;
}

void SayNoUsableProfile() {
  char folder[PATH_MAX];
  std::string line = kNoProfileFormat;
  line += ::getcwd(folder, sizeof folder) != nullptr ? folder : ".";
  line += kNoProfileAdvice;
  ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  (void)written;
}

void RemoveProfileMadeByStart(bool existedBefore) {
  if (existedBefore || !ProfileExists() || ProfileUsable()) return;
  ::unlink(kProfileName);
}
