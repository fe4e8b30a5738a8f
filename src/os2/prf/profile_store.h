// Open profiles of the process: what a HINI stands for, and the table that
// maps handles to them.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <os2/errors.h>
#include <os2/types.h>

#include "prf/profile_file.h"
#include "prf/profile_model.h"

namespace os2::prf {

// One change a writer makes; writes are re-applied to the file's current
// content under the lock, so concurrent writers never lose each other's work.
struct ProfileChange {
  enum class Kind { set_value, erase_key, erase_app, clear_all };
  Kind kind;
  std::string app;
  std::string key;
  Bytes value;
};

// Applies change; PMERR_NOT_IN_IDX when it deletes something that is not there.
ERRORID apply_change(ProfileModel& model, const ProfileChange& change);

class OpenProfile {
 public:
  // A file check is a system call; reading many keys should not pay it each time.
  static constexpr std::chrono::milliseconds kRecheckInterval{20};

  // Opens (creating an empty profile when the file does not exist). Returns a
  // PM error number, 0 on success.
  static ERRORID open(const std::string& file_name, std::shared_ptr<OpenProfile>& profile);

  // Runs reader on the current content: re-read first when another writer
  // replaced the file. Writes made in this process are seen at once; the file
  // is checked for other processes' writes at most every kRecheckInterval.
  template <typename Reader>
  auto read(Reader&& reader) {
    std::lock_guard lock(m_mutex);
    refresh_locked();
    return reader(static_cast<const ProfileModel&>(m_model));
  }

  // Writes through to the file unless a batch is open. PM error number or 0.
  ERRORID write(ProfileChange change);

  // A batch gathers writes in memory; ending it with commit puts them into
  // the file in one atomic write, without commit drops them. No nesting.
  ERRORID begin_batch();
  ERRORID end_batch(bool commit);
  // Commits an open batch.
  ERRORID close();

 private:
  explicit OpenProfile(std::string path) : m_path(std::move(path)) {}
  void refresh_locked();
  void reread_locked();
  // single_call: the change is not in m_model yet, and a delete of something
  // missing fails. batch: the changes are in m_model already; misses are fine.
  enum class CommitMode { single_call, batch };
  ERRORID commit_locked(const std::vector<ProfileChange>& changes, CommitMode mode);

  std::mutex m_mutex;
  std::string m_path;
  ProfileModel m_model;
  FileIdentity m_identity;
  bool m_batching = false;
  std::chrono::steady_clock::time_point m_checked{};
  std::uint64_t m_checked_generation = 0;
  std::vector<ProfileChange> m_pending;
};

// Process-wide table of handles. Handles are never reused, so a stale one is
// recognised. Lives until the process ends.
class ProfileTable {
 public:
  static ProfileTable& instance();

  HINI add(std::shared_ptr<OpenProfile> profile);
  std::shared_ptr<OpenProfile> find(HINI hini);
  std::shared_ptr<OpenProfile> remove(HINI hini);

 private:
  std::mutex m_mutex;
  std::vector<std::pair<HINI, std::shared_ptr<OpenProfile>>> m_open;
  HINI m_next = 0x00010001;
};

}  // namespace os2::prf
