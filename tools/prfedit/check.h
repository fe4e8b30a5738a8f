// prfedit check: chordlet's configuration read by chordlet's own loaders.
#pragma once

#include <ostream>
#include <string>

// Reads MODIFIERS, PLUGINS and KEYS of the profile at path one key at a
// time, as chordlet does, and writes one line per problem:
//   SECTION/key: caption: text         what chordlet's message box would show
//   SECTION/key: warning: text         a combination that can never run
// Returns 0 when there is no problem (warnings alone included), 1 otherwise.
// Nothing is written when quiet.
int CheckConfiguration(const std::string& path, bool quiet, std::ostream& out);
