#include "check.h"

#include <os2/os2.h>
#include <sys/stat.h>

#include <configuration_check.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr char kWarning[] = "warning: ";
constexpr char kCannotOpen[] = ": cannot be opened as a profile";
}  // namespace

int CheckConfiguration(const std::string& path, bool quiet, std::ostream& out) {
  // Opening would create a missing profile; a check never writes.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (!quiet) out << path << ": " << std::strerror(errno) << '\n';
    return 1;
  }
  HINI profile = PrfOpenProfile(NULLHANDLE, path.c_str());
  if (profile == NULLHANDLE) {
    if (!quiet) out << path << kCannotOpen << '\n';
    return 1;
  }
  const std::vector<ConfigurationFinding> findings = CheckConfiguration(profile);
  PrfCloseProfile(profile);
  if (!quiet) {
    for (const ConfigurationFinding& f : findings) out << f.entry << ": " << (f.warning ? kWarning : "") << f.text << '\n';
  }
  return CountProblems(findings) == 0 ? 0 : 1;
}
