// HK_INPUT hooks: the order they are called in, swallowing, edits, and the
// keyboard reader they switch on and off. Keys come in through the memory
// desktop's in-process feed, as from a device.
#include <os2/testing/memory_desktop.h>
#include <os2/testing/pm_testing.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "pm_test_support.h"

namespace pm_test {
namespace {

constexpr uint16_t kEvdevA = 30;
constexpr uint16_t kEvdevLeftShift = 42;

struct HookCall {
  int hook;
  HAB hab;
  QMSG message;
};

std::vector<HookCall> g_calls;
int g_swallower = 0;            // hook number that answers TRUE
USHORT g_replacement_char = 0;  // hook 1 changes the character to this

BOOL record_call(int hook, HAB hab, PQMSG message) {
  g_calls.push_back({hook, hab, *message});
  if (hook == 1 && g_replacement_char != 0) {
    message->mp2 = MPFROM2SHORT(g_replacement_char, SHORT2FROMMP(message->mp2));
  }
  return hook == g_swallower ? TRUE : FALSE;
}

BOOL first_hook(HAB hab, PQMSG message, ULONG) { return record_call(1, hab, message); }
BOOL second_hook(HAB hab, PQMSG message, ULONG) { return record_call(2, hab, message); }
BOOL third_hook(HAB hab, PQMSG message, ULONG) { return record_call(3, hab, message); }

PFN as_pfn(PFNINPUTHOOK hook) { return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(hook)); }

class Hooks : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    g_calls.clear();
    g_swallower = 0;
    g_replacement_char = 0;
    os2::testing::reset_keyboard_state();
    // Each test starts and ends with the keyboard stopped at the last release.
    os2::testing::set_keyboard_grace_period(std::chrono::milliseconds(0));
    m_focus = create(HWND_DESKTOP);
    WinSetFocus(HWND_DESKTOP, m_focus);
    pump();
    Recorder::instance().clear();
  }
  void TearDown() override {
    for (auto [hmq, hook] : m_installed) WinReleaseHook(m_hab, hmq, HK_INPUT, as_pfn(hook), NULLHANDLE);
    os2::testing::set_keyboard_grace_period(std::chrono::milliseconds(5000));
    PmTest::TearDown();
  }
  void install(HMQ hmq, PFNINPUTHOOK hook) {
    ASSERT_TRUE(WinSetHook(m_hab, hmq, HK_INPUT, as_pfn(hook), NULLHANDLE));
    m_installed.insert(m_installed.begin(), {hmq, hook});
  }
  std::vector<int> order() const {
    std::vector<int> list;
    for (const HookCall& call : g_calls) list.push_back(call.hook);
    return list;
  }
  std::vector<Seen> chars() {
    std::vector<Seen> list;
    for (const Seen& seen : Recorder::instance().take()) {
      if (seen.msg == WM_CHAR) list.push_back(seen);
    }
    return list;
  }

  HWND m_focus = NULLHANDLE;
  std::vector<std::pair<HMQ, PFNINPUTHOOK>> m_installed;
};

TEST_F(Hooks, QueueHooksComeFirstAndTheNewestOfEachFirst) {
  install(NULLHANDLE, third_hook);
  install(NULLHANDLE, second_hook);
  install(HMQ_CURRENT, first_hook);
  ASSERT_TRUE(os2::testing::feed_key_event(kEvdevA, 1));
  EXPECT_EQ(order(), (std::vector<int>{1, 2, 3}));
  for (const HookCall& call : g_calls) {
    EXPECT_EQ(call.hab, m_hab);
    EXPECT_EQ(call.message.msg, static_cast<ULONG>(WM_CHAR));
    EXPECT_EQ(call.message.hwnd, m_focus) << "addressed to the focus window";
  }
  pump();
  std::vector<Seen> posted = chars();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].hwnd, m_focus);
  EXPECT_EQ(posted[0].mp1, g_calls[0].message.mp1);
}

TEST_F(Hooks, ASwallowingHookEndsTheChainAndNothingIsPosted) {
  install(NULLHANDLE, third_hook);
  install(NULLHANDLE, second_hook);
  g_swallower = 2;
  os2::testing::feed_key_event(kEvdevA, 1);
  EXPECT_EQ(order(), (std::vector<int>{2}));
  pump();
  EXPECT_TRUE(chars().empty());
}

TEST_F(Hooks, EditsPassToLaterHooksAndTheWindow) {
  install(NULLHANDLE, second_hook);
  install(NULLHANDLE, first_hook);
  g_replacement_char = 'z';
  os2::testing::feed_key_event(kEvdevA, 1);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(SHORT1FROMMP(g_calls[1].message.mp2), 'z');
  pump();
  std::vector<Seen> posted = chars();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(SHORT1FROMMP(posted[0].mp2), 'z');
}

