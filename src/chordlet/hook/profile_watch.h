// Re-reads the configuration when chordlet.ini changes on disk. A small
// thread watches the profile's folder with inotify (so an editor that saves
// by writing a new file and renaming it over the old one is seen too), lets
// a burst of changes settle for kSettleTime, and posts WM_REREADCONFIG once
// when the sections chordlet reads (MODIFIERS, PLUGINS, KEYS) differ from
// what they were when the watch started. chordlet's own writes change only
// PARAMETERS and so never cause a re-read. Like the hang-up relay, a watch
// posts at most once: the re-read stops it and starts the next.
#pragma once

#include <os2/os2.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace chordlet_hook {

inline constexpr std::chrono::milliseconds kSettleTime{300};

// A digest of the configuration sections of the profile at path; a missing
// or unreadable profile has digests of its own, so its appearance, repair or
// damage counts as a change.
std::uint64_t ConfigurationDigest(const std::string& path);

class ProfileWatch {
 public:
  ProfileWatch() = default;
  ~ProfileWatch() { stop(); }
  ProfileWatch(const ProfileWatch&) = delete;
  ProfileWatch& operator=(const ProfileWatch&) = delete;

  // Watches the file name in the current folder. False when the folder
  // cannot be watched (then only SIGHUP and the menu re-read).
  bool start(HWND client, const char* file_name);
  void stop();

 private:
  void run(HWND client);

  int m_inotify = -1;
  int m_wake_read = -1;
  int m_wake_write = -1;
  std::string m_name;
  std::string m_path;
  std::uint64_t m_digest = 0;
  std::thread m_thread;
  bool m_running = false;
};

}  // namespace chordlet_hook
