// The Prf* functions: argument checks, handle look-up and the PM error of the
// calling thread around the profile store.
#include <os2/prf.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <string_view>

#include "common/last_error.h"
#include "prf/profile_format.h"
#include "prf/profile_store.h"

using os2::prf::Bytes;
using os2::prf::OpenProfile;
using os2::prf::ProfileApp;
using os2::prf::ProfileChange;
using os2::prf::ProfileKey;
using os2::prf::ProfileModel;
using os2::prf::ProfileTable;

namespace {

// Runs body; a failure to allocate becomes the PM error instead of escaping
// through the C boundary.
template <typename Body, typename Result>
Result guarded(Result failure, Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    os2::set_last_error(PMERR_MEMORY_ALLOC);
  } catch (...) {
    os2::set_last_error(PMERR_INVALID_PARM);
  }
  return failure;
}

template <typename Result>
Result fail(ERRORID error, Result result) {
  os2::set_last_error(error);
  return result;
}

bool valid_name(PCSZ name) {
  return name != nullptr && name[0] != '\0' && std::strlen(name) <= os2::prf::kMaxNameLength;
}

std::shared_ptr<OpenProfile> find_profile(HINI hini) {
  std::shared_ptr<OpenProfile> profile = ProfileTable::instance().find(hini);
  if (!profile) os2::set_last_error(PMERR_INVALID_INI_FILE_HANDLE);
  return profile;
}

// A name list: every name with its NUL, then one more NUL.
template <typename Items, typename NameOf>
Bytes name_list(const Items& items, NameOf name_of) {
  std::size_t size = 1;
  for (const auto& item : items) size += name_of(item).size() + 1;
  Bytes list;
  list.reserve(size);
  for (const auto& item : items) {
    const std::string& name = name_of(item);
    list.insert(list.end(), name.begin(), name.end());
    list.push_back(0);
  }
  list.push_back(0);
  return list;
}

Bytes app_list(const ProfileModel& model) {
  return name_list(model.apps(), [](const ProfileApp& app) -> const std::string& { return app.name(); });
}

Bytes key_list(const ProfileApp& app) {
  return name_list(app.keys(), [](const ProfileKey& key) -> const std::string& { return key.name; });
}

// What a query names: the application list, the key list of one application,
// or one value (not copied). found is false when the application or key is
// missing.
struct QueryTarget {
  bool found = false;
  bool is_list = false;
  Bytes list;
  std::span<const std::uint8_t> value;

  std::span<const std::uint8_t> bytes() const { return is_list ? std::span<const std::uint8_t>(list) : value; }
};

QueryTarget query_target(const ProfileModel& model, PCSZ app, PCSZ key) {
  QueryTarget target;
  if (app == nullptr) {
    target.list = app_list(model);
  } else if (const ProfileApp* found = model.find_app(app); found == nullptr) {
    return target;
  } else if (key == nullptr) {
    target.list = key_list(*found);
  } else if (const ProfileKey* value = found->find_key(key); value != nullptr) {
    target.found = true;
    target.value = value->value;
    return target;
  } else {
    return target;
  }
  target.found = true;
  target.is_list = true;
  return target;
}

ULONG to_ulong(std::size_t size) { return static_cast<ULONG>(std::min<std::size_t>(size, 0xFFFFFFFFu)); }

// Copies count bytes. An empty value's data() may be null, which memcpy must
// never see, even with a count of 0.
void copy_bytes(void* to, const void* from, std::size_t count) {
  if (count != 0) std::memcpy(to, from, count);
}

// A string to hand out: the stored bytes up to the first NUL, or all of them
// when the value has none.
std::string_view stored_string(std::span<const std::uint8_t> value) {
  const auto* text = reinterpret_cast<const char*>(value.data());
  const auto end = std::find(value.begin(), value.end(), std::uint8_t{0});
  return {text, static_cast<std::size_t>(end - value.begin())};
}

