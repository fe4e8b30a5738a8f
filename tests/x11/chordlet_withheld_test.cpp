// chordlet's chords are kept from the other programs on a real display: a
// focused fixture window records every key it receives, while keys are
// typed as a person would (through XTest). A claimed chord reaches only
// chordlet; every other key reaches the fixture, in order, once; what X
// cannot withhold is said on standard error and still reaches the fixture.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chordlet_x11.h"
#include "fixture_window.h"
#include "wait_for.h"
#include "wm_peers.h"
#include "x_session.h"
#include "xtest_injector.h"

namespace x11_test {
namespace {

constexpr uint8_t kE = 26;
constexpr uint8_t kF5 = 71;
constexpr uint8_t kCapsLock = 66;
// Typed last; once the fixture has its release, it has every key before.
constexpr uint8_t kSentinel = 9;  // Escape

enum class Mode { kRelease, kPress };

std::string profile(Mode mode, const std::string& keys) {
  return std::string(R"ini([MODIFIERS]
LWin = int 0
WinMenu = int 0
[PLUGINS]
[KEYS]
)ini") + keys + R"ini([PARAMETERS]
X = int 10
Y = int 10
XSIZE = int 200
YSIZE = int 100
MINIMIZED = int 1
HIDE = int 0
ONKEYPRESS = int )ini" + (mode == Mode::kPress ? "1" : "0") + "\n";
}

constexpr char kChords[] = "LWin&e = \"Record('logo e')\"\nctrl&F5 = \"Record('ctrl F5')\"\n";

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The key events a fixture received, as "+N" / "-N".
std::vector<std::string> key_events(const FixtureWindow& window) {
  std::vector<std::string> events;
  for (const Record& r : window.records()) {
    if (r.event == "key-press") events.push_back("+" + r.get("keycode"));
    if (r.event == "key-release") events.push_back("-" + r.get("keycode"));
  }
  return events;
}

bool has_key(const std::vector<std::string>& events, uint8_t keycode) {
  for (const std::string& e : events) {
    if (e.substr(1) == std::to_string(keycode)) return true;
  }
  return false;
}

class ChordletWithheld : public X11Test {
 protected:
  // chordlet started with the chords, and a focused fixture.
  void start(Mode mode, const std::string& keys = kChords) {
    m_chordlet = std::make_unique<ChordletX11>(session(), profile(mode, keys));
    ASSERT_TRUE(m_chordlet->start()) << m_chordlet->errors();
    m_window = std::make_unique<FixtureWindow>(WindowSpec{}, session().dir().file("fixture.rec"));
    focus_fixture();
  }
  void focus_fixture() {
    run_command({"wmctrl", "-i", "-a", hex_id(m_window->id())});
    ASSERT_TRUE(wait_for([&] { return active_window() == m_window->id(); }));
  }
  XTestInjector& keys() { return m_chordlet->injector(); }
  // Types the sentinel and waits until the fixture has it: every key typed
  // before has then reached the fixture, or never will.
  bool fixture_fence() {
    keys().tap(kSentinel);
    keys().sync();
    const size_t seen = m_sentinels;
    const bool arrived = wait_for([&] {
      size_t count = 0;
      for (const std::string& e : key_events(*m_window)) count += e == "-" + std::to_string(kSentinel);
      return count > seen;
    });
    ++m_sentinels;
    return arrived;
  }
  // The fixture's key events without the sentinels, from index from on.
  std::vector<std::string> fixture_keys(size_t from = 0) {
    std::vector<std::string> all = key_events(*m_window);
    std::vector<std::string> result;
    for (size_t i = from; i < all.size(); ++i) {
      if (all[i].substr(1) != std::to_string(kSentinel)) result.push_back(all[i]);
    }
    return result;
  }
  size_t fixture_count() { return key_events(*m_window).size(); }
  std::string chordlet_stderr() { return read_text(m_chordlet->file("stderr.txt")); }

