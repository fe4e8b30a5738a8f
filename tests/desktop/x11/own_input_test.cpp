// Keys the x11 desktop injects itself, recognised when the server hands them
// back: each expected key is taken once, from an XTest device only, oldest
// first, and an entry the server never answered lapses.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "desktop/x11/input/own_input.h"

namespace {

using os2::desktop::x11::OwnInput;
using Event = OwnInput::KeyEvent;
using namespace std::chrono_literals;

constexpr uint16_t kXTestKeyboard = 7;
constexpr uint16_t kRealKeyboard = 10;
constexpr uint8_t kMenu = 135;
constexpr uint8_t kA = 38;

struct Raw {
  uint16_t device;
  uint8_t keycode;
  Event event;
  int at_ms;
};

struct Case {
  std::string name;
  std::vector<std::pair<uint8_t, Event>> injected;  // at t0
  std::vector<Raw> raw;                             // what the server hands back
  std::vector<bool> ours;                           // take_key for each raw key
};

class X11OwnInput : public testing::TestWithParam<Case> {};

TEST_P(X11OwnInput, TakesExactlyTheKeysItInjected) {
  const Case& c = GetParam();
  OwnInput own;
  const uint16_t devices[] = {kXTestKeyboard};
  own.set_xtest_devices(devices, 1);
  const OwnInput::Clock::time_point t0{};
  for (const auto& [keycode, event] : c.injected) own.expect_key(keycode, event, t0);
  std::vector<bool> ours;
  for (const Raw& raw : c.raw) {
    ours.push_back(own.take_key(raw.device, raw.keycode, raw.event, t0 + std::chrono::milliseconds(raw.at_ms)));
  }
  EXPECT_EQ(ours, c.ours);
}

const int kLapsed = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(OwnInput::kLapse).count());

INSTANTIATE_TEST_SUITE_P(
    Cases, X11OwnInput,
    testing::Values(
        // The Menu key sent to another program comes back once: its press and
        // release are ours, the user's next tap of it is not.
        Case{"MenuTapTakenOnceThenTypedAgain",
             {{kMenu, Event::press}, {kMenu, Event::release}},
             {{kXTestKeyboard, kMenu, Event::press, 1},
              {kXTestKeyboard, kMenu, Event::release, 1},
              {kXTestKeyboard, kMenu, Event::press, 2},
              {kXTestKeyboard, kMenu, Event::release, 2}},
             {true, true, false, false}},
        // A real keyboard's key of the same code is the user's.
        Case{"RealKeyboardIsNeverOurs",
             {{kMenu, Event::press}},
             {{kRealKeyboard, kMenu, Event::press, 1}, {kXTestKeyboard, kMenu, Event::press, 2}},
             {false, true}},
        // Another client's XTest key of another code passes; ours still waits.
        Case{"OtherKeysOfXTestPass",
             {{kMenu, Event::press}},
             {{kXTestKeyboard, kA, Event::press, 1}, {kXTestKeyboard, kMenu, Event::press, 2}},
             {false, true}},
        // Press and release are told apart.
        Case{"ReleaseIsNotAPress",
             {{kA, Event::release}},
             {{kXTestKeyboard, kA, Event::press, 1}, {kXTestKeyboard, kA, Event::release, 1}},
             {false, true}},
        // Never handed back: the entry cannot hide a key long after.
        Case{"UnansweredEntryLapses",
             {{kMenu, Event::press}},
             {{kXTestKeyboard, kMenu, Event::press, kLapsed}},
             {false}},
        Case{"TwoTapsTwoTakes",
             {{kA, Event::press}, {kA, Event::release}, {kA, Event::press}, {kA, Event::release}},
             {{kXTestKeyboard, kA, Event::press, 1},
              {kXTestKeyboard, kA, Event::release, 1},
              {kXTestKeyboard, kA, Event::press, 1},
              {kXTestKeyboard, kA, Event::release, 1},
              {kXTestKeyboard, kA, Event::press, 1}},
             {true, true, true, true, false}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(X11OwnInputDevices, WithoutKnownXTestDevicesAnyDeviceMayCarryOurKey) {
  OwnInput own;
  own.expect_key(kMenu, Event::press);
  EXPECT_TRUE(own.take_key(kRealKeyboard, kMenu, Event::press));
  EXPECT_FALSE(own.take_key(kRealKeyboard, kMenu, Event::press));
}

TEST(X11OwnInputDevices, ForgetDropsEveryExpectedKey) {
  OwnInput own;
  own.expect_key(kMenu, Event::press);
  own.forget();
  EXPECT_FALSE(own.take_key(kXTestKeyboard, kMenu, Event::press));
}

TEST(X11OwnInputDevices, ManyInjectedKeysKeepTheNewest) {
  // More keys than the list holds (a long WM_CHAR burst whose keys came back
  // late): the newest are still recognised.
  OwnInput own;
  for (int i = 0; i < 100; ++i) own.expect_key(static_cast<uint8_t>(10 + i), Event::press);
  EXPECT_TRUE(own.take_key(kXTestKeyboard, 10 + 99, Event::press));
  EXPECT_FALSE(own.take_key(kXTestKeyboard, 10, Event::press));
}

}  // namespace