// Copies text with a NUL into buffer; cuts it when it does not fit.
ULONG copy_string(std::string_view text, char* buffer, ULONG size) {
  if (text.size() + 1 <= size) {
    copy_bytes(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return to_ulong(text.size() + 1);
  }
  copy_bytes(buffer, text.data(), size - 1);
  buffer[size - 1] = '\0';
  os2::set_last_error(PMERR_BUFFER_TOO_SMALL);
  return size;
}

// Decimal text as PrfQueryProfileInt reads it: blanks, a sign, digits; no
// digits read as 0; out-of-range numbers are clamped.
LONG parse_decimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 0x80000000LL) value = 0x80000000LL;
  }
  if (negative) value = -value;
  return static_cast<LONG>(std::clamp<long long>(value, std::numeric_limits<LONG>::min(),
                                                 std::numeric_limits<LONG>::max()));
}

}  // namespace

HINI PrfOpenProfile(HAB /*hab*/, PCSZ pszFileName) {
  return guarded(HINI{NULLHANDLE}, [&]() -> HINI {
    if (pszFileName == nullptr || pszFileName[0] == '\0') return fail(PMERR_OPENING_INI_FILE, HINI{NULLHANDLE});
    std::shared_ptr<OpenProfile> profile;
    ERRORID error = OpenProfile::open(pszFileName, profile);
    if (error != PMERR_OK) return fail(error, HINI{NULLHANDLE});
    return ProfileTable::instance().add(std::move(profile));
  });
}

BOOL PrfCloseProfile(HINI hini) {
  return guarded(BOOL{FALSE}, [&]() -> BOOL {
    std::shared_ptr<OpenProfile> profile = ProfileTable::instance().remove(hini);
    if (!profile) return fail(PMERR_INVALID_INI_FILE_HANDLE, BOOL{FALSE});
    ERRORID error = profile->close();
    if (error != PMERR_OK) return fail(error, BOOL{FALSE});
    return TRUE;
  });
}

BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen) {
  return guarded(BOOL{FALSE}, [&]() -> BOOL {
    if (pulReqLen == nullptr) return fail(PMERR_INVALID_PARM, BOOL{FALSE});
    *pulReqLen = 0;
    std::shared_ptr<OpenProfile> profile = find_profile(hini);
    if (!profile) return FALSE;
    return profile->read([&](const ProfileModel& model) -> BOOL {
      QueryTarget target = query_target(model, pszApp, pszKey);
      if (!target.found) return fail(PMERR_NOT_IN_IDX, BOOL{FALSE});
      // For a list this is the buffer needed, final NUL included.
      *pulReqLen = to_ulong(target.bytes().size());
      return TRUE;
    });
  });
}

BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBuffLen) {
  return guarded(BOOL{FALSE}, [&]() -> BOOL {
    if (pulBuffLen == nullptr || (pBuffer == nullptr && *pulBuffLen != 0)) return fail(PMERR_INVALID_PARM, BOOL{FALSE});
    const ULONG room = *pulBuffLen;
    *pulBuffLen = 0;
    std::shared_ptr<OpenProfile> profile = find_profile(hini);
    if (!profile) return FALSE;
    return profile->read([&](const ProfileModel& model) -> BOOL {
      QueryTarget target = query_target(model, pszApp, pszKey);
      if (!target.found) return fail(PMERR_NOT_IN_IDX, BOOL{FALSE});
      const std::size_t copied = std::min<std::size_t>(room, target.bytes().size());
      copy_bytes(pBuffer, target.bytes().data(), copied);
      if (copied < target.bytes().size()) {
        // Cut: the caller gets what fits and a failure, never a silent prefix.
        *pulBuffLen = to_ulong(copied);
        return fail(PMERR_BUFFER_TOO_SMALL, BOOL{FALSE});
      }
      // A list's length leaves out its final NUL.
      *pulBuffLen = to_ulong(target.is_list ? copied - 1 : copied);
      return TRUE;
    });
  });
}

ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer,
                            ULONG cchBufferMax) {
  return guarded(ULONG{0}, [&]() -> ULONG {
    if (pBuffer == nullptr || cchBufferMax == 0) return fail(PMERR_INVALID_PARM, ULONG{0});
    auto* buffer = static_cast<char*>(pBuffer);
    std::shared_ptr<OpenProfile> profile = find_profile(hini);
    if (!profile) return 0;
    return profile->read([&](const ProfileModel& model) -> ULONG {
      QueryTarget target = query_target(model, pszApp, pszKey);
      if (target.found && target.is_list) {
        const std::size_t copied = std::min<std::size_t>(cchBufferMax, target.bytes().size());
        copy_bytes(buffer, target.bytes().data(), copied);
        if (copied < target.bytes().size()) return fail(PMERR_BUFFER_TOO_SMALL, to_ulong(copied));
        return to_ulong(copied - 1);
      }
      if (target.found) return copy_string(stored_string(target.bytes()), buffer, cchBufferMax);
      if (pszDefault == nullptr) return fail(PMERR_NOT_IN_IDX, ULONG{0});
      return copy_string(pszDefault, buffer, cchBufferMax);
    });
  });
}

