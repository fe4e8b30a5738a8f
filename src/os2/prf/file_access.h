// What the profile's file operations share: their results, and the owner and
// mode a file takes over from the one it replaces.
#pragma once

#include <sys/types.h>

namespace os2::prf {

// not_writable: the process may not write the profile file. busy: another
// writer held the lock for longer than a writer waits.
enum class FileResult { ok, missing, not_regular, not_writable, busy, too_large, io_error };

// Owner and permission bits a new file takes over from the one it replaces.
struct FileOwnership {
  mode_t mode;
  uid_t owner;
  gid_t group;
};

// Gives the open file the owner and group where the process may (root: both;
// a member of the group: the group), then the mode. False when the mode
// cannot be set.
bool take_ownership(int fd, const FileOwnership& ownership);

}  // namespace os2::prf
