// The key macros as the chords chordlet claims: a chord for every
// combination that can match a key event, with the scan codes of its
// declared modifiers; nothing for a combination that never matches.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "key_chords.h"
#include "keymacros.h"
#include "modifiers.h"
#include "plugins.h"
#include "support.h"

namespace {

using chordlet_test::ProfileWriter;

class KeyChordsTest : public chordlet_test::ChordletTest {
 protected:
  std::vector<os2::KeyChord> Chords(const std::vector<std::pair<std::string, LONG>>& modifiers,
                                    const std::vector<std::string>& keys) {
    std::remove("chordlet.ini");  // each case on a profile of its own
    {
      ProfileWriter profile;
      for (const auto& [name, scan] : modifiers) profile.Long("MODIFIERS", name.c_str(), scan);
      profile.Text("PLUGINS", "Record", "chdl_record,Record");
      for (const std::string& key : keys) profile.Text("KEYS", key.c_str(), "Record()");
    }
    EXPECT_EQ(LoadModifiers(), 0);
    EXPECT_EQ(LoadPlugins(), 0);
    EXPECT_EQ(LoadKeyMacros(), 0);
    return KeyChordsOfMacros();
  }
};

std::string Describe(const os2::KeyChord& chord) {
  std::string text = chord.name + " key=" + std::to_string(chord.scan_code) + " held=";
  for (UCHAR held : chord.held_keys) text += std::to_string(held) + ",";
  if (chord.ctrl) text += " ctrl";
  if (chord.alt) text += " alt";
  if (chord.shift) text += " shift";
  if (chord.key_is_modifier) text += " modifier-key";
  return text;
}

struct ChordCase {
  const char* label;
  std::vector<std::string> keys;
  std::vector<std::string> chords;
};

TEST_F(KeyChordsTest, EveryCombinationThatCanMatchIsClaimedOnce) {
  // LWin and RWin declared; Meta shares LWin's scan code and never follows
  // the key (the first entry does); Zero has scan code 0.
  const std::vector<std::pair<std::string, LONG>> modifiers = {
      {"LWin", 0}, {"RWin", 0}, {"WinMenu", 0}, {"Meta", 126}, {"Zero", 256}};
  const std::vector<ChordCase> cases = {
      {"a key with a declared modifier", {"LWin&e"}, {"LWin&e key=18 held=126,"}},
      {"built-in and declared modifiers, by number",
       {"ctrl+LWin&s_up", "alt+shift&0x3C"},
       {"LWin+ctrl&s_up key=97 held=126, ctrl", "alt+shift&F2 key=60 held= alt shift"}},
      {"two declared modifiers", {"LWin+RWin&d"}, {"LWin+RWin&d key=32 held=126,127,"}},
      {"a key alone, and modifier keys tapped alone",
       {"F7", "LWin", "ctrl&29"},
       {"F7 key=65 held=", "LWin key=126 held= modifier-key", "ctrl&LCtrl key=29 held= ctrl modifier-key"}},
      {"the Menu key as a held modifier", {"WinMenu&d"}, {"WinMenu&d key=32 held=124,"}},
      {"never matching: names out of table order, a shadow entry, scan code 0 or above 255",
       {"lwin+RWin&e", "Meta&e", "Zero&e", "LWin&300"},
       {}},
      {"the same combination twice is claimed once", {"LWin&d", "lwin&0x20"}, {"LWin&d key=32 held=126,"}},
  };
  for (const ChordCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> found;
    for (const os2::KeyChord& chord : Chords(modifiers, c.keys)) found.push_back(Describe(chord));
    EXPECT_EQ(found, c.chords);
    FreeKeyMacros();
    FreePlugins();
    FreeModifiers();
  }
}

}  // namespace
