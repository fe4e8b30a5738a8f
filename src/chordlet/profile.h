// The profile chordlet.ini: opened by its bare name, so it is the file of
// that name in the current directory. Read by the configuration loaders,
// written only in PARAMETERS.
#pragma once

#include <os2/os2.h>
#include <stringlist.h>

#include <cstdlib>
#include <memory>

inline constexpr char kProfileName[] = "chordlet.ini";

// NULLHANDLE while the profile is closed.
extern HINI g_profile;

struct FreeDeleter {
  void operator()(void* block) const { std::free(block); }
};
// A text of the C heap.
using OwnedText = std::unique_ptr<char[], FreeDeleter>;

// Makes sure the profile is open. 0, or -1 after a box.
LONG OpenProfile();
// Closes it. Always 0.
LONG CloseProfile();
// The key names of a section in stored order, as fresh copies. -1 without a
// box when the section is missing or empty; -1 after a box on other failures.
LONG QuerySectionKeys(PCSZ section, StringList* list);
// The value as a newly allocated NUL-terminated text; null after a failure.
LONG QueryStringValue(PCSZ section, PCSZ key, OwnedText& out);
// A 4-byte integer value; the out value is unchanged after a failure.
LONG QueryLongValue(PCSZ section, PCSZ key, LONG* out);
// Writes a 4-byte integer value; shows no box.
LONG WriteLongValue(PCSZ section, PCSZ key, LONG value);
