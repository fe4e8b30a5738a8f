#include "prf/profile_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "prf/profile_format.h"

namespace os2::prf {
namespace {

// The rename dance can lose a race only to another writer that completed;
// this bounds the retries in case something keeps replacing the file.
constexpr int kLockAttempts = 1000;
// Non-blocking so that a FIFO put where a profile should be cannot hang the
// open; it is then refused as not a regular file.
constexpr int kOpenForReading = O_RDONLY | O_NONBLOCK;
// A writer opens the profile for writing, so that the file's own permission
// decides, not only the folder's (which is all the rename needs).
constexpr int kOpenForWriting = O_RDWR | O_NONBLOCK;

FileIdentity identity_of(const struct stat& st) {
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return m_fd; }
  int release() { return std::exchange(m_fd, -1); }
  void reset(int fd = -1) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }

 private:
  int m_fd;
};

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool write_all(int fd, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

FileResult read_fd(int fd, Bytes& image, FileIdentity& identity) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return FileResult::io_error;
  if (!S_ISREG(st.st_mode)) return FileResult::not_regular;
  if (static_cast<std::uint64_t>(st.st_size) > kMaxProfileFileSize) return FileResult::too_large;
  image.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < image.size()) {
    ssize_t n = ::pread(fd, image.data() + done, image.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileResult::io_error;
    if (n == 0) break;  // shrank under us: what was read is what the parser sees
    done += static_cast<std::size_t>(n);
  }
  image.resize(done);
  identity = identity_of(st);
  return FileResult::ok;
}

std::string folder_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void sync_folder(const std::string& path) {
  FileDescriptor dir(open_retrying(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY));
  if (dir.get() >= 0) ::fsync(dir.get());
}

std::string name_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr char kTemporarySuffix[] = ".tmp";
constexpr std::size_t kTemporaryRandomLength = 6;  // the XXXXXX mkostemp fills in

