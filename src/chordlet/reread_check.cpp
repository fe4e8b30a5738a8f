#include "reread_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "configuration_check.h"
#include "errorbox.h"
#include "keymacros.h"
#include "modifiers.h"
#include "plugins.h"
#include "profile.h"

namespace {

constexpr char kRefusedCaption[] = "Can't re-read config";
constexpr char kRefusedBody[] = "chordlet.ini was not taken; the running configuration stays in force:";
constexpr char kCannotOpen[] = "cannot be opened as a profile";
constexpr char kLinePrefix[] = "chordlet: chordlet.ini not taken: ";

// The running configuration, moved out of the module-wide tables while the
// check reads the profile into them, and moved back afterwards.
class SetAside {
 public:
  SetAside() {
    std::swap(m_modifiers, g_modifierTable);
    std::swap(m_plugins, g_pluginTable);
    std::swap(m_modules, g_moduleTable);
    std::swap(m_keyMacros, g_keyMacroList);
    RebuildKeyMacroChains();
  }
  ~SetAside() {
    // The check leaves the tables empty; this only makes sure.
    FreeKeyMacros();
    FreePlugins();
    FreeModifiers();
    std::swap(m_modifiers, g_modifierTable);
    std::swap(m_plugins, g_pluginTable);
    std::swap(m_modules, g_moduleTable);
    std::swap(m_keyMacros, g_keyMacroList);
    RebuildKeyMacroChains();
  }
  SetAside(const SetAside&) = delete;
  SetAside& operator=(const SetAside&) = delete;

 private:
  ModifierTable m_modifiers;
  std::vector<PluginEntry> m_plugins;
  std::vector<ModuleEntry> m_modules;
  std::vector<KeyMacro> m_keyMacros;
};

// What a refusal was about: the problems and the file as it stood. A second
// request for the same file (the watch and a hang-up for one edit) is
// refused without saying it all again.
struct Refusal {
  std::vector<std::string> problems;
  struct stat file {};
  bool exists = false;

  bool operator==(const Refusal& other) const {
    if (problems != other.problems || exists != other.exists) return false;
    if (!exists) return true;
    return file.st_dev == other.file.st_dev && file.st_ino == other.file.st_ino && file.st_size == other.file.st_size &&
           file.st_mtim.tv_sec == other.file.st_mtim.tv_sec && file.st_mtim.tv_nsec == other.file.st_mtim.tv_nsec;
  }
};

Refusal& LastRefusal() {
  static auto* last = new Refusal();
  return *last;
}

void WriteLine(const std::string& text) {
  const std::string line = kLinePrefix + text + "\n";
  // One write per line, so lines of other threads never cut into it.
  ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  (void)written;
}

}  // namespace

std::vector<std::string> FindProfileProblems() {
  // Opening would make a missing profile; the check never writes.
  struct stat status {};
  if (::stat(kProfileName, &status) != 0) return {std::strerror(errno)};
  HINI profile = PrfOpenProfile(NULLHANDLE, kProfileName);
  if (profile == NULLHANDLE) return {kCannotOpen};
  std::vector<ConfigurationFinding> findings;
  {
    SetAside running;
    findings = CheckConfiguration(profile);
  }
  PrfCloseProfile(profile);
  std::vector<std::string> problems;
  for (const ConfigurationFinding& finding : findings) {
    if (!finding.warning) problems.push_back(finding.entry + ": " + finding.text);
  }
  return problems;
}

bool ProfileFitForReread() {
  Refusal refusal;
  refusal.exists = ::stat(kProfileName, &refusal.file) == 0;
  refusal.problems = FindProfileProblems();
  if (refusal.problems.empty()) {
    LastRefusal() = Refusal();
    return true;
  }
  const bool said = refusal == LastRefusal();
  LastRefusal() = std::move(refusal);
  if (said) return false;
  const std::vector<std::string>& problems = LastRefusal().problems;
  std::string body = kRefusedBody;
  for (const std::string& problem : problems) {
    WriteLine(problem);
    body += "\n" + problem;
  }
  ErrorBox(kRefusedCaption, body.c_str());
  return false;
}
