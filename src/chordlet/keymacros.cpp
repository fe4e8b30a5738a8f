#include "keymacros.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <other.h>
#include <string>

#include "errorbox.h"
#include "keynames.h"
#include "modifiers.h"
#include "profile.h"

std::vector<KeyMacro>& g_keyMacroList = *new std::vector<KeyMacro>();

namespace {

struct ScanCodeChains {
  std::array<LONG, 256> first;
  std::array<LONG, 256> last;
  std::vector<LONG> next;  // one per record of the list
  ScanCodeChains() { clear(); }
  void clear() {
    first.fill(kNoKeyMacro);
    last.fill(kNoKeyMacro);
    std::vector<LONG>().swap(next);
  }
  // Appends the last record of the list to the chain of its scan code; the
  // room in next has been made before the record was added.
  void append_last() { append(static_cast<LONG>(g_keyMacroList.size()) - 1); }
  void append(LONG index) {
    next.push_back(kNoKeyMacro);
    const LONG scanCode = g_keyMacroList[static_cast<std::size_t>(index)].scanCode;
    if (scanCode > 255) return;
    if (last[scanCode] == kNoKeyMacro) {
      first[scanCode] = index;
    } else {
      next[last[scanCode]] = index;
    }
    last[scanCode] = index;
  }
};

ScanCodeChains& g_chains = *new ScanCodeChains();

constexpr char kInitCaption[] = "Error initializing keylist";
constexpr char kNoProfile[] = "Can't open profile";
constexpr char kNoKeysCaption[] = "Can't initialize keylist";
constexpr char kNoKeys[] = "No keyboard combinations found\nwhile scanning KEYS section";
constexpr char kUnreadableFormat[] = "Can't read key definition [%s]";
constexpr char kEmptyFormat[] = "Error while reading key definition [%s]\nEmpty definition for this key combination";
constexpr char kNoParenthesisFormat[] =
    "Error while reading key definition [%s]\nFunction parameters are absent in macro [%s]";
constexpr char kNotTerminatedFormat[] =
    "Error while reading key definition [%s]\nFunction parameters not terminated correctly";
constexpr char kUndefinedFormat[] = "Error while reading key definition [%s]\nUndefined function [%s] called";
constexpr char kParametersFormat[] =
    "Error while reading key definition [%s]\nCan't parse parameters [%s] of function [%s]";
constexpr char kNoOpeningQuoteFormat[] =
    "Error while reading key definition [%s]\nCan't parse parameters [%s] of function [%s]\n"
    "Invalid string parameter %d [%s]";
constexpr char kNoClosingQuoteFormat[] =
    "Error while reading key definition [%s]\nCan't parse parameters [%s] of function [%s]\n"
    "End of string parameter %d [%s] not found";
constexpr char kModifiersFormat[] = "Error while reading key definition [%s]\nCan't parse modifiers [%s] for key [%s]";
constexpr char kInvalidKeyFormat[] = "Error while reading key definition [%s]\nInvalid key [%s]";
constexpr char kEventsCaption[] = "Error reading events";
constexpr char kUnknownModifierFormat[] = "Can't add event : Modifier [%s] not found";
constexpr char kNoMemoryFormat[] = "Error while reading key definition [%s]\nCan't allocate memory for new event";
constexpr char kNoMacros[] = "No keymacro definitions found";

constexpr char kOpenParenthesis = '(';
constexpr char kCloseParenthesis = ')';
constexpr char kArgumentSeparator = ',';
constexpr char kKeySeparator = '&';
constexpr char kModifierSeparator = '+';

bool IsQuote(char c) { return c == '"' || c == '\''; }

char LastChar(const char* text) {
  std::size_t length = std::strlen(text);
  return length == 0 ? '\0' : text[length - 1];
}

// The key name read as an integer in C notation (decimal, 0x hexadecimal,
// leading 0 octal), within the range of a signed 32-bit number.
LONG ReadKeyNumber(const char* text) {
  errno = 0;
  long value = std::strtol(text, nullptr, 0);
  return static_cast<LONG>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// One key definition being read: what it owns until it becomes a record.
struct Definition {
  StringList modifiers;
  std::shared_ptr<MacroArguments> arguments;
  Definition() { InitStringList(&modifiers); }
  ~Definition() { FreeStringList(&modifiers); }
  Definition(const Definition&) = delete;
  Definition& operator=(const Definition&) = delete;
};

enum class Outcome { added, failed };

Outcome Fail(const char* body) {
  ErrorBox(kInitCaption, body);
  return Outcome::failed;
}

// Reads one key of KEYS into a record at the end of the list.
Outcome ReadDefinition(const char* key) {
  OwnedText value;
  if (QueryStringValue(kKeysSection, key, value) != 0) {
    return Fail(FormatMessageText(kUnreadableFormat, key));
  }
  char* text = DelSpaces(value.get());
  if (IsEmpty(text)) return Fail(FormatMessageText(kEmptyFormat, key));
  char* open = std::strchr(text, kOpenParenthesis);
  if (open == nullptr) return Fail(FormatMessageText(kNoParenthesisFormat, key, text));
  *open = '\0';
  char* actionName = text;
  char* argumentList = DelSpaces(open + 1);
  if (LastChar(argumentList) != kCloseParenthesis) return Fail(FormatMessageText(kNotTerminatedFormat, key));
  argumentList[std::strlen(argumentList) - 1] = '\0';

  const PluginEntry* plugin = FindPluginEntry(actionName);
  if (plugin == nullptr) return Fail(FormatMessageText(kUndefinedFormat, key, actionName));

  Definition definition;
  try {
    definition.arguments = std::make_shared<MacroArguments>();
  } catch (const std::bad_alloc&) {
    return Fail(FormatMessageText(kNoMemoryFormat, key));
  }
  StringList& params = definition.arguments->params;
  if (SplitString(&params, argumentList, static_cast<LONG>(std::strlen(argumentList)), kArgumentSeparator, 0) != 0) {
    return Fail(FormatMessageText(kParametersFormat, key, argumentList, actionName));
  }
  for (LONG index = 0; index < params.count; ++index) {
    char* argument = DelSpaces(params.items[index]);
    if (!IsQuote(argument[0])) {
      return Fail(FormatMessageText(kNoOpeningQuoteFormat, key, argumentList, actionName, static_cast<int>(index),
                                    argument));
    }
    argument[0] = ' ';
    DelSpaces(argument);
    if (argument[0] == '\0' || !IsQuote(LastChar(argument))) {
      return Fail(FormatMessageText(kNoClosingQuoteFormat, key, argumentList, actionName, static_cast<int>(index),
                                    argument));
    }
    argument[std::strlen(argument) - 1] = '\0';
  }

  // The key is kept whole for the messages; it is split in a copy.
  std::string combination(key);
  std::string modifierPart;
  std::string keyName = combination;
  if (std::size_t ampersand = combination.find(kKeySeparator); ampersand != std::string::npos) {
    modifierPart = combination.substr(0, ampersand);
    keyName = combination.substr(ampersand + 1);
  }
  if (SplitString(&definition.modifiers, modifierPart.c_str(), static_cast<LONG>(modifierPart.size()),
                  kModifierSeparator, 0) != 0) {
    return Fail(FormatMessageText(kModifiersFormat, key, modifierPart.c_str(), keyName.c_str()));
  }
  LONG scanCode = ReadKeyNumber(keyName.c_str());
  if (scanCode == 0) scanCode = LookupKeyName(keyName.c_str());
  if (scanCode <= 0) return Fail(FormatMessageText(kInvalidKeyFormat, key, keyName.c_str()));

  SortStringList(&definition.modifiers);
  for (LONG index = 0; index < definition.modifiers.count; ++index) {
    const char* name = definition.modifiers.items[index];
    if (IsKnownModifier(name) != 0) {
      ErrorBox(kEventsCaption, FormatMessageText(kUnknownModifierFormat, name));
      FreeKeyMacros();
      return Outcome::failed;
    }
  }

  KeyMacro record;
  record.modifiers = definition.modifiers;
  record.scanCode = scanCode;
  record.entry = plugin->entry;
  record.params = definition.arguments;
  record.module = plugin->module;
  try {
    if (g_chains.next.capacity() == g_chains.next.size()) {
      g_chains.next.reserve(std::max<std::size_t>(16, 2 * g_chains.next.capacity()));
    }
    g_keyMacroList.push_back(record);
    g_chains.append_last();
  } catch (const std::bad_alloc&) {
    FreeKeyMacros();
    return Fail(FormatMessageText(kNoMemoryFormat, key));
  }
  InitStringList(&definition.modifiers);  // the record owns the list now
  return Outcome::added;
}

}  // namespace

LONG LoadKeyMacros() {
  if (OpenProfile() != 0) {
    ErrorBox(kInitCaption, kNoProfile);
    return -1;
  }
  StringList keys;
  InitStringList(&keys);
  if (QuerySectionKeys(kKeysSection, &keys) != 0) {
    FreeStringList(&keys);
    ErrorBox(kNoKeysCaption, kNoKeys);
    return -1;
  }
  for (LONG index = 0; index < keys.count; ++index) {
    if (ReadDefinition(keys.items[index]) != Outcome::added) {
      FreeStringList(&keys);
      return -1;
    }
  }
  FreeStringList(&keys);
  if (g_keyMacroList.empty()) {
    ErrorBox(kInitCaption, kNoMacros);
    return -1;
  }
  return 0;
}

LONG LoadKeyMacroEntry(PCSZ key) { return ReadDefinition(key) == Outcome::added ? 0 : -1; }

LONG FreeKeyMacros() {
  for (KeyMacro& record : g_keyMacroList) {
    FreeStringList(&record.modifiers);
    record.params.reset();  // running actions keep their own reference
    record.module.reset();
  }
  std::vector<KeyMacro>().swap(g_keyMacroList);
  g_chains.clear();
  return 0;
}

void RebuildKeyMacroChains() {
  g_chains.clear();
  g_chains.next.reserve(g_keyMacroList.size());
  for (std::size_t index = 0; index < g_keyMacroList.size(); ++index) g_chains.append(static_cast<LONG>(index));
}

LONG FirstKeyMacro(UCHAR scanCode) { return g_chains.first[scanCode]; }

LONG NextKeyMacro(LONG index) { return g_chains.next[static_cast<std::size_t>(index)]; }