// "<profile>.tmp" and six letters or digits, as mkostemp makes them.
bool is_temporary_of(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kTemporaryRandomLength || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

FileResult open_for_writing_failure(int error) {
  switch (error) {
    case ENOENT: return FileResult::missing;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return FileResult::not_writable;
    case EISDIR: return FileResult::not_regular;  // a folder is no profile either
    default: return FileResult::io_error;
  }
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the temporary files of path that writers which died left behind.
// Runs under the writer lock. Only this profile's pattern, only regular files
// of this user, only when their writer's flock is free (a live writer holds
// it from creation to rename) and the name still names the file tested.
void remove_stale_temporaries(const std::string& path) {
  DIR* folder = ::opendir(folder_of(path).c_str());
  if (folder == nullptr) return;
  const std::string prefix = name_of(path) + kTemporarySuffix;
  const int folder_fd = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    if (!is_temporary_of(entry->d_name, prefix)) continue;
    struct stat named;
    if (::fstatat(folder_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(named.st_mode) || named.st_uid != ::geteuid()) continue;
    FileDescriptor fd(::openat(folder_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat held;
    if (fd.get() < 0 || ::fstat(fd.get(), &held) != 0 || !same_file(held, named)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // its writer is alive
    struct stat again;
    if (::fstatat(folder_fd, entry->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 && same_file(again, held))
      ::unlinkat(folder_fd, entry->d_name, 0);
  }
  ::closedir(folder);
}

// Writes image to a fresh temporary file beside path and flushes it, holding
// an flock on it that tells later writers this one is alive. On success
// returns the open descriptor and the temporary name.
FileResult write_temporary(const std::string& path, const Bytes& image, const FileOwnership& ownership,
                           FileDescriptor& fd, std::string& temp_path) {
  std::string pattern = path + kTemporarySuffix + std::string(kTemporaryRandomLength, 'X');
  int raw = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (raw < 0) return FileResult::io_error;
  fd.reset(raw);
  temp_path = pattern;
  if (::flock(raw, LOCK_EX | LOCK_NB) != 0 || !take_ownership(raw, ownership) || !write_all(raw, image) ||
      ::fsync(raw) != 0) {
    ::unlink(temp_path.c_str());
    fd.reset();
    return FileResult::io_error;
  }
  return FileResult::ok;
}

}  // namespace

bool take_ownership(int fd, const FileOwnership& ownership) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  if (st.st_uid != ownership.owner || st.st_gid != ownership.group) {
    if (::fchown(fd, ownership.owner, ownership.group) != 0 && st.st_gid != ownership.group)
      (void)::fchown(fd, static_cast<uid_t>(-1), ownership.group);
  }
  // After the owner: a change of owner clears set-id bits.
  return ::fchmod(fd, ownership.mode) == 0;
}

FileResult read_profile_file(const std::string& path, Bytes& image, FileIdentity& identity) {
  FileDescriptor fd(open_retrying(path.c_str(), kOpenForReading));
  if (fd.get() < 0) return errno == ENOENT ? FileResult::missing : FileResult::io_error;
  return read_fd(fd.get(), image, identity);
}

FileResult stat_profile_file(const std::string& path, FileIdentity& identity) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? FileResult::missing : FileResult::io_error;
  identity = identity_of(st);
  return FileResult::ok;
}

FileResult create_profile_file(const std::string& path, const Bytes& image) {
  FileDescriptor fd;
  std::string temp_path;
  const mode_t umask_now = ::umask(0);
  ::umask(umask_now);
  const FileOwnership ownership{0666 & ~umask_now, ::geteuid(), ::getegid()};
  WriterLock lock;
  FileResult result = lock.acquire(path, ownership);
  if (result != FileResult::ok) return result;
  remove_stale_temporaries(path);
  result = write_temporary(path, image, ownership, fd, temp_path);
  if (result != FileResult::ok) return result;
  // link() refuses to replace an existing file, so a concurrent creator's
  // profile (or one that appeared meanwhile) is never clobbered.
  const int linked = ::link(temp_path.c_str(), path.c_str());
  const int link_errno = errno;
  ::unlink(temp_path.c_str());
  if (linked != 0 && link_errno != EEXIST) return FileResult::io_error;
  sync_folder(path);
  return FileResult::ok;
}

LockedProfileFile::~LockedProfileFile() {
  if (m_fd >= 0) ::close(m_fd);
}

FileResult LockedProfileFile::lock(const std::string& path, FileIdentity& identity) {
  m_path = path;
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    FileDescriptor fd(open_retrying(path.c_str(), kOpenForWriting));
    if (fd.get() < 0) {
      const FileResult result = open_for_writing_failure(errno);
      m_lock.release();
      return result;
    }
    struct stat held;
    if (::fstat(fd.get(), &held) != 0) return FileResult::io_error;
    if (!S_ISREG(held.st_mode)) return FileResult::not_regular;
    const FileOwnership ownership{held.st_mode & 07777, held.st_uid, held.st_gid};
    if (!m_lock.held()) {
      const FileResult locked = m_lock.acquire(path, ownership);
      if (locked != FileResult::ok) return locked;
    }
    struct stat named;
    if (::stat(path.c_str(), &named) != 0) {
      const FileResult result = errno == ENOENT ? FileResult::missing : FileResult::io_error;
      m_lock.release();
      return result;
    }
    if (!same_file(held, named)) continue;  // replaced before the lock was ours

    identity = identity_of(held);
    m_ownership = ownership;
    m_fd = fd.release();
    return FileResult::ok;
  }
  return FileResult::io_error;
}

FileResult LockedProfileFile::read(Bytes& image) {
  if (m_fd < 0) return FileResult::io_error;
  FileIdentity identity;
  return read_fd(m_fd, image, identity);
}

FileResult LockedProfileFile::replace(const Bytes& image, FileIdentity& identity) {
  if (m_fd < 0) return FileResult::io_error;
  FileDescriptor fd;
  std::string temp_path;
  remove_stale_temporaries(m_path);
  FileResult result = write_temporary(m_path, image, m_ownership, fd, temp_path);
  if (result != FileResult::ok) return result;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || ::rename(temp_path.c_str(), m_path.c_str()) != 0) {
    ::unlink(temp_path.c_str());
    return FileResult::io_error;
  }
  sync_folder(m_path);
  identity = identity_of(st);
  return FileResult::ok;
}

}  // namespace os2::prf
