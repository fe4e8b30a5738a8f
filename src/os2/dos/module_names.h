// How a module name given to DosLoadModule becomes a file: the name mapping
// and the search along LIBPATH, the executable's folder and the installed
// library folder.
#pragma once

#include <os2/errors.h>

#include <string>
#include <string_view>
#include <vector>

namespace os2::dos {

// The file name a module name stands for. A trailing ".dll" (any letter case)
// is replaced by ".so"; a name ending in ".so" (any case) is kept; any other
// name gets ".so" appended.
std::string module_file_name(std::string_view name);

// The regular file in `directory` named `file_name`: the exact name if it
// exists, else the first name (in byte order) equal to it without regard to
// ASCII letter case. Empty when there is none.
std::string find_in_directory(const std::string& directory, std::string_view file_name);

// The folder that holds the layer library itself (empty if unknown).
std::string layer_directory();

// The installed library folder: the plug-in folder beside the layer library,
// the last place the module search looks.
std::string installed_library_directory();

// The folders searched for a name without a slash, in order: the entries of
// LIBPATH (colon-separated, empty entries skipped), the folder of the running
// executable, the installed library folder.
std::vector<std::string> module_search_path();

struct ResolvedModule {
  APIRET error = NO_ERROR;
  std::string path;  // always holds a slash, so dlopen does no search of its own
};

// Finds the file of a module. A name with a slash is a path: the literal file
// if it exists, else the mapped file name matched without regard to case in
// the literal folder. A name without a slash is mapped and searched along
// module_search_path().
ResolvedModule resolve_module(std::string_view name);

// True for a name that holds no slash (looked up by name, not path).
inline bool is_bare_module_name(std::string_view name) { return name.find('/') == std::string_view::npos; }

}  // namespace os2::dos
