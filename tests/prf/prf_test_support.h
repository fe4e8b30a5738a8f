// Helpers for the profile tests: a scratch folder, whole-file I/O, the PM
// error of the calling thread, and a profile image built straight from the
// documented record layout (independent of the layer's own writer).
#pragma once

#include <dirent.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <os2/prf.h>

#include "common/last_error.h"
#include "support/temp_dir.h"

namespace prf_test {

using Bytes = std::vector<std::uint8_t>;

using test_support::TempDir;

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// prefix followed by n; built by appending (GCC 12 misreports "lit" + string).
inline std::string numbered(const char* prefix, std::size_t n) {
  std::string text(prefix);
  text += std::to_string(n);
  return text;
}

inline Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Error number (low word) of the thread's last PM error; resets it.
inline ULONG last_error() { return ERRORIDERROR(os2::take_last_error()); }

// The user and group "nobody", which the tests become to meet file permissions
// that root would pass.
inline constexpr uid_t kNobody = 65534;

// Runs body in a child process that holds no root privilege (it becomes
// nobody when the tests run as root), so that file permissions apply to it.
// Returns what body returns, or -1 when the child did not get to return.
template <typename Body>
int run_unprivileged(Body&& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                             ::setresuid(kNobody, kNobody, kNobody) != 0))
      ::_exit(125);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

struct KeySpec {
  std::string name;
  Bytes value;
};
struct AppSpec {
  std::string name;
  std::vector<KeySpec> keys;
};

// Canonical layout: header (20); per app: record (20), name+NUL; per key:
// record (24), name+NUL, value. Every length is written twice.
class ImageBuilder {
 public:
  static Bytes build(const std::vector<AppSpec>& apps) {
    Bytes image(20, 0);
    put32(image, 0, 0xFFFFFFFFu);
    put32(image, 4, apps.empty() ? 0 : 20);
    for (std::size_t a = 0; a < apps.size(); ++a) {
      const std::size_t app_at = image.size();
      image.resize(app_at + 20, 0);
      const AppSpec& app = apps[a];
      put16(image, app_at + 12, app.name.size() + 1);
      put16(image, app_at + 14, app.name.size() + 1);
      put32(image, app_at + 16, image.size());
      append_name(image, app.name);
      if (!app.keys.empty()) put32(image, app_at + 4, image.size());
      for (std::size_t k = 0; k < app.keys.size(); ++k) {
        const KeySpec& key = app.keys[k];
        const std::size_t key_at = image.size();
        image.resize(key_at + 24, 0);
        put16(image, key_at + 8, key.name.size() + 1);
        put16(image, key_at + 10, key.name.size() + 1);
        put32(image, key_at + 12, image.size());
        append_name(image, key.name);
        put16(image, key_at + 16, key.value.size());
        put16(image, key_at + 18, key.value.size());
        put32(image, key_at + 20, image.size());
        image.insert(image.end(), key.value.begin(), key.value.end());
        if (k + 1 < app.keys.size()) put32(image, key_at, image.size());
      }
      if (a + 1 < apps.size()) put32(image, app_at, image.size());
    }
    put32(image, 8, image.size());
    return image;
  }

  static void put32(Bytes& image, std::size_t at, std::size_t value) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  static void put16(Bytes& image, std::size_t at, std::size_t value) {
    for (int i = 0; i < 2; ++i) image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  static std::uint32_t get32(const Bytes& image, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | image[at + i];
    return value;
  }

 private:
  static void append_name(Bytes& image, const std::string& name) {
    image.insert(image.end(), name.begin(), name.end());
    image.push_back(0);
  }
};

// The shape of the IBM sample: one application "UCMSamp" with three keys in
// non-alphabetical order, the first value 460 bytes long; plus a second app.
inline std::vector<AppSpec> sample_apps() {
  Bytes big(460);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return {
      {"UCMSamp", {{"CmdTemplate", big}, {"ClrTemplate", bytes_of(std::string("red\0", 4))}, {"IniData", {1, 0, 0, 0}}}},
      {"PARAMETERS", {{"X", {100, 0, 0, 0}}, {"Empty", {}}, {"HIDE", {0, 0, 0, 0}}}},
  };
}

}  // namespace prf_test
