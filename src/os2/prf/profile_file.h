// File access for profiles. A profile is never rewritten in place: a new image
// goes to a temporary file "<profile>.tmpXXXXXX" in the same folder, is
// flushed, and is renamed over the old one, so readers see either the old or
// the new file whole. Readers take no lock. Writers take turns through the
// WriterLock (writer_lock.h), for a bounded time; because a rename may have
// replaced the profile meanwhile, a writer re-checks after locking that it
// holds the file the name currently refers to.
//
// A writer holds an flock on its temporary file from creation to rename. A
// writer that dies leaves the file behind with no lock on it; the next write
// removes such leftovers: names of this profile's temporary pattern, regular
// files owned by the process's user, whose flock is free. One that is locked
// belongs to a live writer and stays.
//
// The rename needs only the folder's permission, so a writer first opens the
// profile itself for writing: a file the process may not write (mode 0444,
// another user's file) is refused and left as it is. The new file gets the old
// one's mode and, where the process may set them, its owner and group.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

#include "prf/file_access.h"
#include "prf/profile_model.h"
#include "prf/writer_lock.h"

namespace os2::prf {

// What identifies one version of the file: a rename or a rewrite changes it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  std::timespec modified{};

  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

// Reads the whole file at path.
FileResult read_profile_file(const std::string& path, Bytes& image, FileIdentity& identity);
// Identity of the file path currently names.
FileResult stat_profile_file(const std::string& path, FileIdentity& identity);
// Creates path with image unless it exists (another creator may win the race;
// that is success too). Nobody ever sees a partly written file. Takes the
// writer lock, so it may end busy.
FileResult create_profile_file(const std::string& path, const Bytes& image);

// Holds the writer lock of the profile for one read-merge-write cycle.
class LockedProfileFile {
 public:
  LockedProfileFile() = default;
  ~LockedProfileFile();
  LockedProfileFile(const LockedProfileFile&) = delete;
  LockedProfileFile& operator=(const LockedProfileFile&) = delete;

  // Locks the file that path names now, opened for writing; identity tells
  // which version it is. missing leaves nothing locked.
  FileResult lock(const std::string& path, FileIdentity& identity);
  FileResult read(Bytes& image);
  // Atomically puts image in place of the locked file, after removing the
  // temporary files dead writers left; the lock stays held until destruction.
  // identity receives the new file's identity.
  FileResult replace(const Bytes& image, FileIdentity& identity);

 private:
  std::string m_path;
  int m_fd = -1;
  FileOwnership m_ownership{};
  WriterLock m_lock;
};

}  // namespace os2::prf
