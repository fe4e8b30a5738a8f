#include "wp/object_resolver.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "wp/command_words.h"
#include "wp/objects_registry.h"

namespace os2::wp {

namespace fs = std::filesystem;

namespace {

bool is_executable_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

bool is_object_id(std::string_view name) { return name.size() > 2 && name.front() == '<' && name.back() == '>'; }

// A path that exists: a folder, an executable file (a program without
// arguments) or any other file.
std::optional<WorkplaceObject> object_at(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error).lexically_normal();
  // "docs/" and "docs" are one folder.
  if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
  if (error || !fs::exists(absolute, error)) return std::nullopt;
  if (fs::is_directory(absolute, error)) return WorkplaceObject{ObjectKind::folder, {absolute.string()}};
  if (is_executable_file(absolute)) return WorkplaceObject{ObjectKind::program, {absolute.string()}};
  return WorkplaceObject{ObjectKind::file, {absolute.string()}};
}

// A registry value: a program (found on PATH when the first word has no
// slash) with its arguments, or the path of a file or folder alone. Relative
// paths count from the registry's own folder.
std::optional<WorkplaceObject> object_from_value(std::string_view value, const fs::path& registry) {
  if (value.find('\0') != std::string_view::npos) return std::nullopt;
  std::optional<std::vector<std::string>> words = split_command_words(value);
  if (!words || words->empty() || words->front().empty()) return std::nullopt;
  const std::string& target = words->front();
  std::optional<WorkplaceObject> object;
  if (target.find('/') == std::string::npos) {
    std::optional<fs::path> program = find_on_path(target);
    if (!program) return std::nullopt;
    object = WorkplaceObject{ObjectKind::program, {program->string()}};
  } else {
    object = object_at(registry.parent_path() / target);
    if (!object) return std::nullopt;
  }
  if (object->kind != ObjectKind::program) {
    // Files and folders take no arguments.
    if (words->size() > 1) return std::nullopt;
    return object;
  }
  object->command.insert(object->command.end(), words->begin() + 1, words->end());
  return object;
}

}  // namespace

std::optional<fs::path> find_on_path(std::string_view program) {
  if (program.empty() || program.find('/') != std::string_view::npos) return std::nullopt;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view folders(path);
  while (!folders.empty()) {
    const size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    folders = (colon == std::string_view::npos) ? std::string_view() : folders.substr(colon + 1);
    if (folder.empty()) continue;
    fs::path candidate = fs::path(folder) / program;
    if (is_executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<WorkplaceObject> resolve_object(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (is_object_id(name)) {
    const fs::path registry = objects_registry_path();
    std::optional<std::string> value = registry_value(registry, name);
    if (!value) return std::nullopt;
    return object_from_value(*value, registry);
  }
  return object_at(fs::path(name));
}

}  // namespace os2::wp
