// Modifiers: the built-in "ctrl", "alt" and "shift", read from the flags of
// each key event, and the table modifiers declared in the section MODIFIERS,
// whose up and down state chordlet follows itself.
#pragma once

#include <os2/os2.h>
#include <stringlist.h>

#include <vector>

inline constexpr char kModifiersSection[] = "MODIFIERS";
// Modifier names count with their first ten characters.
inline constexpr std::size_t kModifierNameLength = 10;

struct ModifierEntry {
  char name[kModifierNameLength + 1];
  UCHAR scanCode;
  UCHAR pressed;  // 1 while the key is held down
};
static_assert(sizeof(ModifierEntry) == 13);
static_assert(offsetof(ModifierEntry, scanCode) == 11 && offsetof(ModifierEntry, pressed) == 12);

struct ModifierTable {
  // Ascending byte order of name, letter case significant.
  std::vector<ModifierEntry> entries;
  // Grows by the length of every MODIFIERS key plus 2; never lowered.
  LONG nameBudget = 0;
  // The names of the held entries in table order, each followed by ".".
  // Both texts hold nameBudget + 1 bytes (after a load).
  std::vector<char> pressedNames;
  // Scratch text in which MatchModifiers joins the table modifiers of a macro.
  std::vector<char> requiredNames;
  // While set, the first key event of a key that is no table modifier
  // rebuilds pressedNames.
  bool pressedNamesStale = true;
};

// Module-wide; allocated once and never destroyed.
extern ModifierTable& g_modifierTable;

LONG LoadModifiers();
// Cuts the name after its tenth character, in the caller's text.
// Reads one key of MODIFIERS into the table and adds its name to the name
// budget: 0, or -1 after a report. The name may be cut to its first ten
// characters in place.
LONG LoadModifierEntry(PSZ key);
// Sizes the held-modifier texts for the name budget once every entry is
// read: 0, or -1 after a report.
LONG SizeModifierTexts();
LONG AddModifier(PSZ name, UCHAR scanCode);
LONG FreeModifiers();
// 0 when the name is "ctrl", "alt", "shift" or a table name (any letter case).
LONG IsKnownModifier(PCSZ name);
void BuildPressedNames();
// 1 when the scan code is a modifier key, else 0. Unless queryOnly, the
// first table entry with that scan code follows the key.
LONG UpdateModifierState(UCHAR scanCode, USHORT flags, LONG queryOnly);
// 0 when exactly the modifiers of the list are held, else -1.
LONG MatchModifiers(const StringList& modifiers, USHORT flags);
