// The mark that a receiver is registered, seen by every process of the user:
// a lock file per desktop, flock'ed while a chordlet holds it. The kernel
// drops the lock when the holder dies, so a crashed chordlet never blocks a
// new start.
#pragma once

#include <string>

namespace chordlet_hook {

class TargetLock {
 public:
  enum class Result { acquired, busy, unavailable };

  TargetLock() = default;
  ~TargetLock() { release(); }
  TargetLock(const TargetLock&) = delete;
  TargetLock& operator=(const TargetLock&) = delete;

  // Takes the lock of the desktop named by identity (as the window system
  // names it) and writes the process id into it.
  // unavailable: no lock file could be made (the caller goes on without).
  Result acquire(const std::string& identity);
  void release();

  // $XDG_RUNTIME_DIR/chordlet.<name>.lock, or the same name in
  // /tmp/chordlet-<uid> when no runtime directory is set; empty when there
  // is no folder to put it in.
  static std::string path(const std::string& identity);
  // The identity as a file-name part: its plain characters (letters, digits,
  // "-", cut short) for people, then a hash of all of it, so that no two
  // desktops share a name and no byte of it can reach the file system.
  static std::string file_name_part(const std::string& identity);

 private:
  int m_fd = -1;
};

}  // namespace chordlet_hook
