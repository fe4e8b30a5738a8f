#include "prf/writer_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <thread>

namespace os2::prf {
namespace {

// A waiter wakes when the folder changes (see FolderWatch), and at least this
// often in case the change escaped the watch.
constexpr std::chrono::milliseconds kLongestPause{50};
constexpr std::chrono::milliseconds kYieldAfterRelease{2};
constexpr std::uint32_t kFolderChanges = IN_DELETE | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO;
// O_NOFOLLOW: a link planted under the lock file's name is never followed
// (root would otherwise give the file it names away below).
constexpr int kOpenLock = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A lock file that belongs neither to the profile's owner nor to this
// process was put there by someone who may not write the profile (in a
// world-writable sticky folder anyone may make any name, and nobody else may
// remove it). It is no writer's lock and must not stop the owner's writes.
bool foreign(const struct stat& file, const FileOwnership& ownership) {
  return file.st_uid != ownership.owner && file.st_uid != ::geteuid();
}

std::string folder_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Wakes a waiting writer as soon as something changes in the profile's
// folder: the holder removes the lock file when it lets go. Waiters then
// compete for the freed lock at once, instead of sleeping through the moment
// and losing it again and again to a writer that writes in a loop. Without
// inotify the waiter just sleeps.
class FolderWatch {
 public:
  FolderWatch() = default;
  ~FolderWatch() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  bool armed() const { return m_armed; }
  void arm(const std::string& folder) {
    m_armed = true;
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0 && ::inotify_add_watch(m_fd, folder.c_str(), kFolderChanges) < 0) {
      ::close(m_fd);
      m_fd = -1;
    }
  }
  // Returns on a change or after at most timeout.
  void wait(std::chrono::steady_clock::duration timeout) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout);
    if (m_fd < 0) {
      std::this_thread::sleep_for(ms);
      return;
    }
    pollfd watch{m_fd, POLLIN, 0};
    ::poll(&watch, 1, static_cast<int>(ms.count()));
    alignas(inotify_event) char events[4096];
    while (::read(m_fd, events, sizeof events) > 0) {
    }
  }

 private:
  int m_fd = -1;
  bool m_armed = false;
};

}  // namespace

FileResult WriterLock::acquire(const std::string& path, const FileOwnership& ownership) {
  release();
  m_path = path + ".lock";
  const mode_t mode = ownership.mode & 0222;  // writers only
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  FolderWatch watch;
  for (;;) {
    bool created = true;
    int fd = ::open(m_path.c_str(), kOpenLock | O_CREAT | O_EXCL, mode);
    if (fd < 0 && errno == EEXIST) {
      created = false;
      fd = ::open(m_path.c_str(), kOpenLock);
    }
    if (fd < 0 && !created && errno == EACCES) {
      struct stat named;
      if (::lstat(m_path.c_str(), &named) == 0 && foreign(named, ownership)) return FileResult::ok;
    }
    if (fd < 0) {
      // A folder the process may not write, or one that is gone, or ELOOP (a
      // link under that name): no waiting helps.
      if (created && errno == EACCES) return FileResult::not_writable;
      if (created || (errno != ENOENT && errno != EACCES && errno != EINTR)) return FileResult::io_error;
    }
    if (fd >= 0) {
      struct stat held;
      if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        ::close(fd);
        return FileResult::io_error;
      }
      if (!created && foreign(held, ownership)) {
        // Written without this lock; the replacement is still atomic.
        ::close(fd);
        return FileResult::ok;
      }
      // Made by root for a user's profile, it must stay open to the user.
      if (created) (void)take_ownership(fd, FileOwnership{mode, ownership.owner, ownership.group});
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat named;
        if (::lstat(m_path.c_str(), &named) == 0 && same_file(named, held)) {
          m_fd = fd;
          return FileResult::ok;
        }
        // Its holder removed it meanwhile; the next one is made fresh.
      } else if (errno != EWOULDBLOCK && errno != EINTR) {
        ::close(fd);
        return FileResult::io_error;
      }
      ::close(fd);
    }
    // Held by another writer (or, EACCES, by one of another user whose
    // lock file this process may not open).
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return FileResult::busy;
    if (!watch.armed()) {
      // Armed before the next try, so a release right now is not missed.
      watch.arm(folder_of(m_path));
      continue;
    }
    watch.wait(std::min<std::chrono::steady_clock::duration>(kLongestPause, deadline - now));
  }
}

void WriterLock::release() {
  if (m_fd < 0) return;
  // Removed while still held, so no one can take over a name about to vanish.
  ::unlink(m_path.c_str());
  ::close(m_fd);
  m_fd = -1;
  // Woken waiters get a moment to take the lock before this thread, should
  // it write again at once, competes for it: a writer in a loop must not
  // starve the others until they give up.
  std::this_thread::sleep_for(kYieldAfterRelease);
}

}  // namespace os2::prf
