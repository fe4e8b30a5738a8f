// chordlet on a real display: keys injected through XTest run the macros of
// its profile, in release mode and in press mode, as the dispatcher's table
// says: a chord, a lone logo key, a key held long enough to repeat, a key
// without its modifier.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "chordlet_x11.h"
#include "fixture_window.h"
#include "wait_for.h"
#include "wm_peers.h"
#include "x_session.h"
#include "xtest_injector.h"

namespace x11_test {
namespace {

enum class Mode { kRelease, kPress };

// chordlet starts minimised, as a daemon, so its window never has the focus
// and the keys are typed elsewhere.
std::string profile(Mode mode) {
  return std::string(R"ini([MODIFIERS]
LWin = int 0
[PLUGINS]
[KEYS]
LWin&d = "Record('chord')"
LWin = "Record('lone')"
[PARAMETERS]
X = int 10
Y = int 10
XSIZE = int 200
YSIZE = int 100
MINIMIZED = int 1
HIDE = int 0
ONKEYPRESS = int )ini") + (mode == Mode::kPress ? "1" : "0") + "\n";
}

class ChordletKeys : public X11Test, public testing::WithParamInterface<Mode> {};

struct KeyCase {
  const char* name;
  const char* script;  // x11-inject steps
  std::vector<std::string> calls;
};

TEST_P(ChordletKeys, InjectedKeysRunTheirMacros) {
  ChordletX11 chordlet(session(), profile(GetParam()));
  ASSERT_TRUE(chordlet.start()) << chordlet.errors();
  // The keys are typed into another program's window, which has the focus.
  FixtureWindow other(WindowSpec{}, session().dir().file("other.rec"));
  run_command({"wmctrl", "-i", "-a", hex_id(other.id())});
  ASSERT_TRUE(wait_for([&] { return active_window() == other.id(); }));

  // Logo key 133, d 40, s 39. The same results in both modes; what differs
  // is when the action starts (press or release of d).
  const std::vector<KeyCase> cases = {
      {"chord", "+133 40 -133", {"Record(chord)"}},
      {"lone logo key", "133", {"Record(lone)"}},
      {"d without the logo key", "40", {}},
      {"logo key with another key between", "+133 39 -133", {}},
      {"chord twice", "+133 40 40 -133", {"Record(chord)", "Record(chord)"}},
      // Alt+X (Alt_L 64, x 53) typed into another program: a key no hook
      // took is not chordlet's, so its window's accelerator (E~xit) stays put.
      {"Alt+X typed elsewhere", "+64 53 -64", {}},
  };
  size_t seen = 0;
  for (const KeyCase& key_case : cases) {
    SCOPED_TRACE(key_case.name);
    chordlet.injector().run(key_case.script);
    ASSERT_TRUE(chordlet.fence()) << chordlet.errors();
    const std::vector<std::string> all = chordlet.call_texts();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(seen), all.end()), key_case.calls);
    seen = all.size();
  }
  EXPECT_EQ(chordlet.stop(), 0) << chordlet.errors();
}

TEST_P(ChordletKeys, KeyHeldUntilItRepeatsRunsItsMacroOnce) {
  // The chord's keys are kept from the focused window, so its repeats show
  // there only with the chord's modifier left out: s, not claimed, is held
  // until the window has its repeats, then the chord is held as long.
  FixtureWindow window(WindowSpec{}, session().dir().file("window.rec"));
  ASSERT_TRUE(window.wait_for_event("focus-in"));
  ChordletX11 chordlet(session(), profile(GetParam()));
  ASSERT_TRUE(chordlet.start()) << chordlet.errors();

  XTestInjector& keys = chordlet.injector();
  auto presses_of = [&](uint8_t key) {
    size_t count = 0;
    for (const Record& r : window.records("key-press")) count += r.number("keycode") == key;
    return count;
  };
  const auto started = std::chrono::steady_clock::now();
  keys.press(keycode::kS);
  keys.sync();
  ASSERT_TRUE(wait_for([&] { return presses_of(keycode::kS) >= 3; })) << window.record_text();
  keys.release(keycode::kS);
  keys.sync();
  const auto repeating_after = std::chrono::steady_clock::now() - started;

  keys.press(keycode::kSuperL);
  keys.press(keycode::kD);
  keys.sync();
  if (GetParam() == Mode::kPress) {
    // Press mode runs the macro at the first press, with d still down.
    EXPECT_TRUE(chordlet.wait_for_calls(1));
  }
  std::this_thread::sleep_for(repeating_after);  // as long as s took to repeat
  keys.release(keycode::kD);
  keys.release(keycode::kSuperL);
  keys.sync();
  ASSERT_TRUE(chordlet.fence()) << chordlet.errors();
  EXPECT_EQ(chordlet.call_texts(), std::vector<std::string>{"Record(chord)"});
  EXPECT_EQ(presses_of(keycode::kD), 0u) << window.record_text();
}

INSTANTIATE_TEST_SUITE_P(Modes, ChordletKeys, testing::Values(Mode::kRelease, Mode::kPress),
                         [](const testing::TestParamInfo<Mode>& info) {
                           return std::string(info.param == Mode::kPress ? "PressMode" : "ReleaseMode");
                         });

}  // namespace
}  // namespace x11_test
