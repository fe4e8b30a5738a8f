#include "prf/profile_format.h"

#include <cstring>
#include <limits>
#include <unordered_set>

namespace os2::prf {
namespace {

class Parser {
 public:
  explicit Parser(std::span<const std::uint8_t> image) : m_image(image) {}

  bool run(ProfileModel& model) {
    if (m_image.size() < sizeof(ProfileHeader)) return fail("file is shorter than the profile header");
    if (m_image.size() > kMaxProfileFileSize) return fail("file is too large");
    ProfileHeader header;
    std::memcpy(&header, m_image.data(), sizeof header);
    if (header.signature != kProfileSignature) return fail("bad signature");
    if (header.file_size != m_image.size()) return fail("file size in the header differs from the file length");

    std::uint32_t app_offset = header.first_app;
    while (app_offset != 0) {
      AppRecord app;
      if (!read_record(app_offset, app, "application")) return false;
      std::string app_name;
      if (!read_name(app.name_offset, app.name_length, app.name_length_copy, app_name, "application")) return false;
      if (!model.append_app(app_name)) return fail("application name occurs twice");

      std::uint32_t key_offset = app.first_key;
      while (key_offset != 0) {
        KeyRecord key;
        if (!read_record(key_offset, key, "key")) return false;
        std::string key_name;
        if (!read_name(key.name_offset, key.name_length, key.name_length_copy, key_name, "key")) return false;
        Bytes value;
        if (!read_value(key, value)) return false;
        if (!model.append_key(app_name, std::move(key_name), std::move(value))) return fail("key name occurs twice");
        key_offset = key.next_key;
      }
      app_offset = app.next_app;
    }
    return true;
  }

  const std::string& problem() const { return m_problem; }

 private:
  bool fail(std::string problem) {
    m_problem = std::move(problem);
    return false;
  }

  // Nothing but the header lives before the first record; names and values
  // may not point into it either.
  bool in_body(std::uint32_t offset, std::uint64_t length) const {
    return offset >= sizeof(ProfileHeader) && std::uint64_t{offset} + length <= m_image.size();
  }

  template <typename Record>
  bool read_record(std::uint32_t offset, Record& record, const char* kind) {
    if (!in_body(offset, sizeof(Record))) return fail(std::string(kind) + " record lies outside the file");
    // Every record may be visited once; this also bounds the walk by the file size.
    if (!m_visited.insert(offset).second) return fail(std::string(kind) + " chain loops");
    std::memcpy(&record, m_image.data() + offset, sizeof(Record));
    return true;
  }

  bool read_name(std::uint32_t offset, std::uint16_t length, std::uint16_t copy, std::string& name,
                 const char* kind) {
    if (length != copy) return fail(std::string(kind) + " name lengths differ");
    if (length == 0) return fail(std::string(kind) + " name has no NUL");
    if (!in_body(offset, length)) return fail(std::string(kind) + " name lies outside the file");
    const auto* bytes = reinterpret_cast<const char*>(m_image.data() + offset);
    if (bytes[length - 1] != '\0') return fail(std::string(kind) + " name is not NUL-terminated");
    if (std::memchr(bytes, '\0', length - 1u) != nullptr) return fail(std::string(kind) + " name holds a NUL");
    name.assign(bytes, length - 1u);
    return true;
  }

  bool read_value(const KeyRecord& key, Bytes& value) {
    if (key.value_length != key.value_length_copy) return fail("value lengths differ");
    if (key.value_length == 0) return true;  // such a value may point anywhere
    if (!in_body(key.value_offset, key.value_length)) return fail("value lies outside the file");
    const std::uint8_t* start = m_image.data() + key.value_offset;
    value.assign(start, start + key.value_length);
    return true;
  }

  std::span<const std::uint8_t> m_image;
  std::unordered_set<std::uint32_t> m_visited;
  std::string m_problem;
};

class Writer {
 public:
  explicit Writer(std::size_t size) { m_image.reserve(size); }

  template <typename Record>
  void put(const Record& record) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    m_image.insert(m_image.end(), bytes, bytes + sizeof(Record));
  }
  void put_name(const std::string& name) {
    m_image.insert(m_image.end(), name.begin(), name.end());
    m_image.push_back(0);
  }
  void put_bytes(const Bytes& bytes) { m_image.insert(m_image.end(), bytes.begin(), bytes.end()); }

  Bytes take() { return std::move(m_image); }

 private:
  Bytes m_image;
};

std::uint32_t u32(std::uint64_t value) { return static_cast<std::uint32_t>(value); }
std::uint16_t u16(std::size_t value) { return static_cast<std::uint16_t>(value); }

}  // namespace

bool parse_profile(std::span<const std::uint8_t> image, ProfileModel& model, std::string& problem) {
  Parser parser(image);
  if (parser.run(model)) return true;
  problem = parser.problem();
  return false;
}

std::optional<Bytes> serialize_profile(const ProfileModel& model) {
  // First pass: sizes and limits, so that every offset is known to fit.
  std::uint64_t total = sizeof(ProfileHeader);
  for (const ProfileApp& app : model.apps()) {
    if (app.name().size() > kMaxNameLength) return std::nullopt;
    total += sizeof(AppRecord) + app.name().size() + 1;
    for (const ProfileKey& key : app.keys()) {
      if (key.name.size() > kMaxNameLength || key.value.size() > kMaxValueLength) return std::nullopt;
      total += sizeof(KeyRecord) + key.name.size() + 1 + key.value.size();
    }
  }
  if (total > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;

  Writer writer(static_cast<std::size_t>(total));
  const bool empty = model.apps().empty();
  writer.put(ProfileHeader{kProfileSignature, empty ? 0u : u32(sizeof(ProfileHeader)), u32(total), 0, 0});

  std::uint64_t offset = sizeof(ProfileHeader);
  for (std::size_t a = 0; a < model.apps().size(); ++a) {
    const ProfileApp& app = model.apps()[a];
    const std::uint64_t name_offset = offset + sizeof(AppRecord);
    const std::size_t name_length = app.name().size() + 1;
    std::uint64_t key_offset = name_offset + name_length;
    std::uint64_t app_end = key_offset;
    for (const ProfileKey& key : app.keys())
      app_end += sizeof(KeyRecord) + key.name.size() + 1 + key.value.size();
    const bool last_app = a + 1 == model.apps().size();
    writer.put(AppRecord{last_app ? 0u : u32(app_end), app.keys().empty() ? 0u : u32(key_offset), 0,
                         u16(name_length), u16(name_length), u32(name_offset)});
    writer.put_name(app.name());

    for (std::size_t k = 0; k < app.keys().size(); ++k) {
      const ProfileKey& key = app.keys()[k];
      const std::uint64_t key_name_offset = key_offset + sizeof(KeyRecord);
      const std::size_t key_name_length = key.name.size() + 1;
      const std::uint64_t value_offset = key_name_offset + key_name_length;
      const std::uint64_t next = value_offset + key.value.size();
      const bool last_key = k + 1 == app.keys().size();
      writer.put(KeyRecord{last_key ? 0u : u32(next), 0, u16(key_name_length), u16(key_name_length),
                           u32(key_name_offset), u16(key.value.size()), u16(key.value.size()),
                           u32(value_offset)});
      writer.put_name(key.name);
      writer.put_bytes(key.value);
      key_offset = next;
    }
    offset = app_end;
  }
  return writer.take();
}

}  // namespace os2::prf
