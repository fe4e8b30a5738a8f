// A copy of the switch list taken for the duration of one call: the buffer
// that WinQuerySwitchList fills, owned here and released with the object.
#pragma once

#include <os2/pm.h>

#include <memory>
#include <span>

class SwitchListSnapshot {
 public:
  // Takes the snapshot: asks for the number of entries, provides a buffer of
  // that many entries plus the count field, and keeps only the entries that
  // were actually stored (the list may change between the two calls).
  explicit SwitchListSnapshot(HAB hab);

  std::span<SWENTRY> entries() { return {m_entries, m_count}; }
  std::span<const SWENTRY> entries() const { return {m_entries, m_count}; }
  ULONG count() const { return m_count; }
  bool empty() const { return m_count == 0; }

 private:
  std::unique_ptr<ULONG[]> m_buffer;  // ULONG units keep the SWBLOCK aligned
  SWENTRY* m_entries = nullptr;
  ULONG m_count = 0;
};