  std::unique_ptr<ChordletX11> m_chordlet;
  std::unique_ptr<FixtureWindow> m_window;
  size_t m_sentinels = 0;
};

class ChordletWithheldModes : public ChordletWithheld, public testing::WithParamInterface<Mode> {};

TEST_P(ChordletWithheldModes, ClaimedChordsReachOnlyChordletAndRunOnce) {
  start(GetParam());
  // Logo+E, Ctrl+F5, and Logo+E held until the server repeats it.
  keys().run("+133 26 -133 +37 71 -37 +133 hold:26:900 -133");
  ASSERT_TRUE(fixture_fence());
  ASSERT_TRUE(m_chordlet->fence()) << m_chordlet->errors();
  // Each action runs on a thread of its own: their records may come in any order.
  std::vector<std::string> calls = m_chordlet->call_texts();
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{"Record(ctrl F5)", "Record(logo e)", "Record(logo e)"}));
  const std::vector<std::string> seen = fixture_keys();
  EXPECT_FALSE(has_key(seen, kE)) << testing::PrintToString(seen);
  EXPECT_FALSE(has_key(seen, kF5)) << testing::PrintToString(seen);
  // The modifiers themselves were not claimed: they reach the fixture.
  EXPECT_EQ(seen, (std::vector<std::string>{"+133", "-133", "+37", "-37", "+133", "-133"}));
  // With Caps Lock on the chord is still withheld (the Lock variant).
  keys().run("66 +133 26 -133 66");
  ASSERT_TRUE(fixture_fence());
  EXPECT_FALSE(has_key(fixture_keys(), kE)) << testing::PrintToString(fixture_keys());
  // The logo key let go before E, as people do: the grab brings its release,
  // which still reaches the fixture; E does not.
  const size_t mark = fixture_count();
  keys().run("+133 +26 -133 -26");
  ASSERT_TRUE(fixture_fence());
  // Sent on after the grab, it may come after the sentinel typed next.
  const std::vector<std::string> logo = {"+133", "-133"};
  EXPECT_TRUE(wait_for([&] { return fixture_keys(mark) == logo; })) << testing::PrintToString(fixture_keys(mark));
  EXPECT_EQ(chordlet_stderr(), "") << "every chord of this profile can be withheld";
}

INSTANTIATE_TEST_SUITE_P(Modes, ChordletWithheldModes, testing::Values(Mode::kRelease, Mode::kPress),
                         [](const testing::TestParamInfo<Mode>& info) {
                           return std::string(info.param == Mode::kPress ? "PressMode" : "ReleaseMode");
                         });

TEST_F(ChordletWithheld, AChordXCannotTellFromAClaimedOneIsSentOnAtOnce) {
  start(Mode::kRelease);
  // RWin+E gives Mod4+E like the claimed LWin&e, so the grab takes it; the
  // hook passes it on (RWin is no declared modifier) and it reaches the
  // fixture, in order, while E is still held.
  keys().run("+134 sleep:100 +26");
  ASSERT_TRUE(wait_for([&] { return has_key(fixture_keys(), kE); })) << testing::PrintToString(fixture_keys());
  keys().run("sleep:100 -26 sleep:100 -134");
  ASSERT_TRUE(fixture_fence());
  const std::vector<std::string> all = {"+134", "+26", "-26", "-134"};
  EXPECT_TRUE(wait_for([&] { return fixture_keys() == all; })) << testing::PrintToString(fixture_keys());
  ASSERT_TRUE(m_chordlet->fence()) << m_chordlet->errors();
  EXPECT_TRUE(m_chordlet->calls().empty());
}

TEST_F(ChordletWithheld, KeysTypedWhileAChordIsHeldFollowItInOrder) {
  start(Mode::kRelease);
  // X gives the grab's client every key until E goes up; they reach the
  // fixture then, in order: typed and let go, or still held.
  keys().run("+133 +26 40 41 -26 sleep:300 -133 +133 +26 +40 -26 sleep:300 -40 -133");
  ASSERT_TRUE(fixture_fence());
  const std::vector<std::string> expected = {"+133", "+40", "-40", "+41", "-41", "-133",
                                             "+133", "+40", "-40", "-133"};
  EXPECT_TRUE(wait_for([&] { return fixture_keys() == expected; })) << testing::PrintToString(fixture_keys());
  EXPECT_FALSE(has_key(fixture_keys(), kE));
}

