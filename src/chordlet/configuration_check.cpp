#include "configuration_check.h"

#include <strings.h>

#include <stringlist.h>

#include <algorithm>
#include <string>
#include <vector>

#include "errorbox.h"
#include "keymacros.h"
#include "modifiers.h"
#include "plugins.h"
#include "profile.h"
#include "program.h"

namespace {

constexpr char kErrorNumberLine[] = "\nError number is ";
constexpr char kNotLoaded[] = "not loaded";
constexpr char kEmptySection[] = "missing or empty: chordlet needs at least one entry here";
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
      load(kModifiersSection, key, [](PSZ name) { return LoadModifierEntry(name); });
    }
    Boxes().clear();
    SizeModifierTexts();
    const std::vector<std::string> plugins = keys(kPluginsSection, false);
    if (plugins.empty()) reportSection(kPluginsSection);
    for (const std::string& key : plugins) {
      load(kPluginsSection, key, [](PSZ name) { return LoadPluginEntry(name); });
    }
    const std::vector<std::string> macros = keys(kKeysSection, false);
    if (macros.empty()) reportSection(kKeysSection);
    for (const std::string& key : macros) {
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
