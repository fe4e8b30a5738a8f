#include "desktop/desktop_module_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <string>

#include "desktop/desktop_module.h"

namespace os2::desktop {
namespace {

constexpr std::string_view kFilePrefix = "os2desktop-";
constexpr std::string_view kFileSuffix = ".so";
constexpr const char* kEntryName = OS2_DESKTOP_MODULE_ENTRY_NAME;

bool is_regular_file(const std::string& path) {
  struct stat status{};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string prefix(std::string_view name) { return std::string(name) + " desktop: "; }

std::string listed(const std::vector<std::string>& folders) {
  std::string list;
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    if (!list.empty()) list += ", ";
    list += folder;
  }
  return list;
}

}  // namespace

Backend* open_desktop_module(std::string_view name, const std::vector<std::string>& folders, std::string& error) {
  const std::string file = std::string(kFilePrefix) + std::string(name) + std::string(kFileSuffix);
  std::string path;
  for (const std::string& folder : folders) {
    if (!folder.empty() && is_regular_file(folder + "/" + file)) {
      path = folder + "/" + file;
      break;
    }
  }
  if (path.empty()) {
    error = prefix(name) + "module " + file + " not found (looked in " + listed(folders) + ")";
    return nullptr;
  }
  // Never unloaded: the backend and its threads live until the process ends.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error = prefix(name) + "cannot load " + path + ": " + (why != nullptr ? why : "unknown error");
    return nullptr;
  }
  auto* entry = reinterpret_cast<Os2DesktopModuleEntry*>(::dlsym(handle, kEntryName));
  const DesktopModule* module = entry != nullptr ? entry() : nullptr;
  if (module == nullptr || module->open == nullptr) {
    error = prefix(name) + path + " is not a desktop module (no entry point " + std::string(kEntryName) + ")";
    return nullptr;
  }
  if (module->version != kDesktopModuleVersion) {
    error = prefix(name) + path + " was built for desktop module version " + std::to_string(module->version) +
            ", this layer loads version " + std::to_string(kDesktopModuleVersion);
    return nullptr;
  }
  return module->open(error);
}

}  // namespace os2::desktop
