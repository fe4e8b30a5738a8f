// Placeholder: the switch list of the x11 desktop (the window manager's client
// list plus this process's own entries) and other programs' windows. This
// stub only has the Backend switch-list signatures and fails every call; the
// real class replaces it.
#pragma once

#include <os2/pm.h>
#include <xcb/xcb.h>

#include <vector>

#include "desktop/x11/connection.h"

namespace os2::desktop::x11 {

class ClientWindows {
 public:
  explicit ClientWindows(Connection& connection);

  // Registered as an event handler.
  bool handle_event(const xcb_generic_event_t* event);

  HSWITCH add_switch_entry(const SWCNTRL& control);
  bool remove_switch_entry(HSWITCH handle);
  std::vector<SWENTRY> switch_entries();
  bool query_switch_entry(HSWITCH handle, SWCNTRL& control);
  bool change_switch_entry(HSWITCH handle, const SWCNTRL& control);
  bool switch_to(HSWITCH handle);

 private:
  Connection& m_connection;
};

}  // namespace os2::desktop::x11
