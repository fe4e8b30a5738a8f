#include "desktop/desktop_module_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <array>
#include <string>

#include "desktop/desktop_module.h"
#include "dos/module_names.h"

namespace os2::desktop {
namespace {

constexpr std::string_view kFilePrefix = "os2desktop-";
constexpr std::string_view kFileSuffix = ".so";
constexpr std::string_view kEntryName = "os2_desktop_module";
static_assert(kEntryName == std::string_view(OS2_DESKTOP_MODULE_ENTRY_NAME));

std::array<std::string, 2> module_folders() {
  const std::string beside = dos::layer_directory();
  const std::string installed = dos::installed_library_directory();
  return {beside.empty() ? std::string() : beside + "/" OS2_DESKTOP_SUBDIR,
          installed.empty() ? std::string() : installed + "/" OS2_DESKTOP_SUBDIR};
}

bool is_regular_file(const std::string& path) {
  struct stat status{};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string prefix(std::string_view name) { return std::string(name) + " desktop: "; }

}  // namespace

std::string desktop_module_folders() {
  std::string folders;
  for (const std::string& folder : module_folders()) {
    if (folder.empty()) continue;
    if (!folders.empty()) folders += ", ";
    folders += folder;
  }
  return folders;
}

Backend* open_desktop_module(std::string_view name, std::string& error) {
  const std::string file = std::string(kFilePrefix) + std::string(name) + std::string(kFileSuffix);
  std::string path;
  for (const std::string& folder : module_folders()) {
    if (!folder.empty() && is_regular_file(folder + "/" + file)) {
      path = folder + "/" + file;
      break;
    }
  }
  if (path.empty()) {
    error = prefix(name) + "module " + file + " not found (looked in " + desktop_module_folders() + ")";
    return nullptr;
  }
  // Never unloaded: the backend and its threads live until the process ends.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error = prefix(name) + "cannot load " + path + ": " + (why != nullptr ? why : "unknown error");
    return nullptr;
  }
  auto* entry = reinterpret_cast<Os2DesktopModuleEntry*>(::dlsym(handle, std::string(kEntryName).c_str()));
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
