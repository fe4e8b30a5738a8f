// A switch list kept in the process: entries in the order they were added,
// handles never reused, safe to use from any thread.
#pragma once

#include <os2/pm.h>

#include <mutex>
#include <optional>
#include <vector>

#include "desktop/desktop_export.h"

namespace os2::desktop {

class OS2_DESKTOP_EXPORT SwitchList {
 public:
  HSWITCH add(const SWCNTRL& control);
  bool remove(HSWITCH handle);
  bool change(HSWITCH handle, const SWCNTRL& control);
  std::optional<SWCNTRL> find(HSWITCH handle) const;
  std::vector<SWENTRY> entries() const;
  // Drops every entry; their handles stay invalid.
  void clear();

 private:
  std::vector<SWENTRY>::iterator locate(HSWITCH handle);

  mutable std::mutex m_mutex;
  std::vector<SWENTRY> m_entries;
  HSWITCH m_last_handle = 0;
};

}  // namespace os2::desktop
