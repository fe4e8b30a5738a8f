// The key macros as key chords for the desktop: the combinations whose
// events the hook may swallow, so that a desktop able to keep keys from the
// other programs keeps exactly these (os2/key_chords.h).
#pragma once

#include <os2/key_chords.h>

#include <vector>

#include "keymacros.h"

// One chord per combination of KEYS that can match a key event: its key,
// the scan codes of the declared modifiers it names, and ctrl, alt and shift.
// A combination that never matches (its modifiers are never seen held
// together, or its scan code is above 255) and a repeat of an earlier
// combination claim nothing.
std::vector<os2::KeyChord> KeyChordsOfMacros();
// The chord of one key macro; false when it can never match a key event.
bool KeyChordOf(const KeyMacro& macro, os2::KeyChord& chord);

// States the chords of the key macros loaded now; withdraws them all.
void ClaimKeyChords();
void WithdrawKeyChords();
