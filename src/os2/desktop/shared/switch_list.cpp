#include "desktop/shared/switch_list.h"

#include <algorithm>

namespace os2::desktop {

HSWITCH SwitchList::add(const SWCNTRL& control) {
  std::lock_guard lock(m_mutex);
  ++m_last_handle;
  if (m_last_handle == NULLHANDLE) ++m_last_handle;
  m_entries.push_back(SWENTRY{m_last_handle, control});
  return m_last_handle;
}

bool SwitchList::remove(HSWITCH handle) {
  std::lock_guard lock(m_mutex);
  const auto entry = locate(handle);
  if (entry == m_entries.end()) return false;
  m_entries.erase(entry);
  return true;
}

bool SwitchList::change(HSWITCH handle, const SWCNTRL& control) {
  std::lock_guard lock(m_mutex);
  const auto entry = locate(handle);
  if (entry == m_entries.end()) return false;
  entry->swctl = control;
  return true;
}

std::optional<SWCNTRL> SwitchList::find(HSWITCH handle) const {
  std::lock_guard lock(m_mutex);
  for (const SWENTRY& entry : m_entries) {
    if (entry.hswitch == handle) return entry.swctl;
  }
  return std::nullopt;
}

std::vector<SWENTRY> SwitchList::entries() const {
  std::lock_guard lock(m_mutex);
  return m_entries;
}

void SwitchList::clear() {
  std::lock_guard lock(m_mutex);
  m_entries.clear();
}

std::vector<SWENTRY>::iterator SwitchList::locate(HSWITCH handle) {
  if (handle == NULLHANDLE) return m_entries.end();
  return std::find_if(m_entries.begin(), m_entries.end(),
                      [handle](const SWENTRY& entry) { return entry.hswitch == handle; });
}

}  // namespace os2::desktop
