#include "bench_profile.h"

#include <os2/os2.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>

namespace chordlet_bench {

namespace {
const char* const kModifierSets[] = {"", "LWin&", "RWin&", "ctrl&", "ctrl+LWin&", "alt+shift&", "LWin+RWin&",
                                     "shift+RWin&"};
}  // namespace

std::string EnterTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "chordlet-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  std::filesystem::current_path(pattern);
  static std::string* made = new std::string();
  *made = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(*made, ignored);
  });
  return pattern;
}

void WriteMacroProfile(const char* library, const char* entry, int count, const std::string& arguments) {
  HINI hini = PrfOpenProfile(NULLHANDLE, "chordlet.ini");
  os2_prf_begin_batch(hini);  // one write of the file, at the close
  LONG zero = 0;
  PrfWriteProfileData(hini, "MODIFIERS", "LWin", &zero, sizeof zero);
  PrfWriteProfileData(hini, "MODIFIERS", "RWin", &zero, sizeof zero);
  std::string binding = std::string(library) + "," + entry;
  PrfWriteProfileString(hini, "PLUGINS", "Act", binding.c_str());
  for (int i = 0; i < count; ++i) {
    char key[64];
    std::snprintf(key, sizeof key, "%s0x%X", kModifierSets[i % 8], 1 + (i / 8) % 127);
    std::string value = "Act(" + arguments + ")";
    PrfWriteProfileString(hini, "KEYS", key, value.c_str());
  }
  const char* names[] = {"X", "Y", "XSIZE", "YSIZE", "MINIMIZED", "HIDE", "ONKEYPRESS"};
  const LONG values[] = {100, 200, 200, 100, 0, 0, 0};
  for (int i = 0; i < 7; ++i) PrfWriteProfileData(hini, "PARAMETERS", names[i], &values[i], sizeof values[i]);
  PrfCloseProfile(hini);
}

}  // namespace chordlet_bench
