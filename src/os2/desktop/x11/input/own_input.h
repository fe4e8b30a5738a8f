// Keys this process injects through XTest, recognised when the server hands
// them back. XInput's raw events carry every XTest key, the process's own
// included; a key the layer sends to another program (the Menu key of a
// context menu, a WM_CHAR) must not reach the process's own input hooks as if
// the user had typed it: a macro on the Menu key that sends the Menu key would
// run for ever. Other clients' XTest keys (xdotool) still count as typed.
//
// The injecting thread says which key it sends before the request goes out;
// the reader takes the first matching raw key from an XTest device off the
// list. An entry the server never hands back (reading stopped meanwhile)
// lapses after a while, so it cannot hide a later key of another client.
// Pure apart from learn_xtest_devices: no allocation after construction, so
// the key path stays free of it.
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace os2::desktop::x11 {

class OwnInput {
 public:
  using Clock = std::chrono::steady_clock;
  // Longer than any wait of the injecting side for the server.
  static constexpr auto kLapse = std::chrono::seconds(10);

  enum class KeyEvent : uint8_t { press, release };

  // Any thread, before the XTest request is sent.
  void expect_key(uint8_t keycode, KeyEvent event, Clock::time_point now = Clock::now());

  // Reader thread: true when the raw key from source_device is one this
  // process injected (it is then forgotten).
  bool take_key(uint16_t source_device, uint8_t keycode, KeyEvent event, Clock::time_point now = Clock::now());

  // The XTest slave keyboards ("... XTEST keyboard"); until known, a key from
  // any device can be ours.
  void set_xtest_devices(const uint16_t* devices, size_t count);
  void learn_xtest_devices(xcb_connection_t* xcb);

  // Drops every expected key (reading stopped: the server sends none of them).
  void forget();

 private:
  bool from_xtest(uint16_t device) const;

  struct Expected {
    Clock::time_point lapses;
    uint64_t sequence = 0;  // the oldest match is taken first
    uint8_t keycode = 0;
    KeyEvent event = KeyEvent::press;
    bool used = false;
  };
  static constexpr size_t kCapacity = 64;
  static constexpr size_t kMaxDevices = 8;

  mutable std::mutex m_mutex;
  std::array<Expected, kCapacity> m_expected{};
  uint64_t m_sequence = 0;
  std::array<uint16_t, kMaxDevices> m_devices{};
  size_t m_device_count = 0;
};

}  // namespace os2::desktop::x11
