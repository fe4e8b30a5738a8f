// An extension of this layer, not an OS/2 function: the key chords a
// program's input hook may swallow. A desktop that can keep keys from the
// other programs keeps exactly these from them (x11: passive key grabs), so
// that a chord the program acts on no longer reaches the focused program as
// well; every other key is left alone. What a desktop cannot keep from the
// others it says on standard error, one line per chord. The memory desktop
// only observes the keyboard: it records the chords and withholds nothing.
#pragma once

#include <os2/types.h>

#include <span>
#include <string>
#include <vector>

namespace os2 {

struct KeyChord {
  std::string name;              // how the program names the chord, for its reports
  UCHAR scan_code = 0;           // the chord's key
  std::vector<UCHAR> held_keys;  // keys that must be held with it, by scan code
  bool ctrl = false;             // either Ctrl key held
  bool alt = false;              // either Alt key held
  bool shift = false;            // either Shift key held
  // The key is one the program treats as a modifier itself (a tap of it
  // alone is the chord): no desktop keeps such a key from the others, since
  // every key typed while it is held would go with it.
  bool key_is_modifier = false;
};

// Replaces the chords the process claims; an empty list withdraws them all.
// Any thread; returns once the desktop holds the new set.
OS2_API void claim_key_chords(std::span<const KeyChord> chords);

}  // namespace os2
