// Placeholder until the real switch list lands: every call fails.
#include "desktop/x11/client_windows.h"

namespace os2::desktop::x11 {

ClientWindows::ClientWindows(Connection& connection) : m_connection(connection) {}

bool ClientWindows::handle_event(const xcb_generic_event_t* /*event*/) { return false; }

HSWITCH ClientWindows::add_switch_entry(const SWCNTRL& /*control*/) { return NULLHANDLE; }

bool ClientWindows::remove_switch_entry(HSWITCH /*handle*/) { return false; }

std::vector<SWENTRY> ClientWindows::switch_entries() { return {}; }

bool ClientWindows::query_switch_entry(HSWITCH /*handle*/, SWCNTRL& /*control*/) { return false; }

bool ClientWindows::change_switch_entry(HSWITCH /*handle*/, const SWCNTRL& /*control*/) { return false; }

bool ClientWindows::switch_to(HSWITCH /*handle*/) { return false; }

}  // namespace os2::desktop::x11