TEST_F(Hooks, WithoutFocusHooksRunButNothingIsPosted) {
  install(NULLHANDLE, first_hook);
  WinSetFocus(HWND_DESKTOP, NULLHANDLE);
  os2::testing::feed_key_event(kEvdevA, 1);
  EXPECT_EQ(order(), (std::vector<int>{1}));
  EXPECT_EQ(g_calls[0].message.hwnd, NULLHANDLE);
  pump();
  EXPECT_TRUE(chars().empty());
}

TEST_F(Hooks, SystemHooksRunTheKeyboardReader) {
  size_t before = os2::testing::system_hook_count();
  ASSERT_EQ(before, 0u);
  EXPECT_FALSE(os2::testing::keyboard_started());
  install(HMQ_CURRENT, first_hook);
  EXPECT_FALSE(os2::testing::keyboard_started()) << "a queue hook reads no devices";
  install(NULLHANDLE, second_hook);
  install(NULLHANDLE, third_hook);
  EXPECT_TRUE(os2::testing::keyboard_started());
  EXPECT_EQ(os2::testing::system_hook_count(), 2u);
  EXPECT_TRUE(WinReleaseHook(m_hab, NULLHANDLE, HK_INPUT, as_pfn(second_hook), NULLHANDLE));
  EXPECT_TRUE(os2::testing::keyboard_started());
  EXPECT_TRUE(WinReleaseHook(m_hab, NULLHANDLE, HK_INPUT, as_pfn(third_hook), NULLHANDLE));
  EXPECT_FALSE(os2::testing::keyboard_started());
  m_installed.pop_back();
  m_installed.pop_back();
  EXPECT_FALSE(WinReleaseHook(m_hab, NULLHANDLE, HK_INPUT, as_pfn(third_hook), NULLHANDLE)) << "not installed";
  EXPECT_FALSE(WinReleaseHook(m_hab, NULLHANDLE, HK_INPUT, as_pfn(first_hook), NULLHANDLE))
      << "installed on the queue, not the system";
  EXPECT_FALSE(WinSetHook(m_hab, NULLHANDLE, HK_SENDMSG, as_pfn(first_hook), NULLHANDLE));
  EXPECT_EQ(last_error(), error_id(PMERR_PARAMETER_OUT_OF_RANGE));
  EXPECT_FALSE(WinSetHook(m_hab, 0x20010999, HK_INPUT, as_pfn(first_hook), NULLHANDLE));
  EXPECT_EQ(last_error(), error_id(PMERR_INVALID_HMQ));
}


// Keys typed while a program replaces its hook wait for the next one. When
// more come than can wait, presses go with their releases, never a release
// alone: a modifier held down before stays held only until it comes up.
std::mutex g_strokes_mutex;
std::vector<std::pair<UCHAR, bool>> g_strokes;  // scan code, released

BOOL stroke_hook(HAB, PQMSG message, ULONG) {
  std::lock_guard lock(g_strokes_mutex);
  g_strokes.emplace_back(CHAR4FROMMP(message->mp1), (SHORT1FROMMP(message->mp1) & KC_KEYUP) != 0);
  return TRUE;
}

std::vector<std::pair<UCHAR, bool>> strokes() {
  std::lock_guard lock(g_strokes_mutex);
  return g_strokes;
}

TEST_F(Hooks, AFloodWhileNoHookIsInstalledDropsNoReleaseAlone) {
  os2::testing::set_keyboard_grace_period(std::chrono::milliseconds(5000));
  { std::lock_guard lock(g_strokes_mutex); g_strokes.clear(); }
  ASSERT_TRUE(WinSetHook(m_hab, NULLHANDLE, HK_INPUT, as_pfn(stroke_hook), NULLHANDLE));
  os2::testing::feed_key_event(kEvdevLeftShift, 1);
  ASSERT_TRUE(WinReleaseHook(m_hab, NULLHANDLE, HK_INPUT, as_pfn(stroke_hook), NULLHANDLE));
  constexpr int kTaps = 3000;  // more keys than can wait
  for (int tap = 0; tap < kTaps; ++tap) {
    os2::testing::feed_key_event(kEvdevA, 1);
    os2::testing::feed_key_event(kEvdevA, 0);
  }
  os2::testing::feed_key_event(kEvdevLeftShift, 0);
  ASSERT_TRUE(WinSetHook(m_hab, NULLHANDLE, HK_INPUT, as_pfn(stroke_hook), NULLHANDLE));
  m_installed.insert(m_installed.begin(), {NULLHANDLE, stroke_hook});
  // The shift's release came last; the held keys reach the hook in order.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const auto last_seen = [] {
    const auto seen = strokes();
    return !seen.empty() && seen.back() == std::pair<UCHAR, bool>{0x2A, true};
  };
  while (!last_seen() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(last_seen());
  const auto seen = strokes();
  // Every release follows its own press; the shift comes up.
  std::map<UCHAR, bool> down;
  int taps = 0;
  for (const auto& [scan, released] : seen) {
    if (released) {
      EXPECT_TRUE(down[scan]) << "a release without its press, scan code " << int(scan);
      taps += scan == 0x1E ? 1 : 0;
    }
    down[scan] = !released;
  }
  EXPECT_FALSE(down[0x2A]) << "the shift stays held";
  EXPECT_GT(taps, 1500) << "a few thousand keys wait";
  EXPECT_LT(taps, kTaps) << "the flood was cut";
  // The keyboard stops at the release in TearDown, as after every test.
  os2::testing::set_keyboard_grace_period(std::chrono::milliseconds(0));
}

