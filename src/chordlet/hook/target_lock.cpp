#include "target_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace chordlet_hook {

namespace {

constexpr char kRuntimeDirVariable[] = "XDG_RUNTIME_DIR";
constexpr char kFallbackDirPrefix[] = "/tmp/chordlet-";
constexpr char kLockPrefix[] = "/chordlet.";
constexpr char kLockSuffix[] = ".lock";
// Plain characters of the identity kept in the name, for people.
constexpr std::size_t kReadablePartLength = 40;

// 64-bit FNV-1a: stable across builds, so every copy computes the same name.
std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

bool Plain(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'; }

// The fallback folder: made private to the user, and used only when it is a
// real folder of the user's own.
std::string FallbackDir() {
  std::string dir = kFallbackDirPrefix + std::to_string(static_cast<unsigned long>(::getuid()));
  ::mkdir(dir.c_str(), 0700);
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return {};
  return dir;
}

}  // namespace

std::string TargetLock::file_name_part(const std::string& identity) {
  std::string readable;
  for (const char c : identity) {
    if (readable.size() == kReadablePartLength) break;
    readable += Plain(c) ? c : '_';
  }
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(identity)));
  return readable + "-" + hash;
}

std::string TargetLock::path(const std::string& identity) {
  std::string dir;
  if (const char* runtime = std::getenv(kRuntimeDirVariable); runtime != nullptr && *runtime != '\0') {
    dir = runtime;
  } else {
    dir = FallbackDir();
    if (dir.empty()) return {};
  }
  return dir + kLockPrefix + file_name_part(identity) + kLockSuffix;
}

TargetLock::Result TargetLock::acquire(const std::string& identity) {
  release();
  const std::string file = path(identity);
  if (file.empty()) return Result::unavailable;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Result::unavailable;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? Result::busy : Result::unavailable;
  }
  m_fd = fd;
  const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    (void)written;  // the pid is for people; the lock is what counts
  }
  return Result::acquired;
}

void TargetLock::release() {
  if (m_fd < 0) return;
  // The file stays: removing it could let two starts lock two different files.
  if (::ftruncate(m_fd, 0) != 0) {
    // Nothing to do: the lock below is what matters.
  }
  ::flock(m_fd, LOCK_UN);
  ::close(m_fd);
  m_fd = -1;
}

}  // namespace chordlet_hook
