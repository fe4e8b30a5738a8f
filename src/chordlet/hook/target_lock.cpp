#include "target_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace chordlet_hook {

namespace {

constexpr char kRuntimeDirVariable[] = "XDG_RUNTIME_DIR";
constexpr char kDesktopVariable[] = "OS2_DESKTOP";
constexpr char kDisplayVariable[] = "DISPLAY";
constexpr char kFallbackDirPrefix[] = "/tmp/chordlet-";
constexpr char kDefaultDesktop[] = "default";
constexpr char kNoDisplay[] = "nodisplay";

// Only letters, digits, "-" and "_" from the environment reach the file name.
std::string Sanitized(const char* text, const char* fallback) {
  std::string value = text != nullptr && *text != '\0' ? text : fallback;
  for (char& c : value) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!plain) c = '_';
  }
  return value;
}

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

std::string TargetLock::path() {
  std::string dir;
  if (const char* runtime = std::getenv(kRuntimeDirVariable); runtime != nullptr && *runtime != '\0') {
    dir = runtime;
  } else {
    dir = FallbackDir();
    if (dir.empty()) return {};
  }
  return dir + "/chordlet." + Sanitized(std::getenv(kDesktopVariable), kDefaultDesktop) + "." +
         Sanitized(std::getenv(kDisplayVariable), kNoDisplay) + ".lock";
}

TargetLock::Result TargetLock::acquire() {
  release();
  const std::string file = path();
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
