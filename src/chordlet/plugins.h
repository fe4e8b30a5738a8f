// The registry of action entry points: the section PLUGINS binds action
// names to exports of action libraries. Each library is loaded once.
#pragma once

#include <chdl/chdl.h>
#include <os2/os2.h>

#include <memory>
#include <vector>

inline constexpr char kPluginsSection[] = "PLUGINS";
// Action names count with their first ten characters, module names with
// their first 128.
inline constexpr std::size_t kActionNameLength = 10;
inline constexpr std::size_t kModuleNameLength = 128;
// Room for the name of the object whose load failed.
inline constexpr ULONG kFailNameSize = 255;

// One reference on a loaded action library; the library is freed when the
// last holder lets go. The module table holds one, and so does every key
// macro and every running action of the library, so code stays mapped until
// the last action that runs in it has returned.
class PluginModule {
 public:
  explicit PluginModule(HMODULE hmod) : m_hmod(hmod) {}
  ~PluginModule() { DosFreeModule(m_hmod); }
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;
  HMODULE handle() const { return m_hmod; }

 private:
  HMODULE m_hmod;
};

struct PluginEntry {
  char name[kActionNameLength + 1];
  CHDL_ACTION entry;
  std::shared_ptr<PluginModule> module;  // keeps the entry's code loaded
};

struct ModuleEntry {
  char libraryName[kModuleNameLength + 1];
  HMODULE hmod;
  std::shared_ptr<PluginModule> module;
};

// Module-wide, in PLUGINS order and load order; allocated once, never destroyed.
extern std::vector<PluginEntry>& g_pluginTable;
extern std::vector<ModuleEntry>& g_moduleTable;

// 0 on success, -1 after a report, 1 when PLUGINS is absent or empty.
LONG LoadPlugins();
// Cuts the action name to ten characters, in the caller's text.
// Reads one key of PLUGINS, loading its library if needed: 0, or -1 after a
// report.
LONG LoadPluginEntry(PSZ key);
LONG AddPlugin(PSZ actionName, PSZ moduleName, PCSZ entryName);
// Cuts the module name to 128 characters, in the caller's text. The holder,
// if asked for, receives a reference on the module.
LONG OpenPluginModule(PSZ moduleName, HMODULE* hmod, std::shared_ptr<PluginModule>* holder = nullptr);
// The entry point of the first entry with that name, or null. Cuts the
// name to ten characters, in the caller's text.
CHDL_ACTION FindPlugin(PSZ actionName);
// The same, giving the whole entry (with its module reference), or null.
const PluginEntry* FindPluginEntry(PSZ actionName);
LONG FreePlugins();
LONG FreeModules();
