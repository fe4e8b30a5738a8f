// The OS/2 binary profile (.INI) file: record layouts, a parser that checks
// every offset and length before it trusts them, and a writer that lays the
// model out in the canonical order.
//
// Layout: a 20-byte header, then for each application its record, its name,
// and for each of its keys the key record, the key name and the value bytes.
// All integers are little-endian; offsets are absolute from byte 0; name
// lengths include the NUL; each length is stored twice.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "prf/profile_model.h"

namespace os2::prf {

static_assert(std::endian::native == std::endian::little, "records are read in host byte order");

inline constexpr std::uint32_t kProfileSignature = 0xFFFFFFFFu;
// Values and names carry 16-bit lengths (names count their NUL).
inline constexpr std::size_t kMaxValueLength = 0xFFFF;
inline constexpr std::size_t kMaxNameLength = 0xFFFF - 1;
// Refuse to read anything larger; no real profile comes near it.
inline constexpr std::uint64_t kMaxProfileFileSize = 256u * 1024u * 1024u;

struct ProfileHeader {
  std::uint32_t signature;
  std::uint32_t first_app;  // 0: no applications
  std::uint32_t file_size;
  std::uint32_t reserved1;
  std::uint32_t reserved2;
};
static_assert(sizeof(ProfileHeader) == 20);
static_assert(offsetof(ProfileHeader, first_app) == 4);
static_assert(offsetof(ProfileHeader, file_size) == 8);
static_assert(offsetof(ProfileHeader, reserved2) == 16);

struct AppRecord {
  std::uint32_t next_app;   // 0 ends the application chain
  std::uint32_t first_key;  // 0: no keys
  std::uint32_t reserved;
  std::uint16_t name_length;  // including the NUL
  std::uint16_t name_length_copy;
  std::uint32_t name_offset;
};
static_assert(sizeof(AppRecord) == 20);
static_assert(offsetof(AppRecord, first_key) == 4);
static_assert(offsetof(AppRecord, reserved) == 8);
static_assert(offsetof(AppRecord, name_length) == 12);
static_assert(offsetof(AppRecord, name_length_copy) == 14);
static_assert(offsetof(AppRecord, name_offset) == 16);

struct KeyRecord {
  std::uint32_t next_key;  // 0 ends the key chain of the application
  std::uint32_t reserved;
  std::uint16_t name_length;  // including the NUL
  std::uint16_t name_length_copy;
  std::uint32_t name_offset;
  std::uint16_t value_length;  // exact byte count, no implied terminator
  std::uint16_t value_length_copy;
  std::uint32_t value_offset;
};
static_assert(sizeof(KeyRecord) == 24);
static_assert(offsetof(KeyRecord, reserved) == 4);
static_assert(offsetof(KeyRecord, name_length) == 8);
static_assert(offsetof(KeyRecord, name_length_copy) == 10);
static_assert(offsetof(KeyRecord, name_offset) == 12);
static_assert(offsetof(KeyRecord, value_length) == 16);
static_assert(offsetof(KeyRecord, value_length_copy) == 18);
static_assert(offsetof(KeyRecord, value_offset) == 20);

// Fills model from a whole file image. On failure returns false and says why
// in problem; model is then unspecified.
bool parse_profile(std::span<const std::uint8_t> image, ProfileModel& model, std::string& problem);

// Canonical image of the model; nullopt when a name or value is too long for
// the format or the file would exceed 32-bit offsets.
std::optional<Bytes> serialize_profile(const ProfileModel& model);

}  // namespace os2::prf
