// The mark that a receiver is registered, seen by every process of the user:
// a lock file per desktop, flock'ed while a chordlet holds it. The kernel
// drops the lock when the holder dies, so a crashed chordlet never blocks a
// new start.
//
// Where no safe folder holds the lock file (the private folder in /tmp is a
// symbolic link or someone else's, or the file cannot be made), the lock is
// an abstract Unix socket of the same name instead, bound while a chordlet
// holds it; standard error says so at each start and re-read.
#pragma once

#include <string>

namespace chordlet_hook {

class TargetLock {
 public:
  enum class Result { acquired, busy, unavailable };

  // fallbackPrefix: the private folder used without XDG_RUNTIME_DIR is this
  // text followed by the user id.
  explicit TargetLock(std::string fallbackPrefix = "/tmp/chordlet-");
  ~TargetLock() { release(); }
  TargetLock(const TargetLock&) = delete;
  TargetLock& operator=(const TargetLock&) = delete;

  // Takes the lock of the desktop named by identity (as the window system
  // names it); a lock file gets the process id written into it.
  // unavailable: neither a lock file nor a socket could be made (said on
  // standard error; the caller goes on without).
  Result acquire(const std::string& identity);
  void release();

  // $XDG_RUNTIME_DIR/chordlet.<name>.lock, or the same name in the private
  // folder when no runtime directory is set.
  std::string path(const std::string& identity) const;
  // The identity as a file-name part: its plain characters (letters, digits,
  // "-", cut short) for people, then a hash of all of it, so that no two
  // desktops share a name and no byte of it can reach the file system.
  static std::string file_name_part(const std::string& identity);

 private:
  Result acquire_file(const std::string& file, std::string& problem);
  Result acquire_socket(const std::string& file);

  std::string m_fallbackPrefix;
  int m_fd = -1;
  bool m_socket = false;
};

}  // namespace chordlet_hook
