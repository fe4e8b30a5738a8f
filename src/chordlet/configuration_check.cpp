#include "configuration_check.h"

#include <strings.h>

#include <stringlist.h>

#include <algorithm>
#include <string>
#include <vector>

#include "errorbox.h"
#include "keymacros.h"
#include "keynames.h"
#include "modifiers.h"
#include "plugins.h"
#include "profile.h"
#include "program.h"

namespace {

constexpr char kErrorNumberLine[] = "\nError number is ";
constexpr char kNotLoaded[] = "not loaded";
constexpr char kEmptySection[] = "missing or empty: chordlet needs at least one entry here";
constexpr char kTextForNumber[] = "a text where a number belongs: chordlet reads it as scan code ";
constexpr char kTextForNumberAdvice[] = "; write it as int ";
constexpr char kNumberForText[] = "not a text (a number or raw bytes): write the value in quotes";
constexpr char kSharedPrefix[] = "only the first 10 characters of an action name count, and they are those of PLUGINS/";
constexpr char kSharedPrefixSuffix[] = ", so KEYS run that one";
constexpr char kAmbiguousKeyName[] = "key name ";
constexpr char kAmbiguousKeyMeans[] = " is scan code ";
constexpr char kAmbiguousKeyOther[] = "; the other key of that name is reached as ";
constexpr char kNeverHeldFormat[] = "never runs: its modifiers are never all seen held at once";
constexpr char kShadowedFormat[] = "never runs: KEYS/";
constexpr char kShadowedSuffix[] = " is the same combination and comes first";
constexpr char kHighScanCode[] = "never runs: a key event carries scan codes up to 255 only";
constexpr char kNoScanCode[] = "never runs: modifier ";
constexpr char kNoScanCodeSuffix[] = " has scan code 0, which no key carries";

struct Box {
  std::string caption;
  std::string text;
};

std::vector<Box>& Boxes() {
  static auto* boxes = new std::vector<Box>();
  return *boxes;
}

ULONG CaptureBox(HWND, HWND, PCSZ text, PCSZ caption, ULONG, ULONG) {
  Box box{caption != nullptr ? caption : "", text != nullptr ? text : ""};
  // The PM error number means nothing outside the running program.
  if (std::size_t at = box.text.rfind(kErrorNumberLine); at != std::string::npos) box.text.resize(at);
  std::replace(box.text.begin(), box.text.end(), '\n', ' ');
  Boxes().push_back(std::move(box));
  return MBID_OK;
}

// A StringList of names in the given order, freed with the object.
class Names {
 public:
  explicit Names(const std::vector<std::string>& names) {
    InitStringList(&m_list);
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) joined += (i ? "+" : "") + names[i];
    if (!joined.empty()) SplitString(&m_list, joined.c_str(), static_cast<LONG>(joined.size()), '+', 0);
  }
  ~Names() { FreeStringList(&m_list); }
  Names(const Names&) = delete;
  Names& operator=(const Names&) = delete;
  const StringList& list() const { return m_list; }

 private:
  StringList m_list;
};

struct Combination {
  std::string key;
  LONG scanCode;
  std::vector<std::string> modifiers;  // as the record keeps them
};

bool IsBuiltIn(const std::string& name, const char* builtIn) { return strcasecmp(name.c_str(), builtIn) == 0; }

std::vector<unsigned char> RawValue(const char* section, const std::string& key) {
  ULONG size = 0;
  if (!PrfQueryProfileSize(g_profile, section, key.c_str(), &size) || size == 0) return {};
  std::vector<unsigned char> bytes(size);
  if (!PrfQueryProfileData(g_profile, section, key.c_str(), bytes.data(), &size)) return {};
  bytes.resize(size);
  return bytes;
}

bool Printable(unsigned char c) { return c >= 0x20 && c != 0x7f; }

// A MODIFIERS value stored as a text of three characters fills the four
// bytes chordlet reads as a number: "126" becomes scan code 49, the "1".
std::string TextForNumber(const std::string& key) {
  const std::vector<unsigned char> bytes = RawValue(kModifiersSection, key);
  if (bytes.size() != 4 || bytes[3] != 0 || !Printable(bytes[0]) || !Printable(bytes[1]) || !Printable(bytes[2])) {
    return {};
  }
  return kTextForNumber + std::to_string(bytes[0]) + kTextForNumberAdvice +
         std::string(reinterpret_cast<const char*>(bytes.data()), 3);
}

