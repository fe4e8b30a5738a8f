#include "wp/objects_registry.h"

#include <os2/prf.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace os2::wp {

namespace {

const char* non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

// Closes the profile on every way out.
class ProfileHandle {
 public:
  explicit ProfileHandle(const std::filesystem::path& file) : m_hini(PrfOpenProfile(NULLHANDLE, file.c_str())) {}
  ~ProfileHandle() {
    if (m_hini != NULLHANDLE) PrfCloseProfile(m_hini);
  }
  ProfileHandle(const ProfileHandle&) = delete;
  ProfileHandle& operator=(const ProfileHandle&) = delete;
  HINI get() const { return m_hini; }

 private:
  HINI m_hini;
};

}  // namespace

std::filesystem::path objects_registry_path() {
  if (const char* file = non_empty_env(objects_registry_variable)) return file;
  if (const char* config = non_empty_env("XDG_CONFIG_HOME")) {
    return std::filesystem::path(config) / "chordlet" / "objects.ini";
  }
  if (const char* home = non_empty_env("HOME")) {
    return std::filesystem::path(home) / ".config" / "chordlet" / "objects.ini";
  }
  return {};
}

std::optional<std::string> registry_value(const std::filesystem::path& registry, std::string_view object_id) {
  std::error_code error;
  // PrfOpenProfile would create a missing file; a query must not.
  if (registry.empty() || !std::filesystem::is_regular_file(registry, error)) return std::nullopt;
  const ProfileHandle profile(registry);
  if (profile.get() == NULLHANDLE) return std::nullopt;
  const std::string key(object_id);
  ULONG size = 0;
  if (!PrfQueryProfileSize(profile.get(), objects_section, key.c_str(), &size)) return std::nullopt;
  std::vector<char> bytes(size);
  if (size > 0 && !PrfQueryProfileData(profile.get(), objects_section, key.c_str(), bytes.data(), &size)) {
    return std::nullopt;
  }
  bytes.resize(size);
  // Written as a string, the value carries its NUL.
  if (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace os2::wp
