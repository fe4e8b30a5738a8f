#include "desktop/x11/input/own_input.h"

#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace os2::desktop::x11 {
namespace {

// The X server names the keyboard half of each master's XTest device pair so.
constexpr std::string_view kXTestKeyboardSuffix = "XTEST keyboard";

}  // namespace

void OwnInput::expect_key(uint8_t keycode, KeyEvent event, Clock::time_point now) {
  std::lock_guard lock(m_mutex);
  // A free or lapsed slot, else the oldest one.
  Expected* slot = &m_expected[0];
  for (Expected& entry : m_expected) {
    if (!entry.used || entry.lapses <= now) {
      slot = &entry;
      break;
    }
    if (entry.sequence < slot->sequence) slot = &entry;
  }
  *slot = Expected{now + kLapse, ++m_sequence, keycode, event, true};
}

bool OwnInput::take_key(uint16_t source_device, uint8_t keycode, KeyEvent event, Clock::time_point now) {
  std::lock_guard lock(m_mutex);
  if (!from_xtest(source_device)) return false;
  Expected* oldest = nullptr;
  for (Expected& entry : m_expected) {
    if (!entry.used) continue;
    if (entry.lapses <= now) {
      entry.used = false;
      continue;
    }
    if (entry.keycode != keycode || entry.event != event) continue;
    if (oldest == nullptr || entry.sequence < oldest->sequence) oldest = &entry;
  }
  if (oldest == nullptr) return false;
  oldest->used = false;
  return true;
}

void OwnInput::set_xtest_devices(const uint16_t* devices, size_t count) {
  std::lock_guard lock(m_mutex);
  m_device_count = std::min(count, kMaxDevices);
  std::copy_n(devices, m_device_count, m_devices.begin());
}

void OwnInput::learn_xtest_devices(xcb_connection_t* xcb) {
  auto* reply = xcb_input_xi_query_device_reply(xcb, xcb_input_xi_query_device(xcb, XCB_INPUT_DEVICE_ALL), nullptr);
  if (reply == nullptr) return;
  std::array<uint16_t, kMaxDevices> found{};
  size_t count = 0;
  for (auto it = xcb_input_xi_query_device_infos_iterator(reply); it.rem > 0 && count < kMaxDevices;
       xcb_input_xi_device_info_next(&it)) {
    if (it.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD) continue;
    const std::string_view name(xcb_input_xi_device_info_name(it.data),
                                static_cast<size_t>(xcb_input_xi_device_info_name_length(it.data)));
    if (name.ends_with(kXTestKeyboardSuffix)) found[count++] = it.data->deviceid;
  }
  std::free(reply);
  set_xtest_devices(found.data(), count);
}

void OwnInput::forget() {
  std::lock_guard lock(m_mutex);
  for (Expected& entry : m_expected) entry.used = false;
}

bool OwnInput::from_xtest(uint16_t device) const {
  if (m_device_count == 0) return true;
  return std::find(m_devices.begin(), m_devices.begin() + static_cast<std::ptrdiff_t>(m_device_count), device) !=
         m_devices.begin() + static_cast<std::ptrdiff_t>(m_device_count);
}

}  // namespace os2::desktop::x11
