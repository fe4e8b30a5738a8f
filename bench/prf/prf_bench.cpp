// Profiles of 10,000 keys: opening and reading every key, and writing one
// value (an atomic rewrite of the whole file) and closing.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <os2/prf.h>

namespace {

constexpr int kKeys = 10000;
constexpr int kKeysPerSection = 100;

std::string numbered(const char* prefix, int n) {
  std::string text(prefix);
  text += std::to_string(n);
  return text;
}

class ProfileFile {
 public:
  ProfileFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "prfbench.XXXXXX").string();
    m_dir = ::mkdtemp(pattern.data());
    m_path = m_dir + "/bench.ini";
    HINI hini = PrfOpenProfile(NULLHANDLE, m_path.c_str());
    os2_prf_begin_batch(hini);
    for (int i = 0; i < kKeys; ++i) {
      const std::string app = numbered("SECTION", i / kKeysPerSection);
      const std::string key = numbered("key", i);
      const std::string value = numbered("value of key ", i);
      PrfWriteProfileString(hini, app.c_str(), key.c_str(), value.c_str());
    }
    os2_prf_end_batch(hini, TRUE);
    PrfCloseProfile(hini);
  }
  ~ProfileFile() { std::filesystem::remove_all(m_dir); }
  const std::string& path() const { return m_path; }

 private:
  std::string m_dir;
  std::string m_path;
};

void BM_OpenAndReadEveryKey(benchmark::State& state) {
  ProfileFile file;
  for (auto _ : state) {
    HINI hini = PrfOpenProfile(NULLHANDLE, file.path().c_str());
    ULONG size = 0;
    PrfQueryProfileSize(hini, nullptr, nullptr, &size);
    std::vector<char> apps(size);
    PrfQueryProfileData(hini, nullptr, nullptr, apps.data(), &size);
    int read = 0;
    for (const char* app = apps.data(); *app != '\0'; app += std::strlen(app) + 1) {
      ULONG keys_size = 0;
      PrfQueryProfileSize(hini, app, nullptr, &keys_size);
      std::vector<char> keys(keys_size);
      PrfQueryProfileData(hini, app, nullptr, keys.data(), &keys_size);
      for (const char* key = keys.data(); *key != '\0'; key += std::strlen(key) + 1) {
        char value[64];
        ULONG length = sizeof value;
        read += PrfQueryProfileData(hini, app, key, value, &length) ? 1 : 0;
      }
    }
    PrfCloseProfile(hini);
    if (read != kKeys) state.SkipWithError("not every key was read");
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_OpenAndReadEveryKey)->Unit(benchmark::kMillisecond);

void BM_WriteOneValueAndClose(benchmark::State& state) {
  ProfileFile file;
  LONG counter = 0;
  for (auto _ : state) {
    HINI hini = PrfOpenProfile(NULLHANDLE, file.path().c_str());
    ++counter;
    if (!PrfWriteProfileData(hini, "PARAMETERS", "X", &counter, sizeof counter)) state.SkipWithError("write failed");
    PrfCloseProfile(hini);
  }
}
BENCHMARK(BM_WriteOneValueAndClose)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
