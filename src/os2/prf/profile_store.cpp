#include "prf/profile_store.h"

#include <climits>
#include <cstdlib>

#include "prf/profile_format.h"

namespace os2::prf {
namespace {

ERRORID error_for(FileResult result) {
  switch (result) {
    case FileResult::ok: return PMERR_OK;
    case FileResult::too_large: return PMERR_INI_FILE_CORRUPT;
    case FileResult::missing:
    case FileResult::not_regular:
    case FileResult::not_writable:
    case FileResult::busy:
    case FileResult::io_error: break;
  }
  return PMERR_OPENING_INI_FILE;
}

// Absolute path with links resolved, so that a later chdir does not move the
// profile and a rename replaces the file rather than a link to it.
bool resolve_path(const std::string& name, std::string& path) {
  char* resolved = ::realpath(name.c_str(), nullptr);
  if (resolved == nullptr) return false;
  path = resolved;
  std::free(resolved);
  return true;
}

// Bumped by every write of this process, so that other handles re-check.
std::atomic<std::uint64_t> g_write_generation{1};

const Bytes& empty_profile_image() {
  static const Bytes* const image = new Bytes(*serialize_profile(ProfileModel{}));
  return *image;
}

}  // namespace

ERRORID apply_change(ProfileModel& model, const ProfileChange& change) {
  switch (change.kind) {
    case ProfileChange::Kind::set_value:
      model.set_value(change.app, change.key, change.value);
      return PMERR_OK;
    case ProfileChange::Kind::erase_key:
      return model.erase_key(change.app, change.key) ? PMERR_OK : PMERR_NOT_IN_IDX;
    case ProfileChange::Kind::erase_app:
      return model.erase_app(change.app) ? PMERR_OK : PMERR_NOT_IN_IDX;
    case ProfileChange::Kind::clear_all:
      model.clear();
      return PMERR_OK;
  }
  return PMERR_INVALID_PARM;
}

ERRORID OpenProfile::open(const std::string& file_name, std::shared_ptr<OpenProfile>& profile) {
  Bytes image;
  FileIdentity identity;
  FileResult result = read_profile_file(file_name, image, identity);
  if (result == FileResult::missing) {
    result = create_profile_file(file_name, empty_profile_image());
    if (result != FileResult::ok) return error_for(result);
    result = read_profile_file(file_name, image, identity);
  }
  if (result != FileResult::ok) return error_for(result);

  ProfileModel model;
  std::string problem;
  if (!parse_profile(image, model, problem)) return PMERR_INI_FILE_CORRUPT;
  std::string path;
  if (!resolve_path(file_name, path)) return PMERR_OPENING_INI_FILE;

  profile.reset(new OpenProfile(std::move(path)));
  profile->m_model = std::move(model);
  profile->m_identity = identity;
  return PMERR_OK;
}

void OpenProfile::refresh_locked() {
  // Pending batch changes live only in m_model; keep them until the commit.
  if (m_batching) return;
  const auto now = std::chrono::steady_clock::now();
  const std::uint64_t generation = g_write_generation.load(std::memory_order_acquire);
  if (generation == m_checked_generation && now - m_checked < kRecheckInterval) return;
  m_checked = now;
  m_checked_generation = generation;
  reread_locked();
}

void OpenProfile::reread_locked() {
  FileIdentity now;
  if (stat_profile_file(m_path, now) != FileResult::ok || now == m_identity) return;
  Bytes image;
  FileIdentity identity;
  if (read_profile_file(m_path, image, identity) != FileResult::ok) return;
  ProfileModel model;
  std::string problem;
  // A file that went bad under us is ignored; what was read last stays.
  if (!parse_profile(image, model, problem)) return;
  m_model = std::move(model);
  m_identity = identity;
}

ERRORID OpenProfile::write(ProfileChange change) {
  std::lock_guard lock(m_mutex);
  if (m_batching) {
    ERRORID error = apply_change(m_model, change);
    if (error == PMERR_OK) m_pending.push_back(std::move(change));
    return error;
  }
  return commit_locked({std::move(change)}, CommitMode::single_call);
}

ERRORID OpenProfile::begin_batch() {
  std::lock_guard lock(m_mutex);
  if (m_batching) return PMERR_INVALID_PARM;
  reread_locked();
  m_batching = true;
  return PMERR_OK;
}

ERRORID OpenProfile::end_batch(bool commit) {
  std::lock_guard lock(m_mutex);
  if (!m_batching) return PMERR_INVALID_PARM;
  m_batching = false;
  std::vector<ProfileChange> pending = std::move(m_pending);
  m_pending.clear();
  ERRORID error = PMERR_OK;
  if (commit && !pending.empty()) error = commit_locked(pending, CommitMode::batch);
  if (!commit || error != PMERR_OK) {
    // The file is unchanged; show it as it is rather than the batch.
    m_identity = FileIdentity{};
    reread_locked();
  }
  return error;
}

ERRORID OpenProfile::close() {
  std::lock_guard lock(m_mutex);
  if (!m_batching) return PMERR_OK;
  m_batching = false;
  std::vector<ProfileChange> pending = std::move(m_pending);
  m_pending.clear();
  return pending.empty() ? PMERR_OK : commit_locked(pending, CommitMode::batch);
}

// Takes the lock, re-applies the changes to what the file holds now, and
// replaces the file. When the file is still the version this handle read, the
// in-memory model is that content and is used as it is (a batch's changes are
// already in it).
ERRORID OpenProfile::commit_locked(const std::vector<ProfileChange>& changes, CommitMode mode) {
  LockedProfileFile file;
  FileIdentity locked;
  FileResult result = file.lock(m_path, locked);
  if (result == FileResult::missing) {
    // Removed behind our back: start again from an empty profile.
    result = create_profile_file(m_path, empty_profile_image());
    if (result == FileResult::ok) result = file.lock(m_path, locked);
  }
  if (result != FileResult::ok) return error_for(result);

  const bool current = locked == m_identity;
  ProfileModel fresh;
  if (!current) {
    Bytes image;
    result = file.read(image);
    if (result != FileResult::ok) return error_for(result);
    std::string problem;
    if (!parse_profile(image, fresh, problem)) return PMERR_INI_FILE_CORRUPT;
  }
  ProfileModel& target = current ? m_model : fresh;
  if (!current || mode == CommitMode::single_call) {
    for (const ProfileChange& change : changes) {
      // A failing change leaves the model as it was.
      ERRORID error = apply_change(target, change);
      if (error != PMERR_OK && mode == CommitMode::single_call) return error;
    }
  }
  std::optional<Bytes> updated = serialize_profile(target);
  FileIdentity identity;
  ERRORID error = PMERR_OK;
  if (!updated || updated->size() > kMaxProfileFileSize) {
    error = PMERR_INVALID_PARM;
  } else if (result = file.replace(*updated, identity); result != FileResult::ok) {
    error = error_for(result);
  }
  if (error != PMERR_OK) {
    if (current) {
      // The model holds changes the file does not: read it again next time.
      m_identity = FileIdentity{};
      m_checked_generation = 0;
    }
    return error;
  }
  if (!current) m_model = std::move(fresh);
  m_identity = identity;
  g_write_generation.fetch_add(1, std::memory_order_acq_rel);
  return PMERR_OK;
}

ProfileTable& ProfileTable::instance() {
  // Never destroyed: other threads may still use profiles while the process exits.
  static ProfileTable* const table = new ProfileTable;
  return *table;
}

HINI ProfileTable::add(std::shared_ptr<OpenProfile> profile) {
  std::lock_guard lock(m_mutex);
  HINI hini = m_next++;
  // Stay clear of NULLHANDLE and the HINI_USER/SYSTEM constants on wrap-around.
  if (m_next >= 0xFFFFFFF0u) m_next = 0x00010001;
  m_open.emplace_back(hini, std::move(profile));
  return hini;
}

std::shared_ptr<OpenProfile> ProfileTable::find(HINI hini) {
  std::lock_guard lock(m_mutex);
  for (auto& [handle, profile] : m_open)
    if (handle == hini) return profile;
  return nullptr;
}

std::shared_ptr<OpenProfile> ProfileTable::remove(HINI hini) {
  std::lock_guard lock(m_mutex);
  for (auto it = m_open.begin(); it != m_open.end(); ++it) {
    if (it->first == hini) {
      std::shared_ptr<OpenProfile> profile = std::move(it->second);
      m_open.erase(it);
      return profile;
    }
  }
  return nullptr;
}

}  // namespace os2::prf
