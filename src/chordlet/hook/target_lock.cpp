#include "target_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace chordlet_hook {

namespace {

constexpr char kRuntimeDirVariable[] = "XDG_RUNTIME_DIR";
constexpr char kLockPrefix[] = "/chordlet.";
constexpr char kLockSuffix[] = ".lock";
// Plain characters of the identity kept in the name, for people.
constexpr std::size_t kReadablePartLength = 40;
// The abstract socket standing in for a lock file: this prefix, the user id,
// and a hash of the lock file's path.
constexpr char kSocketPrefix[] = "chordlet-lock/";

constexpr char kSaidPrefix[] = "chordlet: ";
constexpr char kSymbolicLink[] = " is a symbolic link";
constexpr char kNotAFolder[] = " is not a folder";
constexpr char kOtherOwner[] = " belongs to another user (uid ";
constexpr char kUsingSocket[] =
    "; one chordlet per desktop is kept through an abstract socket instead of a lock file there\n";
constexpr char kSocketOfOtherUser[] = "chordlet: the single-instance socket is held by another user (uid ";
constexpr char kNoProtection[] =
    "chordlet: no lock file and no socket could be made; a second chordlet on this desktop will not be noticed\n";

void Say(const std::string& text) {
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

// 64-bit FNV-1a: stable across builds, so every copy computes the same name.
std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string Hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

bool Plain(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'; }

std::string Uid() { return std::to_string(static_cast<unsigned long>(::getuid())); }

const char* RuntimeDir() {
  const char* runtime = std::getenv(kRuntimeDirVariable);
  return runtime != nullptr && *runtime != '\0' ? runtime : nullptr;
}

// The private folder: made for the user alone, and used only when it is a
// real folder of the user's own. Returns why not, or nothing.
std::string PrivateFolderProblem(const std::string& dir) {
  ::mkdir(dir.c_str(), 0700);
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0) return dir + ": " + std::strerror(errno);
  if (S_ISLNK(info.st_mode)) return dir + kSymbolicLink;
  if (!S_ISDIR(info.st_mode)) return dir + kNotAFolder;
  if (info.st_uid != ::getuid()) return dir + kOtherOwner + std::to_string(info.st_uid) + ")";
  return {};
}

}  // namespace

TargetLock::TargetLock(std::string fallbackPrefix) : m_fallbackPrefix(std::move(fallbackPrefix)) {}

std::string TargetLock::file_name_part(const std::string& identity) {
  std::string readable;
  for (const char c : identity) {
    if (readable.size() == kReadablePartLength) break;
    readable += Plain(c) ? c : '_';
  }
  return readable + "-" + Hex(Fnv1a(identity));
}

std::string TargetLock::path(const std::string& identity) const {
  const char* runtime = RuntimeDir();
  const std::string dir = runtime != nullptr ? std::string(runtime) : m_fallbackPrefix + Uid();
  return dir + kLockPrefix + file_name_part(identity) + kLockSuffix;
}

TargetLock::Result TargetLock::acquire(const std::string& identity) {
  release();
  const std::string file = path(identity);
  std::string problem;
  if (RuntimeDir() == nullptr) problem = PrivateFolderProblem(m_fallbackPrefix + Uid());
  if (problem.empty()) {
    const Result result = acquire_file(file, problem);
    if (problem.empty()) return result;
  }
  Say(kSaidPrefix + problem + kUsingSocket);
  return acquire_socket(file);
}

TargetLock::Result TargetLock::acquire_file(const std::string& file, std::string& problem) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    problem = file + ": " + std::strerror(errno);
    return Result::unavailable;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return Result::busy;
    problem = file + ": " + std::strerror(error);
    return Result::unavailable;
  }
  m_fd = fd;
  const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    (void)written;  // the pid is for people; the lock is what counts
  }
  return Result::acquired;
}

// Bound by one process at a time, and let go by the kernel when it dies, as
// the lock file is; it touches no folder anyone else could have prepared.
TargetLock::Result TargetLock::acquire_socket(const std::string& file) {
  const std::string name = kSocketPrefix + Uid() + "/" + Hex(Fnv1a(file));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  static_assert(sizeof address.sun_path > 64);
  std::memcpy(address.sun_path + 1, name.data(), name.size());  // sun_path[0] = 0: abstract
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && ::listen(fd, 1) == 0) {
    m_fd = fd;
    m_socket = true;
    return Result::acquired;
  }
  const int error = fd >= 0 ? errno : EMFILE;
  if (fd >= 0) ::close(fd);
  if (error == EADDRINUSE) {
    // Anyone may bind any abstract name: say so when it is not one of ours.
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
        ::getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) == 0 && peer.uid != ::getuid()) {
      Say(kSocketOfOtherUser + std::to_string(peer.uid) + ")\n");
    }
    if (probe >= 0) ::close(probe);
    return Result::busy;
  }
  Say(kNoProtection);
  return Result::unavailable;
}

void TargetLock::release() {
  if (m_fd < 0) return;
  if (!m_socket) {
    // The file stays: removing it could let two starts lock two different files.
    if (::ftruncate(m_fd, 0) != 0) {
      // Nothing to do: the lock below is what matters.
    }
    ::flock(m_fd, LOCK_UN);
  }
  ::close(m_fd);
  m_fd = -1;
  m_socket = false;
}

}  // namespace chordlet_hook