// PLUGINS and KEYS values are texts ending in one NUL.
bool NotAText(const char* section, const std::string& key) {
  const std::vector<unsigned char> bytes = RawValue(section, key);
  if (bytes.empty() || bytes.back() != 0) return !bytes.empty();
  return std::find(bytes.begin(), bytes.end() - 1, 0) != bytes.end() - 1 ||
         !std::all_of(bytes.begin(), bytes.end() - 1, [](unsigned char c) { return Printable(c) || c >= 0x80; });
}

// The key part of a KEYS entry: after the first "&", or all of it.
std::string KeyPart(const std::string& key) {
  const std::size_t at = key.find('&');
  return at == std::string::npos ? key : key.substr(at + 1);
}

// For a key name that the key table gives to more than one key: what the
// name means and how the others are reached; empty otherwise.
std::string AmbiguousKeyName(const std::string& name) {
  LONG meant = 0;
  std::vector<LONG> others;
  for (const KeyName& row : kKeyNames) {
    if (strcasecmp(row.name, name.c_str()) != 0) continue;
    if (meant == 0) {
      meant = row.scanCode;
    } else if (row.scanCode != meant && std::find(others.begin(), others.end(), row.scanCode) == others.end()) {
      others.push_back(row.scanCode);
    }
  }
  if (others.empty()) return {};
  std::string text = kAmbiguousKeyName + name + kAmbiguousKeyMeans + std::to_string(meant) + kAmbiguousKeyOther;
  for (std::size_t i = 0; i < others.size(); ++i) {
    text += (i ? ", " : "") + std::to_string(others[i]);
    const PCSZ other = KeyNameOf(static_cast<UCHAR>(others[i]));
    if (other != nullptr && strcasecmp(other, name.c_str()) != 0) text += std::string(" or ") + other;
  }
  return text;
}

class Checker {
 public:
  std::vector<ConfigurationFinding> run(HINI profile) {
    g_profile = profile;
    // Captured boxes are never shown: the boxes the program shows later keep
    // their numbers.
    const ULONG nextBoxId = g_program.nextBoxId;
    const MessageBoxFunction previous = SetMessageBoxFunction(&CaptureBox);
    SetStringListErrorBox(&StringListErrorBox);
    for (const std::string& key : keys(kModifiersSection, true)) {
      if (const std::string misread = TextForNumber(key); !misread.empty()) report(kModifiersSection, key, misread);
      load(kModifiersSection, key, [](PSZ name) { return LoadModifierEntry(name); });
    }
    Boxes().clear();
    SizeModifierTexts();
    const std::vector<std::string> plugins = keys(kPluginsSection, false);
    if (plugins.empty()) reportSection(kPluginsSection);
    for (std::size_t i = 0; i < plugins.size(); ++i) {
      const std::string& key = plugins[i];
      if (NotAText(kPluginsSection, key)) {
        report(kPluginsSection, key, kNumberForText);
        continue;
      }
      checkActionName(plugins, i);
      load(kPluginsSection, key, [](PSZ name) { return LoadPluginEntry(name); });
    }
    const std::vector<std::string> macros = keys(kKeysSection, false);
    if (macros.empty()) reportSection(kKeysSection);
    for (const std::string& key : macros) {
      if (NotAText(kKeysSection, key)) {
        report(kKeysSection, key, kNumberForText);
        continue;
      }
      if (const std::string ambiguous = AmbiguousKeyName(KeyPart(key)); !ambiguous.empty()) warn(key, ambiguous);
      if (load(kKeysSection, key, [](PSZ name) { return LoadKeyMacroEntry(name); })) {
        const KeyMacro& record = g_keyMacroList.back();
        Combination combination{key, record.scanCode, {}};
        for (LONG i = 0; i < record.modifiers.count; ++i) combination.modifiers.emplace_back(record.modifiers.items[i]);
        warnIfNeverRuns(combination);
        m_combinations.push_back(std::move(combination));
      }
    }
    FreeKeyMacros();
    FreePlugins();
    FreeModules();
    FreeModifiers();
    SetMessageBoxFunction(previous);
    g_program.nextBoxId = nextBoxId;
    g_profile = NULLHANDLE;
    return std::move(m_findings);
  }

