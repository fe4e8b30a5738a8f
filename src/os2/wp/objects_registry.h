// The objects registry: an OS/2 profile whose section "OBJECTS" maps object
// IDs such as "<MMPM2_MMVOLUME>" to a program with its arguments or a path.
// Location: the file named by OS2_OBJECTS, else
// $XDG_CONFIG_HOME/chordlet/objects.ini, else ~/.config/chordlet/objects.ini.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace os2::wp {

inline constexpr const char* objects_registry_variable = "OS2_OBJECTS";
inline constexpr const char* objects_section = "OBJECTS";

// Empty when neither the variable nor a home folder names a place.
std::filesystem::path objects_registry_path();

// The value stored for the object ID (a final NUL dropped); empty optional
// when the registry file, the section or the key does not exist. Never
// creates the file.
std::optional<std::string> registry_value(const std::filesystem::path& registry, std::string_view object_id);

}  // namespace os2::wp
