#include "wp/object_table.h"

#include <algorithm>

namespace os2::wp {

namespace {

// Object handles live in a range of their own, so that a window or switch
// handle passed by mistake is not taken for an object.
constexpr HOBJECT first_handle = 0x0B000001;

}  // namespace

ObjectTable& ObjectTable::instance() {
  static ObjectTable* table = new ObjectTable;
  return *table;
}

const ObjectTable::Entry* ObjectTable::entry(HOBJECT handle) const {
  if (handle < first_handle || handle - first_handle >= m_entries.size()) return nullptr;
  return &m_entries[handle - first_handle];
}

ObjectTable::Entry* ObjectTable::entry(HOBJECT handle) {
  return const_cast<Entry*>(static_cast<const ObjectTable*>(this)->entry(handle));
}

HOBJECT ObjectTable::add(const WorkplaceObject& object) {
  std::lock_guard lock(m_mutex);
  auto same = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry& known) { return known.object == object; });
  if (same != m_entries.end()) return first_handle + static_cast<HOBJECT>(same - m_entries.begin());
  m_entries.push_back({object, {}});
  return first_handle + static_cast<HOBJECT>(m_entries.size() - 1);
}

std::optional<WorkplaceObject> ObjectTable::find(HOBJECT handle) const {
  std::lock_guard lock(m_mutex);
  const Entry* known = entry(handle);
  if (known == nullptr) return std::nullopt;
  return known->object;
}

void ObjectTable::add_running(HOBJECT handle, pid_t pid) {
  std::lock_guard lock(m_mutex);
  if (Entry* known = entry(handle)) known->running.push_back(pid);
}

void ObjectTable::remove_running(HOBJECT handle, pid_t pid) {
  std::lock_guard lock(m_mutex);
  if (Entry* known = entry(handle)) std::erase(known->running, pid);
}

std::optional<pid_t> ObjectTable::running(HOBJECT handle) const {
  std::lock_guard lock(m_mutex);
  const Entry* known = entry(handle);
  if (known == nullptr || known->running.empty()) return std::nullopt;
  return known->running.back();
}

}  // namespace os2::wp