TEST_F(ChordletWithheld, TypedTextReachesTheFocusedProgramWholeAndInOrder) {
  start(Mode::kRelease);
  // Printable keys of the main block (digits, letters, punctuation, space).
  std::vector<uint8_t> printable;
  for (uint8_t k = 10; k <= 21; ++k) printable.push_back(k);
  for (uint8_t k = 24; k <= 35; ++k) printable.push_back(k);
  for (uint8_t k = 38; k <= 49; ++k) printable.push_back(k);
  for (uint8_t k = 51; k <= 61; ++k) printable.push_back(k);
  printable.push_back(65);
  std::mt19937 random(18);
  std::vector<std::string> expected;
  int chords = 0;
  for (int i = 0; i < 1000; ++i) {
    if (i % 37 == 0) {
      // A chord between the keys: only its modifier reaches the fixture.
      keys().press(133);
      keys().press(kE);
      keys().release(kE);
      keys().release(133);
      expected.insert(expected.end(), {"+133", "-133"});
      ++chords;
    }
    const uint8_t key = printable[random() % printable.size()];
    keys().press(key);
    keys().release(key);
    expected.insert(expected.end(), {"+" + std::to_string(key), "-" + std::to_string(key)});
    if (i % 50 == 49) keys().sync();
  }
  ASSERT_TRUE(fixture_fence());
  EXPECT_EQ(fixture_keys(), expected);
  ASSERT_TRUE(m_chordlet->fence()) << m_chordlet->errors();
  EXPECT_EQ(m_chordlet->calls().size(), static_cast<size_t>(chords));
}

TEST_F(ChordletWithheld, ARereadTakesTheNewChordsAtOnce) {
  start(Mode::kRelease);
  keys().run("+133 26 -133");
  ASSERT_TRUE(fixture_fence());
  EXPECT_FALSE(has_key(fixture_keys(), kE));
  // Logo+E goes, Logo+D comes; chordlet re-reads its changed profile.
  const std::string ini = m_chordlet->file("chordlet.ini");
  const std::string prfedit = std::string(CHORDLET_BIN_DIR) + "/prfedit";
  ASSERT_EQ(run_command({prfedit, "delete", ini, "KEYS", "LWin&e"}).exit_code, 0);
  ASSERT_EQ(run_command({prfedit, "set", ini, "KEYS", "LWin&d", "string", "Record('logo d')"}).exit_code, 0);
  ::kill(m_chordlet->pid(), SIGHUP);
  ASSERT_TRUE(wait_for([&] {
    keys().run("+133 40 -133");
    keys().sync();
    return wait_for([&] { return !m_chordlet->calls().empty() && m_chordlet->calls().back().args[0] == "logo d"; },
                    std::chrono::milliseconds(300));
  })) << m_chordlet->errors();
  // A re-read on x11 brings up the Window List, which takes the focus (seen
  // before this change too); the user comes back to the program.
  focus_fixture();
  ASSERT_TRUE(fixture_fence());
  const size_t mark = fixture_count();
  keys().run("+133 40 -133 +133 26 -133");
  ASSERT_TRUE(fixture_fence());
  EXPECT_EQ(fixture_keys(mark), (std::vector<std::string>{"+133", "-133", "+133", "+26", "-26", "-133"}));
}

TEST_F(ChordletWithheld, ChordsStayWithheldAcrossALayoutChange) {
  start(Mode::kPress);
  // Another layout, with the logo keys now Alt in X: the grabs must be made
  // again with the logo key's new modifier bit.
  ASSERT_EQ(run_command({"setxkbmap", "-layout", "de", "-option", "altwin:swap_alt_win"}).exit_code, 0);
  const bool withheld = wait_for([&] {
    const size_t mark = fixture_count();
    keys().run("+133 26 -133");
    return fixture_fence() && !has_key(fixture_keys(mark), kE);
  });
  EXPECT_TRUE(withheld) << testing::PrintToString(fixture_keys());
  const size_t mark = fixture_count();
  keys().run("+133 26 -133 +37 71 -37");
  ASSERT_TRUE(fixture_fence());
  EXPECT_EQ(fixture_keys(mark), (std::vector<std::string>{"+133", "-133", "+37", "-37"}));
}

