#include "dos/module_names.h"

#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace os2::dos {
namespace {

constexpr std::string_view kDllSuffix = ".dll";
constexpr std::string_view kSoSuffix = ".so";

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         strncasecmp(text.data() + text.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool is_regular_file(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_directory(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string join(const std::string& directory, std::string_view file_name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += file_name;
  return path;
}

std::string executable_directory() {
  std::string buffer(PATH_MAX, '\0');
  ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return {};
  buffer.resize(static_cast<size_t>(length));
  size_t slash = buffer.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : buffer.substr(0, slash);
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::string layer_directory() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&executable_directory), &info) == 0 || info.dli_fname == nullptr) return {};
  const std::string layer(info.dli_fname);
  const size_t slash = layer.rfind('/');
  if (slash == std::string::npos) return {};
  return layer.substr(0, slash);
}

// OS2_PLUGIN_SUBDIR beside the layer library itself, so an installation works
// under whatever prefix it was put.
std::string installed_library_directory() {
  const std::string layer = layer_directory();
  return layer.empty() ? std::string() : layer + "/" OS2_PLUGIN_SUBDIR;
}

std::string module_file_name(std::string_view name) {
  if (ends_with_ignoring_case(name, kSoSuffix)) return std::string(name);
  std::string file(name);
  if (ends_with_ignoring_case(name, kDllSuffix)) file.resize(name.size() - kDllSuffix.size());
  file += kSoSuffix;
  return file;
}

std::string find_in_directory(const std::string& directory, std::string_view file_name) {
  std::string exact = join(directory, file_name);
  if (is_regular_file(exact)) return exact;

  std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
  if (!dir) return {};
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (equal_ignoring_case(entry->d_name, file_name)) matches.emplace_back(entry->d_name);
  }
  // Several spellings of one name: take a fixed one, not the directory order.
  std::sort(matches.begin(), matches.end());
  for (const std::string& match : matches) {
    std::string path = join(directory, match);
    if (is_regular_file(path)) return path;
  }
  return {};
}

std::vector<std::string> module_search_path() {
  std::vector<std::string> directories;
  if (const char* libpath = std::getenv("LIBPATH")) {
    std::string_view rest(libpath);
    while (!rest.empty()) {
      size_t colon = rest.find(':');
      std::string_view entry = rest.substr(0, colon);
      if (!entry.empty()) directories.emplace_back(entry);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  if (std::string exe_dir = executable_directory(); !exe_dir.empty()) directories.push_back(exe_dir);
  if (std::string installed = installed_library_directory(); !installed.empty()) {
    directories.push_back(std::move(installed));
  }
  return directories;
}

ResolvedModule resolve_module(std::string_view name) {
  if (name.empty()) return {ERROR_INVALID_NAME, {}};
  if (name.size() >= PATH_MAX) return {ERROR_FILENAME_EXCED_RANGE, {}};

  if (is_bare_module_name(name)) {
    std::string file_name = module_file_name(name);
    if (file_name.size() > NAME_MAX) return {ERROR_FILENAME_EXCED_RANGE, {}};
    for (const std::string& directory : module_search_path()) {
      if (std::string path = find_in_directory(directory, file_name); !path.empty()) return {NO_ERROR, path};
    }
    return {ERROR_FILE_NOT_FOUND, {}};
  }

  std::string literal(name);
  if (is_regular_file(literal)) return {NO_ERROR, literal};

  size_t slash = name.rfind('/');
  std::string directory = slash == 0 ? std::string("/") : std::string(name.substr(0, slash));
  std::string_view last = name.substr(slash + 1);
  if (last.empty()) return {ERROR_INVALID_NAME, {}};
  if (!is_directory(directory)) return {ERROR_PATH_NOT_FOUND, {}};
  std::string file_name = module_file_name(last);
  if (file_name.size() > NAME_MAX) return {ERROR_FILENAME_EXCED_RANGE, {}};
  if (std::string path = find_in_directory(directory, file_name); !path.empty()) return {NO_ERROR, path};
  return {ERROR_FILE_NOT_FOUND, {}};
}

}  // namespace os2::dos
