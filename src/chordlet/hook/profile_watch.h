// Re-reads the configuration when chordlet.ini changes on disk. A small
// thread watches the profile's folder with inotify (so an editor that saves
// by writing a new file and renaming it over the old one is seen too), lets
// a burst of changes settle for kSettleTime, and posts WM_REREADCONFIG once
// when the sections chordlet reads (MODIFIERS, PLUGINS, KEYS) differ from
// what they were when the watch started. chordlet's own writes change only
// PARAMETERS and so never cause a re-read. Like the hang-up relay, a watch
// posts at most once: the re-read stops it and starts the next.
//
// A profile that is a symbolic link (dotfile managers link it from a folder
// of their own) is also watched where the link leads: the target's folder,
// for the target's name. When the link itself changes (re-linked), the
// watch follows it to the new target.
#pragma once

#include <os2/os2.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

struct inotify_event;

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
  // Watches the folder of the profile's target when that is another file
  // than the one in the current folder; drops the watch of a former target.
  void follow_link();
  // Whether an inotify event is about the profile or its target.
  bool concerns_profile(const inotify_event& event) const;

  int m_inotify = -1;
  int m_folder_watch = -1;
  int m_target_watch = -1;  // -1: the profile is no link (or the target is gone)
  std::string m_target_name;
  int m_wake_read = -1;
  int m_wake_write = -1;
  std::string m_name;
  std::string m_path;
  std::uint64_t m_digest = 0;
  std::thread m_thread;
  bool m_running = false;
};

}  // namespace chordlet_hook
