// In-memory form of one binary profile: applications in stored order, each
// holding its keys in stored order with their value bytes. Names are unique
// (exact, case-sensitive match); lookups go through an index so that reading
// every key of a large profile stays linear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace os2::prf {

using Bytes = std::vector<std::uint8_t>;

// Hash that accepts std::string_view lookups without building a std::string.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};
using NameIndex = std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>>;

struct ProfileKey {
  std::string name;
  Bytes value;
};

class ProfileApp {
 public:
  explicit ProfileApp(std::string name) : m_name(std::move(name)) {}

  const std::string& name() const { return m_name; }
  const std::vector<ProfileKey>& keys() const { return m_keys; }
  const ProfileKey* find_key(std::string_view key) const;

  // False when the key already exists.
  bool append_key(std::string key, Bytes value);
  // Overwrites in place (order kept) or appends a new key at the end.
  void set_value(std::string_view key, Bytes value);
  bool erase_key(std::string_view key);

 private:
  void rebuild_index();

  std::string m_name;
  std::vector<ProfileKey> m_keys;
  NameIndex m_index;
};

class ProfileModel {
 public:
  const std::vector<ProfileApp>& apps() const { return m_apps; }
  const ProfileApp* find_app(std::string_view app) const;
  const ProfileKey* find_key(std::string_view app, std::string_view key) const;

  // Building from a file: false when the name already exists.
  bool append_app(std::string app);
  bool append_key(std::string_view app, std::string key, Bytes value);

  // Editing. A new application or key goes to the end; an existing key keeps
  // its place. Removing the last key of an application removes the application.
  void set_value(std::string_view app, std::string_view key, Bytes value);
  bool erase_key(std::string_view app, std::string_view key);
  bool erase_app(std::string_view app);
  void clear();

  bool operator==(const ProfileModel& other) const;

 private:
  ProfileApp* find_app_mutable(std::string_view app);
  void rebuild_index();

  std::vector<ProfileApp> m_apps;
  NameIndex m_index;
};

}  // namespace os2::prf
