// The lock that lets one writer at a time replace a profile.
//
// It is an flock on "<profile>.lock" beside the profile, not on the profile:
// anyone who may read a file can flock it, and a reader must not be able to
// stop the writers. The lock file's permission bits are the profile's write
// bits alone (0644 gives 0200, 0664 gives 0220), so only those who may write
// the profile can open it. It exists only while a write runs: the holder
// removes it before letting go, and a waiter that then gets the lock finds
// the name gone or naming another file and starts again. One left by a
// writer that died is taken over by the next writer and removed by it.
//
// A writer waits at most kWait for the lock, then gives up: a write that
// fails is better than a program that hangs on someone else's lock.
//
// A lock file owned by neither the profile's owner nor the writer was planted
// by someone who may not write the profile (anyone may make a name in a
// world-writable sticky folder, and the owner cannot remove it there): it is
// passed over, and the write goes on without the lock (held() stays false).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "prf/file_access.h"

namespace os2::prf {

class WriterLock {
 public:
  static constexpr std::chrono::milliseconds kWait{5000};

  WriterLock() = default;
  ~WriterLock() { release(); }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

  // Locks the profile at path (which need not exist yet); ownership is the
  // profile's. busy when another writer held it for all of kWait.
  FileResult acquire(const std::string& path, const FileOwnership& ownership);
  bool held() const { return m_fd >= 0; }
  void release();

 private:
  std::string m_path;
  int m_fd = -1;
};

}  // namespace os2::prf
