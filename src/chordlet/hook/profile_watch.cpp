#include "profile_watch.h"

#include <chdl/chdl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace chordlet_hook {

namespace {

constexpr std::array<const char*, 3> kWatchedSections = {"MODIFIERS", "PLUGINS", "KEYS"};
constexpr std::uint64_t kMissingDigest = 1;
constexpr std::uint64_t kUnreadableDigest = 2;
constexpr uint32_t kWatchedEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;

// FNV-1a over the bytes, each part followed by a separator byte that cannot
// end a name, so ("ab","c") and ("a","bc") differ.
void Mix(std::uint64_t& digest, const void* bytes, std::size_t length) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < length; ++i) digest = (digest ^ p[i]) * 0x100000001b3ull;
  digest = (digest ^ 0x100u) * 0x100000001b3ull;
}

// The NUL-separated name list of a section (or of the section's keys).
std::vector<char> NameList(HINI profile, const char* section) {
  ULONG size = 0;
  if (!PrfQueryProfileSize(profile, section, nullptr, &size) || size == 0) return {};
  std::vector<char> names(size);
  if (!PrfQueryProfileData(profile, section, nullptr, names.data(), &size)) return {};
  names.resize(size);
  return names;
}

}  // namespace

std::uint64_t ConfigurationDigest(const std::string& path) {
  struct stat status {};
  // Opening would create a missing profile; the watch never writes.
  if (::stat(path.c_str(), &status) != 0) return kMissingDigest;
  HINI profile = PrfOpenProfile(NULLHANDLE, path.c_str());
  if (profile == NULLHANDLE) return kUnreadableDigest;
  std::uint64_t digest = 0xcbf29ce484222325ull;
  for (const char* section : kWatchedSections) {
    Mix(digest, section, std::strlen(section));
    const std::vector<char> keys = NameList(profile, section);
    for (std::size_t at = 0; at < keys.size() && keys[at] != '\0'; at += std::strlen(&keys[at]) + 1) {
      const char* key = &keys[at];
      Mix(digest, key, std::strlen(key));
      ULONG size = 0;
      std::vector<char> value;
      if (PrfQueryProfileSize(profile, section, key, &size) && size > 0) {
        value.resize(size);
        if (!PrfQueryProfileData(profile, section, key, value.data(), &size)) value.clear();
        value.resize(size);
      }
      Mix(digest, value.data(), value.size());
    }
  }
  PrfCloseProfile(profile);
  return digest;
}

bool ProfileWatch::start(HWND client, const char* file_name) {
  stop();
  char folder[PATH_MAX];
  if (::getcwd(folder, sizeof folder) == nullptr) return false;
  m_name = file_name;
  m_path = std::string(folder) + "/" + file_name;
  m_inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (m_inotify < 0) return false;
  int wake[2];
  m_folder_watch = ::inotify_add_watch(m_inotify, folder, kWatchedEvents);
  if (m_folder_watch < 0 || ::pipe2(wake, O_CLOEXEC) != 0) {
    ::close(m_inotify);
    m_inotify = -1;
    return false;
  }
  m_target_watch = -1;
  follow_link();
  m_wake_read = wake[0];
  m_wake_write = wake[1];
  // What the program has just read: later changes are measured against it.
  m_digest = ConfigurationDigest(m_path);
  try {
    m_thread = std::thread(&ProfileWatch::run, this, client);
  } catch (...) {
    ::close(m_inotify);
    ::close(m_wake_read);
    ::close(m_wake_write);
    m_inotify = m_wake_read = m_wake_write = -1;
    return false;
  }
  m_running = true;
  return true;
}

void ProfileWatch::stop() {
  if (!m_running) return;
  ::close(m_wake_write);  // the thread sees the end of the pipe
  if (m_thread.joinable()) m_thread.join();
  ::close(m_wake_read);
  ::close(m_inotify);
  m_inotify = m_wake_read = m_wake_write = -1;
  m_running = false;
}

void ProfileWatch::follow_link() {
  const int former = m_target_watch;
  m_target_watch = -1;
  m_target_name.clear();
  char* resolved = ::realpath(m_path.c_str(), nullptr);
  if (resolved != nullptr) {
    const std::string target(resolved);
    std::free(resolved);
    const std::size_t slash = target.rfind('/');
    if (target != m_path && slash != std::string::npos) {
      const std::string target_folder = slash == 0 ? "/" : target.substr(0, slash);
      // The same folder as the profile's gives the same watch back; its mask
      // is the same too.
      m_target_watch = ::inotify_add_watch(m_inotify, target_folder.c_str(), kWatchedEvents);
      if (m_target_watch >= 0) m_target_name = target.substr(slash + 1);
    }
  }
  if (former >= 0 && former != m_target_watch && former != m_folder_watch) ::inotify_rm_watch(m_inotify, former);
}

bool ProfileWatch::concerns_profile(const inotify_event& event) const {
  if (event.len == 0) return false;
  if (event.wd == m_folder_watch && m_name == event.name) return true;
  return m_target_watch >= 0 && event.wd == m_target_watch && m_target_name == event.name;
}

void ProfileWatch::run(HWND client) {
  // Signals stay with the threads that wait for them.
  sigset_t all;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
  alignas(inotify_event) char buffer[4096];
  using Clock = std::chrono::steady_clock;
  // Set by a change of the profile; other files of the folder never move it.
  bool waiting = false;
  Clock::time_point settled{};
  for (;;) {
    int timeout = -1;
    if (waiting) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(settled - Clock::now());
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
    }
    pollfd fds[2] = {{m_wake_read, POLLIN, 0}, {m_inotify, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (fds[0].revents & (POLLIN | POLLHUP)) != 0) return;
    for (;;) {
      const ssize_t got = ::read(m_inotify, buffer, sizeof buffer);
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (concerns_profile(*event)) {
          waiting = true;
          settled = Clock::now() + kSettleTime;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    if (waiting && Clock::now() >= settled) {
      // Settled: one re-read for the whole burst, if the sections changed.
      waiting = false;
      follow_link();  // the link may lead elsewhere now
      const std::uint64_t digest = ConfigurationDigest(m_path);
      if (digest != m_digest) {
        m_digest = digest;
        WinPostMsg(client, WM_REREADCONFIG, 0, 0);
        return;  // the re-read stops this watch and starts the next
      }
    }
  }
}

}  // namespace chordlet_hook