// Held keys at the edges of their limit: presses and repeats are held while
// more places are free than the 256 kept for releases (4096 - 256 = 3840
// downs); the next down is dropped, a dropped press takes its release along,
// and a release always finds room.
constexpr uint16_t kEvdevB = 48;
constexpr UCHAR kScanA = 0x1E;
constexpr UCHAR kScanB = 0x30;

struct HeldLimitCase {
  const char* name;
  int repeats;       // of A, after its press, while no hook is installed
  bool tap_b;        // then B pressed and released
  int downs_of_a;    // A's press and repeats the next hook sees
  int strokes_of_b;  // B's press and release it sees
};

class HeldKeyLimit : public Hooks, public testing::WithParamInterface<HeldLimitCase> {};

TEST_P(HeldKeyLimit, KeepsTheLastThatFitsAndDropsTheNext) {
  const HeldLimitCase& c = GetParam();
  os2::testing::set_keyboard_grace_period(std::chrono::milliseconds(5000));
  { std::lock_guard lock(g_strokes_mutex); g_strokes.clear(); }
  ASSERT_TRUE(WinSetHook(m_hab, NULLHANDLE, HK_INPUT, as_pfn(stroke_hook), NULLHANDLE));
  ASSERT_TRUE(WinReleaseHook(m_hab, NULLHANDLE, HK_INPUT, as_pfn(stroke_hook), NULLHANDLE));
  os2::testing::feed_key_event(kEvdevA, 1);
  for (int repeat = 0; repeat < c.repeats; ++repeat) os2::testing::feed_key_event(kEvdevA, 2);
  if (c.tap_b) {
    os2::testing::feed_key_event(kEvdevB, 1);
    os2::testing::feed_key_event(kEvdevB, 0);
  }
  os2::testing::feed_key_event(kEvdevA, 0);
  install(NULLHANDLE, stroke_hook);
  const auto last_seen = [] {
    const auto seen = strokes();
    return !seen.empty() && seen.back() == std::pair<UCHAR, bool>{kScanA, true};
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!last_seen() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(last_seen()) << "A's release is never dropped";
  int downs_of_a = 0;
  int strokes_of_b = 0;
  for (const auto& [scan, released] : strokes()) {
    if (scan == kScanA && !released) ++downs_of_a;
    if (scan == kScanB) ++strokes_of_b;
  }
  EXPECT_EQ(downs_of_a, c.downs_of_a);
  EXPECT_EQ(strokes_of_b, c.strokes_of_b);
  os2::testing::set_keyboard_grace_period(std::chrono::milliseconds(0));
}

INSTANTIATE_TEST_SUITE_P(
    Edges, HeldKeyLimit,
    testing::Values(HeldLimitCase{"LastDownThatFits", 3838, true, 3839, 2},
                    HeldLimitCase{"PressPastTheLimitGoesWithItsRelease", 3839, true, 3840, 0},
                    HeldLimitCase{"RepeatPastTheLimitIsDropped", 3840, false, 3840, 0}),
    [](const testing::TestParamInfo<HeldLimitCase>& info) { return std::string(info.param.name); });

// A key that waited longer than the grace period is not handed to the next
// hook (its release goes with it); one that came within it is.
TEST_F(Hooks, KeysOlderThanTheGracePeriodAreNotHandedOn) {
  os2::testing::set_keyboard_grace_period(std::chrono::milliseconds(5000));
  { std::lock_guard lock(g_strokes_mutex); g_strokes.clear(); }
  ASSERT_TRUE(WinSetHook(m_hab, NULLHANDLE, HK_INPUT, as_pfn(stroke_hook), NULLHANDLE));
  ASSERT_TRUE(WinReleaseHook(m_hab, NULLHANDLE, HK_INPUT, as_pfn(stroke_hook), NULLHANDLE));
  os2::testing::feed_key_event(kEvdevA, 1);
  os2::testing::feed_key_event(kEvdevA, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // A is now three times older than the grace period; the keyboard, stopped
  // only at the grace period taken at the release, is still read.
  os2::testing::set_keyboard_grace_period(std::chrono::milliseconds(500));
  os2::testing::feed_key_event(kEvdevB, 1);
  os2::testing::feed_key_event(kEvdevB, 0);
  install(NULLHANDLE, stroke_hook);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (strokes().size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // nothing after B comes
  const std::vector<std::pair<UCHAR, bool>> expected{{kScanB, false}, {kScanB, true}};
  EXPECT_EQ(strokes(), expected);
  os2::testing::set_keyboard_grace_period(std::chrono::milliseconds(0));
}

}  // namespace
}  // namespace pm_test
