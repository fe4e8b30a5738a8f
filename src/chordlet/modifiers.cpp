#include "modifiers.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "errorbox.h"
#include "keynames.h"
#include "profile.h"

ModifierTable& g_modifierTable = *new ModifierTable();

namespace {

constexpr char kInitCaption[] = "Error initializing modifiers";
constexpr char kNoProfile[] = "Can't open profile";
constexpr char kNoMemory[] = "Can't allocate memory";
constexpr char kUnknownKeyFormat[] = "Can't add modifier [%s] with Scancode %d";
constexpr char kAddFailedFormat[] = "Can't add new modifier [%s]";
constexpr char kNoBuffer[] = "Can't allocate buffer";
constexpr char kNoTemporaryBuffer[] = "Can't allocate temporary buffer";
constexpr char kTableCaption[] = "Error loading modifiers list";

constexpr char kCtrl[] = "ctrl";
constexpr char kAlt[] = "alt";
constexpr char kShift[] = "shift";
constexpr char kNameEnd = '.';

// Left Ctrl, left Shift, right Shift, left Alt, right Ctrl, right Alt.
constexpr std::array<UCHAR, 6> kBuiltInModifierKeys = {29, 42, 54, 56, 91, 94};

bool LessByName(const ModifierEntry& a, const ModifierEntry& b) {
  return std::strcmp(a.name, b.name) < 0;  // strcmp compares unsigned bytes
}

// Replaces a text with the empty text in a buffer of the given size.
bool ResetText(std::vector<char>& text, std::size_t size) {
  try {
    std::vector<char> fresh(size, '\0');
    text.swap(fresh);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Appends name and "." to text if both fit with the terminating NUL.
bool AppendName(std::vector<char>& text, std::size_t& used, const char* name) {
  std::size_t length = std::strlen(name);
  if (used + length + 2 > text.size()) return false;
  std::memcpy(text.data() + used, name, length);
  used += length;
  text[used++] = kNameEnd;
  text[used] = '\0';
  return true;
}

const char* TextOf(const std::vector<char>& text) { return text.empty() ? "" : text.data(); }

}  // namespace

LONG LoadModifiers() {
  ModifierTable& table = g_modifierTable;
  table.pressedNamesStale = true;
  if (OpenProfile() != 0) {
    ErrorBox(kInitCaption, kNoProfile);
    return -1;
  }
  StringList keys;
  InitStringList(&keys);
  if (QuerySectionKeys(kModifiersSection, &keys) != 0) {
    FreeStringList(&keys);
    if (!ResetText(table.pressedNames, 1) || !ResetText(table.requiredNames, 1)) {
      ErrorBox(kInitCaption, kNoMemory);
      return -1;
    }
    return 0;
  }
  SortStringList(&keys);
  for (LONG index = 0; index < keys.count; ++index) {
    if (LoadModifierEntry(keys.items[index]) != 0) {
      FreeStringList(&keys);
      return -1;
    }
  }
  FreeStringList(&keys);
  return SizeModifierTexts();
}

LONG SizeModifierTexts() {
  ModifierTable& table = g_modifierTable;
  const std::size_t size = static_cast<std::size_t>(table.nameBudget) + 1;
  if (!ResetText(table.pressedNames, size)) {
    ErrorBox(kInitCaption, kNoBuffer);
    return -1;
  }
  if (!ResetText(table.requiredNames, size)) {
    ErrorBox(kInitCaption, kNoTemporaryBuffer);
    return -1;
  }
  return 0;
}

LONG LoadModifierEntry(PSZ key) {
  g_modifierTable.nameBudget += static_cast<LONG>(std::strlen(key)) + 2;
  // A value that cannot be read as four bytes has shown its box and stays
  // 0, so the key is looked up by its name.
  LONG value = 0;
  QueryLongValue(kModifiersSection, key, &value);
  if (value == 0) {
    value = LookupKeyName(key);
    if (value == 0) {
      ErrorBox(kInitCaption, FormatMessageText(kUnknownKeyFormat, key, 0));
      return -1;
    }
  }
  if (AddModifier(key, static_cast<UCHAR>(value & 0xFF)) != 0) {
    ErrorBox(kInitCaption, FormatMessageText(kAddFailedFormat, key));
    return -1;
  }
  return 0;
}

LONG AddModifier(PSZ name, UCHAR scanCode) {
  if (std::strlen(name) > kModifierNameLength) name[kModifierNameLength] = '\0';
  ModifierEntry entry{};
  std::strcpy(entry.name, name);
  entry.scanCode = scanCode;
  entry.pressed = 0;
  try {
    g_modifierTable.entries.push_back(entry);
  } catch (const std::bad_alloc&) {
    // The table keeps what it held; nothing is lost.
    ErrorBox(kTableCaption, kNoMemory);
    return -1;
  }
  std::sort(g_modifierTable.entries.begin(), g_modifierTable.entries.end(), LessByName);
  return 0;
}

LONG FreeModifiers() {
  ModifierTable& table = g_modifierTable;
  std::vector<ModifierEntry>().swap(table.entries);
  std::vector<char>().swap(table.pressedNames);
  std::vector<char>().swap(table.requiredNames);
  return 0;
}

LONG IsKnownModifier(PCSZ name) {
  if (strcasecmp(name, kCtrl) == 0 || strcasecmp(name, kAlt) == 0 || strcasecmp(name, kShift) == 0) return 0;
  for (const ModifierEntry& entry : g_modifierTable.entries) {
    if (strcasecmp(name, entry.name) == 0) return 0;
  }
  return -1;
}

void BuildPressedNames() {
  ModifierTable& table = g_modifierTable;
  if (table.pressedNames.empty()) return;  // no text before the first load
  std::size_t used = 0;
  table.pressedNames[0] = '\0';
  for (const ModifierEntry& entry : table.entries) {
    // A text sized before a failed load may be short; it is never overrun.
    if (entry.pressed == 1 && !AppendName(table.pressedNames, used, entry.name)) break;
  }
}

LONG UpdateModifierState(UCHAR scanCode, USHORT flags, LONG queryOnly) {
  ModifierTable& table = g_modifierTable;
  for (ModifierEntry& entry : table.entries) {
    if (entry.scanCode != scanCode) continue;
    if (queryOnly == 0) {
      entry.pressed = (flags & KC_KEYUP) == 0 ? 1 : 0;
      BuildPressedNames();
    }
    return 1;
  }
  if (queryOnly != 0 &&
      std::find(kBuiltInModifierKeys.begin(), kBuiltInModifierKeys.end(), scanCode) != kBuiltInModifierKeys.end()) {
    return 1;
  }
  if (table.pressedNamesStale) {
    BuildPressedNames();
    table.pressedNamesStale = false;
  }
  return 0;
}

LONG MatchModifiers(const StringList& modifiers, USHORT flags) {
  ModifierTable& table = g_modifierTable;
  bool wantCtrl = false;
  bool wantAlt = false;
  bool wantShift = false;
  std::size_t used = 0;
  if (!table.requiredNames.empty()) table.requiredNames[0] = '\0';
  for (LONG index = 0; index < modifiers.count; ++index) {
    const char* name = modifiers.items[index];
    if (strcasecmp(name, kCtrl) == 0) {
      wantCtrl = true;
    } else if (strcasecmp(name, kAlt) == 0) {
      wantAlt = true;
    } else if (strcasecmp(name, kShift) == 0) {
      wantShift = true;
    } else if (!AppendName(table.requiredNames, used, name)) {
      return -1;
    }
  }
  if (strcasecmp(TextOf(table.pressedNames), TextOf(table.requiredNames)) != 0) return -1;
  const bool heldCtrl = (flags & KC_CTRL) != 0;
  const bool heldAlt = (flags & KC_ALT) != 0;
  const bool heldShift = (flags & KC_SHIFT) != 0;
  return heldCtrl == wantCtrl && heldAlt == wantAlt && heldShift == wantShift ? 0 : -1;
}
