// Profiles for the benchmarks: a configuration of many key macros.
#pragma once

#include <string>

namespace chordlet_bench {

// A fresh temporary folder made the current directory; removed at exit.
std::string EnterTempDir();

// Writes chordlet.ini in the current folder: LWin and RWin declared, the
// action "Act" bound to library,entry, and count key macros spread over
// the scan codes 1 to 127 with eight modifier sets.
void WriteMacroProfile(const char* library, const char* entry, int count, const std::string& arguments);

}  // namespace chordlet_bench
