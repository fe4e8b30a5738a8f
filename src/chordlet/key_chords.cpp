#include "key_chords.h"

#include <strings.h>

#include <algorithm>
#include <string>

#include "keymacros.h"
#include "keynames.h"
#include "modifiers.h"

namespace {

constexpr char kCtrl[] = "ctrl";
constexpr char kAlt[] = "alt";
constexpr char kShift[] = "shift";
constexpr char kNameSeparator = '+';
constexpr char kKeySeparator = '&';
// Left Ctrl, left Shift, right Shift, left Alt, right Ctrl, right Alt.
constexpr UCHAR kBuiltInModifierKeys[] = {29, 42, 54, 56, 91, 94};

// The first table entry of that name (any letter case), or null.
const ModifierEntry* EntryNamed(const char* name) {
  for (const ModifierEntry& entry : g_modifierTable.entries) {
    if (strcasecmp(entry.name, name) == 0) return &entry;
  }
  return nullptr;
}

// Whether the entry is the one that follows its key: only the first entry
// with a scan code is marked held.
bool FollowsItsKey(const ModifierEntry& entry) {
  for (const ModifierEntry& other : g_modifierTable.entries) {
    if (other.scanCode == entry.scanCode) return &other == &entry;
  }
  return false;
}

bool IsModifierKey(UCHAR scanCode) {
  for (const ModifierEntry& entry : g_modifierTable.entries) {
    if (entry.scanCode == scanCode) return true;
  }
  return std::find(std::begin(kBuiltInModifierKeys), std::end(kBuiltInModifierKeys), scanCode) !=
         std::end(kBuiltInModifierKeys);
}

// The key as the profile can name it: the first name of the table that reads
// back as this scan code, else the number.
std::string KeyText(UCHAR scanCode) {
  for (const KeyName& row : kKeyNames) {
    if (row.scanCode == scanCode && LookupKeyName(row.name) == scanCode) return row.name;
  }
  return std::to_string(scanCode);
}

// The held-names text as the matcher compares it: names each followed by ".".
std::string JoinedNames(const std::vector<const char*>& names) {
  std::string text;
  for (const char* name : names) text += std::string(name) + '.';
  return text;
}

bool SameCombination(const os2::KeyChord& a, const os2::KeyChord& b) {
  return a.scan_code == b.scan_code && a.held_keys == b.held_keys && a.ctrl == b.ctrl && a.alt == b.alt &&
         a.shift == b.shift;
}

}  // namespace

bool KeyChordOf(const KeyMacro& macro, os2::KeyChord& chord) {
  if (macro.scanCode <= 0 || macro.scanCode > 255) return false;
  chord = os2::KeyChord{};
  chord.scan_code = static_cast<UCHAR>(macro.scanCode);
  std::vector<const char*> required;  // as the macro lists them
  std::vector<const ModifierEntry*> held;
  for (LONG index = 0; index < macro.modifiers.count; ++index) {
    const char* name = macro.modifiers.items[index];
    if (index > 0) chord.name += kNameSeparator;
    chord.name += name;
    if (strcasecmp(name, kCtrl) == 0) {
      chord.ctrl = true;
    } else if (strcasecmp(name, kAlt) == 0) {
      chord.alt = true;
    } else if (strcasecmp(name, kShift) == 0) {
      chord.shift = true;
    } else {
      const ModifierEntry* entry = EntryNamed(name);
      if (entry == nullptr || entry->scanCode == 0 || !FollowsItsKey(*entry)) return false;
      if (std::find(held.begin(), held.end(), entry) != held.end()) return false;
      required.push_back(name);
      held.push_back(entry);
    }
  }
  // Held, the entries show in table order; the macro's names must read the same.
  std::vector<const char*> pressed;
  for (const ModifierEntry& entry : g_modifierTable.entries) {
    if (std::find(held.begin(), held.end(), &entry) != held.end()) pressed.push_back(entry.name);
  }
  if (strcasecmp(JoinedNames(pressed).c_str(), JoinedNames(required).c_str()) != 0) return false;
  for (const ModifierEntry* entry : held) chord.held_keys.push_back(entry->scanCode);
  std::sort(chord.held_keys.begin(), chord.held_keys.end());
  if (!chord.name.empty()) chord.name += kKeySeparator;
  chord.name += KeyText(chord.scan_code);
  chord.key_is_modifier = IsModifierKey(chord.scan_code);
  return true;
}

std::vector<os2::KeyChord> KeyChordsOfMacros() {
  std::vector<os2::KeyChord> chords;
  for (const KeyMacro& macro : g_keyMacroList) {
    os2::KeyChord chord;
    if (!KeyChordOf(macro, chord)) continue;
    const bool repeated = std::any_of(chords.begin(), chords.end(),
                                      [&](const os2::KeyChord& earlier) { return SameCombination(earlier, chord); });
    if (!repeated) chords.push_back(std::move(chord));
  }
  return chords;
}

void ClaimKeyChords() {
  const std::vector<os2::KeyChord> chords = KeyChordsOfMacros();
  os2::claim_key_chords(chords);
}

void WithdrawKeyChords() { os2::claim_key_chords({}); }