 private:
  std::vector<std::string> keys(const char* section, bool sorted) {
    StringList list;
    InitStringList(&list);
    std::vector<std::string> names;
    if (QuerySectionKeys(section, &list) == 0) {
      if (sorted) SortStringList(&list);  // MODIFIERS is read in this order
      for (LONG i = 0; i < list.count; ++i) names.emplace_back(list.items[i]);
    }
    FreeStringList(&list);
    return names;
  }

  // Runs one entry through chordlet's loader; every box it shows is a problem.
  template <typename Loader>
  bool load(const char* section, const std::string& key, Loader loader) {
    Boxes().clear();
    std::string name = key;  // the loaders may cut it in place
    const bool loaded = loader(name.data()) == 0;
    for (const Box& box : Boxes()) report(section, key, box.caption + ": " + box.text);
    if (!loaded && Boxes().empty()) report(section, key, kNotLoaded);
    return loaded && Boxes().empty();
  }

  void report(const char* section, const std::string& key, const std::string& text) {
    m_findings.push_back({std::string(section) + '/' + key, text, false});
  }

  // Action names are compared by their first ten characters, letter case
  // significant: a later name that shares them is never reached.
  void checkActionName(const std::vector<std::string>& plugins, std::size_t index) {
    const std::string& key = plugins[index];
    if (key.size() <= kActionNameLength) return;
    const std::string counted = key.substr(0, kActionNameLength);
    for (std::size_t i = 0; i < index; ++i) {
      if (plugins[i].compare(0, kActionNameLength, counted) == 0 && plugins[i].size() >= kActionNameLength) {
        report(kPluginsSection, key, kSharedPrefix + plugins[i] + kSharedPrefixSuffix);
        return;
      }
    }
  }

  // chordlet starts only with at least one entry in PLUGINS and in KEYS.
  void reportSection(const char* section) { m_findings.push_back({section, kEmptySection, false}); }

  void warn(const std::string& key, const std::string& text) {
    m_findings.push_back({std::string(kKeysSection) + '/' + key, text, true});
  }

  // Holds exactly the combination's modifiers the way key events would, then
  // asks chordlet's own matching whether this or an earlier combination of
  // the same key answers.
  void warnIfNeverRuns(const Combination& combination) {
    if (combination.scanCode > 255) return warn(combination.key, kHighScanCode);
    USHORT flags = KC_SCANCODE;
    std::vector<UCHAR> held;
    for (const std::string& name : combination.modifiers) {
      if (IsBuiltIn(name, "ctrl")) {
        flags |= KC_CTRL;
      } else if (IsBuiltIn(name, "alt")) {
        flags |= KC_ALT;
      } else if (IsBuiltIn(name, "shift")) {
        flags |= KC_SHIFT;
      } else {
        for (const ModifierEntry& entry : g_modifierTable.entries) {
          if (strcasecmp(entry.name, name.c_str()) != 0) continue;
          if (entry.scanCode == 0) return warn(combination.key, kNoScanCode + name + kNoScanCodeSuffix);
          held.push_back(entry.scanCode);
          break;
        }
      }
    }
    for (UCHAR scan : held) UpdateModifierState(scan, KC_SCANCODE, 0);
    const Names own(combination.modifiers);
    if (MatchModifiers(own.list(), flags) != 0) {
      warn(combination.key, kNeverHeldFormat);
    } else {
      for (const Combination& earlier : m_combinations) {
        if (earlier.scanCode != combination.scanCode) continue;
        const Names names(earlier.modifiers);
        if (MatchModifiers(names.list(), flags) == 0) {
          warn(combination.key, kShadowedFormat + earlier.key + kShadowedSuffix);
          break;
        }
      }
    }
    for (UCHAR scan : held) UpdateModifierState(scan, KC_SCANCODE | KC_KEYUP, 0);
  }

  std::vector<ConfigurationFinding> m_findings;
  std::vector<Combination> m_combinations;
};

}  // namespace

std::vector<ConfigurationFinding> CheckConfiguration(HINI profile) { return Checker().run(profile); }

std::size_t CountProblems(const std::vector<ConfigurationFinding>& findings) {
  return static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(), [](const ConfigurationFinding& f) { return !f.warning; }));
}