LONG PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault) {
  return guarded(sDefault, [&]() -> LONG {
    if (pszApp == nullptr || pszKey == nullptr) return fail(PMERR_INVALID_PARM, sDefault);
    std::shared_ptr<OpenProfile> profile = find_profile(hini);
    if (!profile) return sDefault;
    return profile->read([&](const ProfileModel& model) -> LONG {
      const ProfileKey* key = model.find_key(pszApp, pszKey);
      if (key == nullptr) return sDefault;
      return parse_decimal(stored_string(key->value));
    });
  });
}

BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData, ULONG cchDataLen) {
  return guarded(BOOL{FALSE}, [&]() -> BOOL {
    ProfileChange change;
    if (pszApp == nullptr) {
      if (pszKey != nullptr || pData != nullptr || cchDataLen != 0) return fail(PMERR_INVALID_PARM, BOOL{FALSE});
      change.kind = ProfileChange::Kind::clear_all;
    } else if (!valid_name(pszApp)) {
      return fail(PMERR_INVALID_PARM, BOOL{FALSE});
    } else if (pszKey == nullptr) {
      if (pData != nullptr) return fail(PMERR_INVALID_PARM, BOOL{FALSE});
      change = {ProfileChange::Kind::erase_app, pszApp, {}, {}};
    } else if (!valid_name(pszKey)) {
      return fail(PMERR_INVALID_PARM, BOOL{FALSE});
    } else if (pData == nullptr) {
      change = {ProfileChange::Kind::erase_key, pszApp, pszKey, {}};
    } else {
      // A value's length is a 16-bit field. Non-NULL data of length 0 is
      // stored as an empty value (only NULL data deletes).
      if (cchDataLen > os2::prf::kMaxValueLength) return fail(PMERR_INVALID_PARM, BOOL{FALSE});
      const auto* bytes = static_cast<const std::uint8_t*>(pData);
      change = {ProfileChange::Kind::set_value, pszApp, pszKey, Bytes(bytes, bytes + cchDataLen)};
    }
    std::shared_ptr<OpenProfile> profile = find_profile(hini);
    if (!profile) return FALSE;
    ERRORID error = profile->write(std::move(change));
    if (error != PMERR_OK) return fail(error, BOOL{FALSE});
    return TRUE;
  });
}

BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData) {
  // Stored with its NUL, so that string queries give it back whole.
  const ULONG length = pszData == nullptr ? 0 : to_ulong(std::strlen(pszData) + 1);
  return PrfWriteProfileData(hini, pszApp, pszKey, pszData, length);
}

BOOL os2_prf_begin_batch(HINI hini) {
  return guarded(BOOL{FALSE}, [&]() -> BOOL {
    std::shared_ptr<OpenProfile> profile = find_profile(hini);
    if (!profile) return FALSE;
    ERRORID error = profile->begin_batch();
    if (error != PMERR_OK) return fail(error, BOOL{FALSE});
    return TRUE;
  });
}

BOOL os2_prf_end_batch(HINI hini, BOOL fCommit) {
  return guarded(BOOL{FALSE}, [&]() -> BOOL {
    std::shared_ptr<OpenProfile> profile = find_profile(hini);
    if (!profile) return FALSE;
    ERRORID error = profile->end_batch(fCommit != FALSE);
    if (error != PMERR_OK) return fail(error, BOOL{FALSE});
    return TRUE;
  });
}