TEST_F(ChordletWithheld, AChordAnotherProgramGrabbedFirstIsSaidAndTheOthersStillHold) {
  // Another client (as a window manager's binding) has Logo+E already.
  xcb_connection_t* other = xcb_connect(display().c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(other), 0);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  ASSERT_EQ(xcb_request_check(other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_4, kE,
                                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
            nullptr);
  start(Mode::kRelease);
  ASSERT_TRUE(wait_for([&] { return !chordlet_stderr().empty(); }));
  EXPECT_EQ(chordlet_stderr(),
            "chordlet: LWin&e is not withheld from other programs: another program (the window manager?) has "
            "grabbed it already\n");
  keys().run("+37 71 -37 +133 26 -133");
  ASSERT_TRUE(fixture_fence());
  EXPECT_FALSE(has_key(fixture_keys(), kF5));
  // The other client has Logo+E; chordlet still sees it and runs its macro.
  ASSERT_TRUE(m_chordlet->fence()) << m_chordlet->errors();
  std::vector<std::string> calls = m_chordlet->call_texts();
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{"Record(ctrl F5)", "Record(logo e)"}));
  xcb_disconnect(other);
}

TEST_F(ChordletWithheld, AStoppedOrKilledChordletNeverHoldsTheKeyboard) {
  start(Mode::kRelease);
  ASSERT_EQ(::kill(m_chordlet->pid(), SIGSTOP), 0);
  // A chord goes nowhere while chordlet is stopped; typing goes on.
  keys().run("+133 26 -133 38 39 40");
  ASSERT_TRUE(fixture_fence());
  EXPECT_EQ(fixture_keys(), (std::vector<std::string>{"+133", "-133", "+38", "-38", "+39", "-39", "+40", "-40"}));
  ASSERT_EQ(::kill(m_chordlet->pid(), SIGCONT), 0);
  ASSERT_EQ(::kill(m_chordlet->pid(), SIGKILL), 0);
  ASSERT_TRUE(wait_for([&] { return m_chordlet->wait_for_exit(std::chrono::milliseconds(10)).has_value(); }));
  const size_t mark = fixture_count();
  keys().run("+133 26 -133 +37 71 -37 41");
  ASSERT_TRUE(fixture_fence());
  EXPECT_EQ(fixture_keys(mark),
            (std::vector<std::string>{"+133", "+26", "-26", "-133", "+37", "+71", "-71", "-37", "+41", "-41"}));
}

TEST_F(ChordletWithheld, WhatXCannotWithholdIsSaidAndReachesTheFocusedProgram) {
  // A lone tap of the logo key, and a chord held with the Menu key, which
  // has no X modifier in the default keymap.
  start(Mode::kRelease, "LWin = \"Record('logo')\"\nWinMenu&d = \"Record('menu d')\"\n");
  EXPECT_EQ(chordlet_stderr(),
            "chordlet: LWin is not withheld from other programs: it is a modifier key tapped alone, and every key "
            "typed while it is held would be withheld with it\n"
            "chordlet: WinMenu&d is not withheld from other programs: its held key (scan code 124) has no X "
            "modifier in the current keymap\n");
  keys().run("133 +135 40 -135");
  ASSERT_TRUE(fixture_fence());
  EXPECT_EQ(fixture_keys(), (std::vector<std::string>{"+133", "-133", "+135", "+40", "-40", "-135"}));
  ASSERT_TRUE(m_chordlet->fence()) << m_chordlet->errors();
  std::vector<std::string> calls = m_chordlet->call_texts();
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{"Record(logo)", "Record(menu d)"}));
}

}  // namespace
}  // namespace x11_test
