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

  // Takes the lock of this desktop and writes the process id into it.
  // unavailable: no lock file could be made (the caller goes on without).
  Result acquire();
  void release();

  // $XDG_RUNTIME_DIR/chordlet.<desktop>.<display>.lock, or the same name in
  // /tmp/chordlet-<uid> when no runtime directory is set.
  static std::string path();

 private:
  int m_fd = -1;
};

}  // namespace chordlet_hook
