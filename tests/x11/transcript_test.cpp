// The key transcripts of tests/desktop/transcripts played on a real display:
// each record becomes an XTest key event (X keycode = evdev code + 8), the x11
// desktop reads it through XInput 2 and hands a WM_CHAR to the HK_INPUT hook,
// and the same runner as the memory desktop's compares the messages.
//
// What a server cannot be made to send is not played: values other than
// press and release (the server's own repeats are time-driven and carry no
// raw events), a press of a key already down, a release of a key not down
// (the server drops both), "reset", and codes above 247 (X keycodes end at
// 255). A transcript with such records in its flow is skipped whole; codes
// that cannot be sent and that must give nothing are left out.
//
// Characters come from the server's keyboard layout on x11, so they (and
// the CHAR flag) are not compared here; scan code, the other flags, repeat
// count and virtual key are. The transcripts assume no lock is on: the locks
// a lock key turns on are turned off again after its release.
#include <gtest/gtest.h>
#include <os2/pm.h>

#include <algorithm>
#include <iterator>
#include <bitset>
#include <memory>
#include <mutex>
#include <vector>

#include "support/scoped_env.h"
#include "transcript_runner.h"
#include "wait_for.h"
#include "x_session.h"
#include "xtest_injector.h"

namespace x11_test {
namespace {

using os2::desktop::KeyMessage;

constexpr int kHighestSendableCode = 255 - 8;
constexpr uint16_t kLeftShift = 42;  // probe key: no character, leaves nothing held
constexpr uint16_t kLockKeys[] = {58, 69, 70};  // Caps Lock, Num Lock, Scroll Lock

std::mutex g_mutex;
std::vector<KeyMessage> g_messages;

BOOL record_hook(HAB, PQMSG message, ULONG) {
  if (message->msg != WM_CHAR) return FALSE;
  std::lock_guard lock(g_mutex);
  g_messages.push_back({static_cast<ULONG>(LONGFROMMP(message->mp1)), static_cast<ULONG>(LONGFROMMP(message->mp2))});
  return TRUE;
}

PFN hook_address() { return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(record_hook)); }

size_t message_count() {
  std::lock_guard lock(g_mutex);
  return g_messages.size();
}

// Why the transcript cannot be played through a server, or "" when it can.
// Steps left out (codes the server has no keycode for, giving nothing) are
// removed from steps.
std::string unplayable(std::vector<transcript::Step>& steps) {
  std::bitset<kHighestSendableCode + 1> down;
  std::vector<transcript::Step> playable;
  for (const transcript::Step& step : steps) {
    const std::string where = " (line " + std::to_string(step.line) + ")";
    if (step.kind != transcript::Step::Kind::evdev) return "raw-event transcripts run on the pure stream only" + where;
    if (step.reset) return "\"reset\" cannot be sent to a server" + where;
    if (step.value != 0 && step.value != 1) return "value " + std::to_string(step.value) + where;
    if (step.code > kHighestSendableCode) {
      if (!step.expected.none) return "code " + std::to_string(step.code) + " has no X keycode" + where;
      continue;
    }
    if (step.value == 1 && down[step.code]) return "press of a key already down" + where;
    if (step.value == 0 && !down[step.code]) return "release of a key not down" + where;
    down[step.code] = step.value == 1;
    playable.push_back(step);
  }
  steps = playable;
  return {};
}

// One display and one layer for the whole program: the layer opens its
// desktop once per process.
class X11Transcript : public testing::TestWithParam<std::filesystem::path> {
 protected:
  static void SetUpTestSuite() {
    if (XSession::missing_tools()) return;
    s_session = std::make_unique<XSession>();
    s_display = std::make_unique<test_support::ScopedEnv>("DISPLAY", s_session->display());
    s_desktop = std::make_unique<test_support::ScopedEnv>("OS2_DESKTOP", "x11");
    s_hab = WinInitialize(0);
    if (s_hab == NULLHANDLE) return;
    s_hmq = WinCreateMsgQueue(s_hab, 0);
    s_injector = std::make_unique<XTestInjector>(s_session->display());
    if (!WinSetHook(s_hab, NULLHANDLE, HK_INPUT, hook_address(), 0)) return;
    // The hook reads keys once the server has taken the selection: tap a
    // key without a character until one arrives.
    s_reading = wait_for([] {
      s_injector->tap(kLeftShift + 8);
      s_injector->sync();
      return wait_for([] { return message_count() >= 2; }, std::chrono::milliseconds(200));
    });
    wait_for([] { return message_count() % 2 == 0; }, std::chrono::seconds(2));
  }
  static void TearDownTestSuite() {
    if (s_hab != NULLHANDLE) {
      WinReleaseHook(s_hab, NULLHANDLE, HK_INPUT, hook_address(), 0);
      if (s_hmq != NULLHANDLE) WinDestroyMsgQueue(s_hmq);
      WinTerminate(s_hab);
    }
    s_injector.reset();
    s_session.reset();
    s_desktop.reset();
    s_display.reset();
  }
  void SetUp() override {
    if (auto missing = XSession::missing_tools()) GTEST_SKIP() << *missing;
    ASSERT_NE(s_hab, NULLHANDLE) << "WinInitialize failed on the x11 desktop";
    ASSERT_TRUE(s_reading) << "no key reached the HK_INPUT hook";
  }

  static inline std::unique_ptr<XSession> s_session;
  static inline std::unique_ptr<test_support::ScopedEnv> s_display, s_desktop;
  static inline std::unique_ptr<XTestInjector> s_injector;
  static inline HAB s_hab = NULLHANDLE;
  static inline HMQ s_hmq = NULLHANDLE;
  static inline bool s_reading = false;
};

TEST_P(X11Transcript, GivesTheExpectedMessages) {
  std::vector<transcript::Step> steps;
  try {
    steps = transcript::parse_transcript(GetParam());
  } catch (const std::exception& error) {
    FAIL() << error.what();
  }
  if (std::string why = unplayable(steps); !why.empty()) GTEST_SKIP() << "not sendable through XTest: " << why;

  s_injector->clear_locks();
  size_t first;
  {
    std::lock_guard lock(g_mutex);
    first = g_messages.size();
  }
  // Messages arrive in the order of the records; each expected one is waited
  // for, so one that never comes ends the run (the rest shows as missing).
  std::vector<std::optional<KeyMessage>> actual(steps.size());
  size_t expected_count = 0;
  for (size_t index = 0; index < steps.size(); ++index) {
    const transcript::Step& step = steps[index];
    const uint8_t keycode = static_cast<uint8_t>(step.code + 8);
    if (step.value == 1) {
      s_injector->press(keycode);
    } else {
      s_injector->release(keycode);
    }
    s_injector->sync();
    if (step.value == 0 && std::find(std::begin(kLockKeys), std::end(kLockKeys), step.code) != std::end(kLockKeys)) {
      s_injector->clear_locks();
    }
    if (step.expected.none) continue;
    ++expected_count;
    if (!wait_for([&] { return message_count() >= first + expected_count; })) break;
    std::lock_guard lock(g_mutex);
    actual[index] = g_messages[first + expected_count - 1];
  }
  const std::string report = transcript::mismatch_report(GetParam(), steps, actual, {.characters = false});
  if (!report.empty()) ADD_FAILURE() << report;
}

std::string transcript_name(const testing::TestParamInfo<std::filesystem::path>& info) {
  return transcript::test_name(info.param);
}

INSTANTIATE_TEST_SUITE_P(Keyboard, X11Transcript, testing::ValuesIn(transcript::transcript_files()), transcript_name);

}  // namespace
}  // namespace x11_test
