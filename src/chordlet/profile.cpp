#include "profile.h"

#include <cstring>

#include "errorbox.h"
#include "program.h"

HINI g_profile = NULLHANDLE;

namespace {

constexpr char kOpenCaption[] = "Error opening ini file";
constexpr char kOpenBody[] = "Can't open chordlet.ini";

constexpr char kSectionCaption[] = "Error reading ini file";
constexpr char kSectionNoMemory[] = "Can't allocate memory";
constexpr char kSectionQueryFormat[] = "Can't query section [%s]";
constexpr char kSectionNotEnded[] = "Section too large 8-0";
constexpr char kSectionParseFormat[] = "Can't parse %s section";

constexpr char kKeyCaption[] = "Error while querying key";
constexpr char kSizeFormat[] = "Can't query size of value for key [%s] in section [%s]";
constexpr char kNoMemoryFormat[] = "Can't allocate %d bytes of memory while reading value of key [%s] in section [%s]";
constexpr char kStringFormat[] = "Can't query string value for key [%s] in section [%s]";
constexpr char kLongFormat[] = "Can't query value for key [%s] in section [%s]";

constexpr ULONG kLongValueSize = 4;

}  // namespace

LONG OpenProfile() {
  if (g_profile != NULLHANDLE) return 0;
  g_profile = PrfOpenProfile(g_program.hab, kProfileName);
  if (g_profile == NULLHANDLE) {
    ErrorBox(kOpenCaption, kOpenBody);
    return -1;
  }
  return 0;
}

LONG CloseProfile() {
  if (g_profile != NULLHANDLE) PrfCloseProfile(g_profile);
  g_profile = NULLHANDLE;
  return 0;
}

LONG QuerySectionKeys(PCSZ section, StringList* list) {
  ULONG size = 0;
  if (!PrfQueryProfileSize(g_profile, section, nullptr, &size) || size == 0) return -1;
  OwnedText buffer(static_cast<char*>(std::calloc(size, 1)));
  if (!buffer) {
    ErrorBox(kSectionCaption, kSectionNoMemory);
    return -1;
  }
  ULONG read = size;
  if (!PrfQueryProfileData(g_profile, section, nullptr, buffer.get(), &read)) {
    ErrorBox(kSectionCaption, FormatMessageText(kSectionQueryFormat, section));
    return -1;
  }
  // The size asked for, not the length read, is what counts: the list must
  // end in two NULs within it (a one-byte list holds only its final NUL).
  bool ended = buffer[size - 1] == '\0' && (size < 2 || buffer[size - 2] == '\0');
  if (!ended) {
    ErrorBox(kSectionCaption, kSectionNotEnded);
    return -1;
  }
  if (SplitString(list, buffer.get(), static_cast<LONG>(size), '\0', 1) != 0) {
    ErrorBox(kSectionCaption, FormatMessageText(kSectionParseFormat, section));
    return -1;
  }
  return 0;
}

LONG QueryStringValue(PCSZ section, PCSZ key, OwnedText& out) {
  out.reset();
  ULONG size = 0;
  if (!PrfQueryProfileSize(g_profile, section, key, &size)) {
    ErrorBox(kKeyCaption, FormatMessageText(kSizeFormat, key, section));
    return -1;
  }
  // One byte more than the value, so that a value stored without its NUL is
  // read whole and still ends in one.
  OwnedText buffer(static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1)));
  if (!buffer) {
    ErrorBox(kKeyCaption, FormatMessageText(kNoMemoryFormat, static_cast<int>(size), key, section));
    return -1;
  }
  if (PrfQueryProfileString(g_profile, section, key, "", buffer.get(), size + 1) == 0) {
    ErrorBox(kKeyCaption, FormatMessageText(kStringFormat, key, section));
    return -1;
  }
  out = std::move(buffer);
  return 0;
}

LONG QueryLongValue(PCSZ section, PCSZ key, LONG* out) {
  LONG value = 0;
  ULONG length = kLongValueSize;
  if (PrfQueryProfileData(g_profile, section, key, &value, &length) && length == kLongValueSize) {
    *out = value;
    return 0;
  }
  ErrorBox(kKeyCaption, FormatMessageText(kLongFormat, key, section));
  return -1;
}

LONG WriteLongValue(PCSZ section, PCSZ key, LONG value) {
  return PrfWriteProfileData(g_profile, section, key, &value, kLongValueSize) ? 0 : -1;
}
