// --help and --version, answered before a program starts anything, for the
// programs that read no other options. Options come before the first other
// argument (so actprobe passes "-5" on to an action); one that is neither is
// an error (exit status 2). Other arguments are left to the program.
#pragma once

#include <cstdio>
#include <cstring>

#ifndef CHORDLET_VERSION
#error "CHORDLET_VERSION comes from the build (target chdl)"
#endif

namespace chdl {

inline constexpr int kExitUsage = 2;
inline constexpr char kVersionFormat[] = "%s (Chordlet) %s\n";
inline constexpr char kUnknownOptionFormat[] = "%s: unknown option %s\nTry '%s --help'.\n";

// -1: go on. Otherwise the program ends with the returned status: 0 after
// --help (usage on standard output) or --version, 2 after an unknown option
// (said on standard error). What follows "--" or the first argument that is
// no option is the program's.
inline int AnswerStandardOptions(int argc, char** argv, const char* program, const char* usage) {
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--") == 0 || argument[0] != '-' || argument[1] == '\0') break;
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
      std::fputs(usage, stdout);
      return 0;
    }
    if (std::strcmp(argument, "--version") == 0) {
      std::printf(kVersionFormat, program, CHORDLET_VERSION);
      return 0;
    }
    std::fprintf(stderr, kUnknownOptionFormat, program, argument, program);
    return kExitUsage;
  }
  return -1;
}

}  // namespace chdl
