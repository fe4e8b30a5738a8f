// The configuration of chordlet read one entry at a time by chordlet's own
// loaders, collecting what each would report instead of showing it. Used by
// `prfedit check` and by chordlet before it takes an edited profile.
#pragma once

#include <os2/os2.h>

#include <string>
#include <vector>

struct ConfigurationFinding {
  std::string entry;  // SECTION/key, or SECTION for the section as a whole
  std::string text;   // caption: text of the box, or the warning's text
  bool warning;       // a combination that can never run; not a problem
};

// Reads MODIFIERS, PLUGINS and KEYS of the open profile into the module-wide
// tables, which must be empty, and leaves them empty again. Loads and frees
// every library named. The error-box counter is left as it was.
std::vector<ConfigurationFinding> CheckConfiguration(HINI profile);

// The findings that are problems, not warnings.
std::size_t CountProblems(const std::vector<ConfigurationFinding>& findings);
