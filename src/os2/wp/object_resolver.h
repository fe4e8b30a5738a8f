// What an object name stands for on Linux: a program to start with its
// arguments, a file, or a folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os2::wp {

enum class ObjectKind { program, file, folder };

struct WorkplaceObject {
  ObjectKind kind;
  // A program: its absolute path, then its arguments. A file or folder: its
  // absolute path alone.
  std::vector<std::string> command;

  bool operator==(const WorkplaceObject&) const = default;
};

// An executable regular file named `program` in a folder of PATH (empty
// elements skipped); a name with a slash is not searched.
std::optional<std::filesystem::path> find_on_path(std::string_view program);

// An object ID in angle brackets is looked up in the objects registry; any
// other name is a path (relative ones from the current folder) that must
// exist. Empty optional for unknown objects.
std::optional<WorkplaceObject> resolve_object(std::string_view name);

}  // namespace os2::wp
