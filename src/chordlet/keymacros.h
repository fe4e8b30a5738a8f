// Key macros: the section KEYS binds key combinations to actions with their
// arguments.
#pragma once

#include <chdl/chdl.h>
#include <os2/os2.h>
#include <stringlist.h>

#include <memory>
#include <vector>

#include "plugins.h"

inline constexpr char kKeysSection[] = "KEYS";

// The arguments of one key macro, shared by the macro and every action run
// of it: the strings stay valid until the last holder lets go, so an action
// keeps them through a re-read or the end of the program.
struct MacroArguments {
  StringList params;  // argc and argv of the call, argv ending with a null pointer
  MacroArguments() { InitStringList(&params); }
  ~MacroArguments() { FreeStringList(&params); }
  MacroArguments(const MacroArguments&) = delete;
  MacroArguments& operator=(const MacroArguments&) = delete;
};

struct KeyMacro {
  // Sorted in ascending byte order, built-in and table names together.
  // Owned by the record in the KeyMacroList; a copy shares it.
  StringList modifiers{0, nullptr};
  LONG scanCode = 0;
  CHDL_ACTION entry = nullptr;
  std::shared_ptr<MacroArguments> params;
  std::shared_ptr<PluginModule> module;  // keeps the entry's code loaded
};

// Module-wide, in the order the profile returns the keys of KEYS; allocated
// once, never destroyed.
extern std::vector<KeyMacro>& g_keyMacroList;

// The records of each scan code in list order, so that a key event visits
// only the records of its own key. Kept by LoadKeyMacros and FreeKeyMacros;
// a record whose scan code does not fit in 8 bits is in no chain.
inline constexpr LONG kNoKeyMacro = -1;
LONG FirstKeyMacro(UCHAR scanCode);
LONG NextKeyMacro(LONG index);

// 0, or -1 after a report.
LONG LoadKeyMacros();
// Reads one key of KEYS into a record at the end of the list: 0, or -1 after
// a report. An unknown modifier empties the list, as the load that stops
// there does.
LONG LoadKeyMacroEntry(PCSZ key);
LONG FreeKeyMacros();
// Chains the records of g_keyMacroList anew, after the list was swapped back
// in (a re-read's check reads another profile into the module-wide tables).
void RebuildKeyMacroChains();
