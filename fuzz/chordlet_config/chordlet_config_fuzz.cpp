// chordlet's configuration loaders (MODIFIERS, PLUGINS, KEYS and the key
// names in them) on arbitrary entries. The input is one entry a line:
//
//   <section><form><key>=<value>
//
// section: M (MODIFIERS), P (PLUGINS) or K (KEYS); form: s (a text stored
// with its NUL), i (a decimal number stored as 4 bytes) or b (the value's
// bytes as they are). Other lines are skipped. The entries become chordlet.ini
// in a private folder (the current folder while an input runs), then the
// program loads and frees its tables as a re-read does. Boxes are formatted
// but not shown.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include <stringlist.h>

#include "errorbox.h"
#include "keymacros.h"
#include "keynames.h"
#include "modifiers.h"
#include "plugins.h"
#include "prf/profile_format.h"
#include "profile.h"

namespace {

std::string g_folder;
int g_startFolder = -1;  // the fuzzer's own working folder, for its corpus paths

ULONG IgnoreBox(HWND, HWND, PCSZ text, PCSZ caption, ULONG, ULONG) {
  // Reading the texts whole lets the sanitizers see a missing NUL.
  volatile std::size_t length = std::strlen(text) + std::strlen(caption);
  (void)length;
  return MBID_OK;
}

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(g_folder, ignored);
}

const char* SectionOf(char letter) {
  switch (letter) {
    case 'M': return kModifiersSection;
    case 'P': return kPluginsSection;
    case 'K': return kKeysSection;
    default: return nullptr;
  }
}

bool ValueOf(char form, std::string_view text, os2::prf::Bytes& value) {
  switch (form) {
    case 's':
      value.assign(text.begin(), text.end());
      value.push_back(0);
      return true;
    case 'i': {
      const std::string digits(text);
      const auto number = static_cast<std::uint32_t>(std::strtoll(digits.c_str(), nullptr, 10));
      value = {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
               static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)};
      return true;
    }
    case 'b':
      value.assign(text.begin(), text.end());
      return true;
    default:
      return false;
  }
}

os2::prf::ProfileModel ModelOf(std::string_view input) {
  os2::prf::ProfileModel model;
  while (!input.empty()) {
    const std::size_t newline = input.find('\n');
    std::string_view line = input.substr(0, newline);
    input = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    if (line.size() < 2) continue;
    const char* section = SectionOf(line[0]);
    const std::size_t equals = line.find('=', 2);
    if (section == nullptr || equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(2, equals - 2);
    os2::prf::Bytes value;
    // A profile cannot hold an empty key name or a NUL inside one.
    if (key.empty() || key.find('\0') != std::string_view::npos) continue;
    if (!ValueOf(line[1], line.substr(equals + 1), value)) continue;
    if (value.size() > os2::prf::kMaxValueLength) continue;
    model.set_value(section, key, std::move(value));
  }
  return model;
}

bool WriteProfile(const os2::prf::Bytes& image) {
  const int fd = ::open(kProfileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool whole = ::write(fd, image.data(), image.size()) == static_cast<ssize_t>(image.size());
  ::close(fd);
  return whole;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A folder of our own, in memory where there is one.
  const std::filesystem::path base =
      std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
  std::string pattern = (base / "chordlet-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  g_folder = pattern;
  g_startFolder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_startFolder < 0) std::abort();
  std::atexit(&RemoveFolder);
  // Action libraries are found beside the fuzz target (build/bin).
  ::setenv("LIBPATH", std::filesystem::canonical("/proc/self/exe").parent_path().c_str(), 1);
  // The action libraries are instrumented too; libFuzzer reads their coverage
  // counters after every input, so they must never be unmapped: one load
  // each, never freed, keeps them in memory however often PLUGINS loads and
  // frees them.
  for (const char* library : {"chdl_std", "chdl_od"}) {
    HMODULE held = NULLHANDLE;
    char failed[64];
    if (DosLoadModule(failed, sizeof failed, library, &held) != NO_ERROR) std::abort();
  }
  SetMessageBoxFunction(&IgnoreBox);
  SetStringListErrorBox(&StringListErrorBox);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto image = os2::prf::serialize_profile(ModelOf(input));
  // chordlet opens chordlet.ini in the current folder; the fuzzer's relative
  // corpus paths need its own folder back between inputs.
  if (!image || ::chdir(g_folder.c_str()) != 0) return 0;
  if (!WriteProfile(*image)) {
    if (::fchdir(g_startFolder) != 0) std::abort();
    return 0;
  }

  // ReadSettings' order; each loader runs whatever the one before gave.
  LoadModifiers();
  LoadPlugins();
  LoadKeyMacros();
  // Tear-down as a re-read does it; the name budget starts afresh so that
  // one input does not change the next.
  FreeModifiers();
  FreePlugins();
  FreeModules();
  FreeKeyMacros();
  CloseProfile();
  g_modifierTable.nameBudget = 0;

  // Key names on their own, as written in KEYS after '&'.
  std::string name(input.substr(0, 64));
  name.resize(std::strlen(name.c_str()));
  LookupKeyName(name.c_str());
  if (::fchdir(g_startFolder) != 0) std::abort();
  return 0;
}
