#include "profile_access.h"

#include <sys/stat.h>

#include <cstdio>
#include <utility>

#include "common/last_error.h"

namespace prfedit {
namespace {

// The reason behind a PM error, as the user should read it.
std::string describe(ERRORID error) {
  switch (ERRORIDERROR(error)) {
    case PMERR_INI_FILE_CORRUPT: return "not a valid profile (damaged or not a profile file); left unchanged";
    case PMERR_OPENING_INI_FILE: return "cannot open, read or write the file";
    case PMERR_NOT_IN_IDX: return "not found";
    case PMERR_INVALID_PARM: return "invalid name or value (names must not be empty; values hold at most 65535 bytes)";
    case PMERR_MEMORY_ALLOC: return "out of memory";
    case PMERR_BUFFER_TOO_SMALL: return "buffer too small";
    default: break;
  }
  char text[32];
  std::snprintf(text, sizeof text, "PM error 0x%04X", static_cast<unsigned>(ERRORIDERROR(error)));
  return text;
}

}  // namespace

Profile::Profile(const std::string& path, Create create) : m_path(path) {
  struct stat st;
  if (create == Create::no && ::stat(path.c_str(), &st) != 0) {
    m_error = path + ": no such profile";
    return;
  }
  os2::take_last_error();
  m_hini = PrfOpenProfile(NULLHANDLE, path.c_str());
  if (m_hini == NULLHANDLE) m_error = path + ": " + describe(os2::take_last_error());
}

Profile::~Profile() {
  if (m_hini != NULLHANDLE) PrfCloseProfile(m_hini);
}

bool Profile::close() {
  HINI hini = std::exchange(m_hini, NULLHANDLE);
  if (hini == NULLHANDLE || PrfCloseProfile(hini)) return true;
  return fail("close");
}

bool Profile::fail(const std::string& what) {
  m_error = m_path + ": " + what + ": " + describe(os2::take_last_error());
  return false;
}

std::optional<std::vector<std::string>> Profile::names(const char* section) {
  ULONG size = 0;
  if (!PrfQueryProfileSize(m_hini, section, nullptr, &size)) {
    fail(section == nullptr ? std::string("list sections") : "section [" + std::string(section) + "]");
    return std::nullopt;
  }
  std::vector<char> list(size);
  ULONG length = size;
  if (size != 0 && !PrfQueryProfileData(m_hini, section, nullptr, list.data(), &length)) {
    fail("read name list");
    return std::nullopt;
  }
  std::vector<std::string> result;
  for (std::size_t at = 0; at < list.size() && list[at] != '\0';) {
    std::string name(list.data() + at);
    at += name.size() + 1;
    result.push_back(std::move(name));
  }
  return result;
}

std::optional<std::vector<std::string>> Profile::sections() { return names(nullptr); }

std::optional<std::vector<std::string>> Profile::keys(const std::string& section) { return names(section.c_str()); }

std::optional<Bytes> Profile::value(const std::string& section, const std::string& key) {
  ULONG size = 0;
  if (!PrfQueryProfileSize(m_hini, section.c_str(), key.c_str(), &size)) {
    fail("key " + format_name(key) + " in section [" + section + "]");
    return std::nullopt;
  }
  Bytes value(size);
  ULONG length = size;
  if (!PrfQueryProfileData(m_hini, section.c_str(), key.c_str(), value.data(), &length)) {
    fail("read key " + format_name(key) + " in section [" + section + "]");
    return std::nullopt;
  }
  value.resize(length);
  return value;
}

bool Profile::set_value(const std::string& section, const std::string& key, const Bytes& value) {
  static const std::uint8_t nothing = 0;
  const void* data = value.empty() ? &nothing : value.data();  // non-NULL: an empty value, not a delete
  if (PrfWriteProfileData(m_hini, section.c_str(), key.c_str(), data, static_cast<ULONG>(value.size()))) return true;
  return fail("write key " + format_name(key) + " in section [" + section + "]");
}

bool Profile::delete_key(const std::string& section, const std::string& key) {
  if (PrfWriteProfileData(m_hini, section.c_str(), key.c_str(), nullptr, 0)) return true;
  return fail("delete key " + format_name(key) + " in section [" + section + "]");
}

bool Profile::delete_section(const std::string& section) {
  if (PrfWriteProfileData(m_hini, section.c_str(), nullptr, nullptr, 0)) return true;
  return fail("delete section [" + section + "]");
}

std::optional<TextDocument> Profile::document() {
  TextDocument document;
  auto sections = this->sections();
  if (!sections) return std::nullopt;
  for (const std::string& section : *sections) {
    auto keys = this->keys(section);
    if (!keys) return std::nullopt;
    TextSection text_section{section, {}};
    for (const std::string& key : *keys) {
      auto value = this->value(section, key);
      if (!value) return std::nullopt;
      text_section.keys.push_back(TextKey{key, std::move(*value)});
    }
    document.sections.push_back(std::move(text_section));
  }
  return document;
}

bool Profile::replace(const TextDocument& document) {
  if (!os2_prf_begin_batch(m_hini)) return fail("start update");
  bool ok = PrfWriteProfileData(m_hini, nullptr, nullptr, nullptr, 0) || fail("clear");
  for (const TextSection& section : document.sections)
    for (const TextKey& key : section.keys)
      if (ok) ok = set_value(section.name, key.name, key.value);
  if (!ok) {
    // Nothing has reached the file; drop what was gathered.
    os2_prf_end_batch(m_hini, FALSE);
    return false;
  }
  if (!os2_prf_end_batch(m_hini, TRUE)) return fail("write");
  return true;
}

}  // namespace prfedit
