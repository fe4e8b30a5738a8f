#include "switchlist_snapshot.h"

#include <algorithm>
#include <cstddef>

static_assert(sizeof(SWENTRY) == 100);
static_assert(offsetof(SWBLOCK, aswentry) == sizeof(ULONG));

SwitchListSnapshot::SwitchListSnapshot(HAB hab) {
  const ULONG capacity = WinQuerySwitchList(hab, nullptr, 0);
  const ULONG size = capacity * sizeof(SWENTRY) + sizeof(ULONG);
  m_buffer = std::make_unique<ULONG[]>(size / sizeof(ULONG));
  auto* block = reinterpret_cast<PSWBLOCK>(m_buffer.get());
  const ULONG stored = WinQuerySwitchList(hab, block, size);
  // The reply counts the entries of the list as it is now, which may be more
  // than the buffer holds; only entries inside the buffer are used.
  m_count = std::min({stored, capacity, block->cswentry});
  m_entries = reinterpret_cast<SWENTRY*>(reinterpret_cast<std::byte*>(block) + offsetof(SWBLOCK, aswentry));
}
