// The desktop that was chosen but could not be opened. WinInitialize fails on
// it, so programs take their start-up failure path; what they do on that path
// still works: boxes go to standard error and the event log, beeps are logged
// and take their time. There are no keys, no switch list and no pointer.
#pragma once

#include <string>

#include "desktop/backend.h"

namespace os2::desktop {

class UnopenedBackend final : public Backend {
 public:
  explicit UnopenedBackend(std::string name) : m_name(std::move(name)) {}

  std::string_view name() const override { return m_name; }
  std::string desktop_identity() override { return m_name + ":unopened"; }

  ULONG message_box(const MessageBoxRequest& request) override;
  void beep(ULONG frequency, ULONG duration) override;

  POINTL pointer_position() override { return POINTL{0, 0}; }
  void set_pointer_position(POINTL /*position*/) override {}

  void start_keyboard() override {}
  void stop_keyboard() override {}

  HSWITCH add_switch_entry(const SWCNTRL& /*control*/) override { return NULLHANDLE; }
  bool remove_switch_entry(HSWITCH /*handle*/) override { return false; }
  std::vector<SWENTRY> switch_entries() override { return {}; }
  bool query_switch_entry(HSWITCH /*handle*/, SWCNTRL& /*control*/) override { return false; }
  bool change_switch_entry(HSWITCH /*handle*/, const SWCNTRL& /*control*/) override { return false; }
  bool switch_to(HSWITCH /*handle*/) override { return false; }

 private:
  std::string m_name;
};

}  // namespace os2::desktop
