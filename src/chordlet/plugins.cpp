#include "plugins.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stringlist.h>
#include <other.h>

#include "errorbox.h"
#include "profile.h"

std::vector<PluginEntry>& g_pluginTable = *new std::vector<PluginEntry>();
std::vector<ModuleEntry>& g_moduleTable = *new std::vector<ModuleEntry>();

namespace {

constexpr char kInitCaption[] = "Error initializing plugins";
constexpr char kNoProfile[] = "Can't open profile";
constexpr char kUnreadableFormat[] = "Can't add plugin [%s]";
constexpr char kEmptyFormat[] = "Can't add plugin [%s]. Dll name and entry point are empty.";
constexpr char kNoCommaFormat[] = "Can't add plugin [%s]. No comma in description [%s] found";
constexpr char kNoModuleFormat[] = "Can't add plugin [%s]. Dll name is empty.";
constexpr char kNoEntryFormat[] = "Can't add plugin [%s]. Entry point missing.";
constexpr char kAddFailedFormat[] = "Can't add new plugin [%s], dll [%s], entry [%s]";

constexpr char kLoadPluginCaption[] = "Error loading plugin";
constexpr char kNoModuleHandle[] = "Can't get dll module handle";
constexpr char kEntryNotFoundCaption[] = "Entry not found in dll";
constexpr char kAddPluginCaption[] = "Can't add plugin";
constexpr char kNoMemory[] = "Can't allocate memory";
constexpr char kLoadDllCaption[] = "Can't load plugin dll";
constexpr char kLoadDllFormat[] = "Can't load module [%s]. Error %d while loading [%s]";
constexpr char kLoadCaption[] = "Can't load plugin";

constexpr char kSeparator = ',';

void CutText(char* text, std::size_t length) {
  if (std::strlen(text) > length) text[length] = '\0';
}

// The decimal value of an all-digit entry name; values past 32 bits stay
// past the largest ordinal.
ULONG OrdinalOf(PCSZ entryName) {
  if (!IsNumber(entryName)) return 0;
  errno = 0;
  unsigned long long value = std::strtoull(entryName, nullptr, 10);
  if (errno == ERANGE || value > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  return static_cast<ULONG>(value);
}

}  // namespace

LONG LoadPlugins() {
  if (OpenProfile() != 0) {
    ErrorBox(kInitCaption, kNoProfile);
    return -1;
  }
  StringList keys;
  InitStringList(&keys);
  if (QuerySectionKeys(kPluginsSection, &keys) != 0) {
    FreeStringList(&keys);
    return 1;
  }
  LONG result = 0;
  for (LONG index = 0; index < keys.count && result == 0; ++index) result = LoadPluginEntry(keys.items[index]);
  FreeStringList(&keys);
  return result;
}

LONG LoadPluginEntry(PSZ key) {
  OwnedText value;
  if (QueryStringValue(kPluginsSection, key, value) != 0) {
    ErrorBox(kInitCaption, FormatMessageText(kUnreadableFormat, key));
    return -1;
  }
  char* text = DelSpaces(value.get());
  if (IsEmpty(text)) {
    ErrorBox(kInitCaption, FormatMessageText(kEmptyFormat, key));
    return -1;
  }
  char* comma = std::strchr(text, kSeparator);
  if (comma == nullptr) {
    ErrorBox(kInitCaption, FormatMessageText(kNoCommaFormat, key, text));
    return -1;
  }
  *comma = '\0';
  char* moduleName = DelSpaces(text);
  if (IsEmpty(moduleName)) {
    ErrorBox(kInitCaption, FormatMessageText(kNoModuleFormat, key));
    return -1;
  }
  char* entryName = DelSpaces(comma + 1);
  if (IsEmpty(entryName)) {
    ErrorBox(kInitCaption, FormatMessageText(kNoEntryFormat, key));
    return -1;
  }
  if (AddPlugin(key, moduleName, entryName) != 0) {
    ErrorBox(kInitCaption, FormatMessageText(kAddFailedFormat, key, moduleName, entryName));
    return -1;
  }
  return 0;
}

LONG AddPlugin(PSZ actionName, PSZ moduleName, PCSZ entryName) {
  const ULONG ordinal = OrdinalOf(entryName);
  HMODULE hmod = NULLHANDLE;
  std::shared_ptr<PluginModule> module;
  if (OpenPluginModule(moduleName, &hmod, &module) != 0) {
    ErrorBox(kLoadPluginCaption, kNoModuleHandle);
    return -1;
  }
  CutText(actionName, kActionNameLength);
  PFN address = nullptr;
  if (DosQueryProcAddr(hmod, ordinal, entryName, &address) != NO_ERROR) {
    // The entry name is the whole body; it is never used as a format.
    ErrorBox(kEntryNotFoundCaption, entryName);
    return -1;
  }
  PluginEntry entry{};
  std::strcpy(entry.name, actionName);
  entry.entry = reinterpret_cast<CHDL_ACTION>(reinterpret_cast<void*>(address));
  entry.module = std::move(module);
  try {
    g_pluginTable.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    ErrorBox(kAddPluginCaption, kNoMemory);
    return -1;
  }
  return 0;
}

LONG OpenPluginModule(PSZ moduleName, HMODULE* hmod, std::shared_ptr<PluginModule>* holder) {
  CutText(moduleName, kModuleNameLength);
  for (const ModuleEntry& loaded : g_moduleTable) {
    if (strcasecmp(loaded.libraryName, moduleName) == 0) {
      *hmod = loaded.hmod;
      if (holder != nullptr) *holder = loaded.module;
      return 0;
    }
  }
  char failName[kFailNameSize] = "";
  HMODULE loadedHandle = NULLHANDLE;
  APIRET rc = DosLoadModule(failName, sizeof failName, moduleName, &loadedHandle);
  if (rc != NO_ERROR) {
    failName[sizeof failName - 1] = '\0';
    ErrorBox(kLoadDllCaption, FormatMessageText(kLoadDllFormat, moduleName, static_cast<int>(rc), failName));
    return -1;
  }
  std::shared_ptr<PluginModule> module;
  try {
    module = std::make_shared<PluginModule>(loadedHandle);
  } catch (const std::bad_alloc&) {
    DosFreeModule(loadedHandle);
    ErrorBox(kLoadCaption, kNoMemory);
    return -1;
  }
  ModuleEntry entry{};
  std::strcpy(entry.libraryName, moduleName);
  entry.hmod = loadedHandle;
  entry.module = module;
  try {
    g_moduleTable.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    // The holders going out of scope free the module; the table keeps what
    // it held.
    ErrorBox(kLoadCaption, kNoMemory);
    return -1;
  }
  if (holder != nullptr) *holder = std::move(module);
  *hmod = loadedHandle;
  return 0;
}

const PluginEntry* FindPluginEntry(PSZ actionName) {
  CutText(actionName, kActionNameLength);
  for (const PluginEntry& entry : g_pluginTable) {
    if (std::strcmp(entry.name, actionName) == 0) return &entry;
  }
  return nullptr;
}

CHDL_ACTION FindPlugin(PSZ actionName) {
  const PluginEntry* entry = FindPluginEntry(actionName);
  return entry != nullptr ? entry->entry : nullptr;
}

LONG FreePlugins() {
  std::vector<PluginEntry>().swap(g_pluginTable);
  return FreeModules();
}

LONG FreeModules() {
  // Drops the table's reference on each library, in table order; a library
  // that a key macro or a running action still holds is freed when the last
  // of them lets go.
  for (ModuleEntry& entry : g_moduleTable) entry.module.reset();
  std::vector<ModuleEntry>().swap(g_moduleTable);
  return 0;
}
