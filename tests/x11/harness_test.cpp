// The x11 test harness checked against independent peers: the session's
// window manager, the fixture windows as wmctrl/xprop see them, exact XTest
// input as a fixture records it, and screenshots.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "fixture_window.h"
#include "png_capture.h"
#include "wait_for.h"
#include "wm_peers.h"
#include "x_session.h"
#include "xtest_injector.h"

namespace x11_test {
namespace {

class Harness : public X11Test {
 protected:
  std::string record(const std::string& name) { return session().dir().file(name + ".rec"); }
};

TEST_F(Harness, SessionHasAnEwmhWindowManagerAndStopsReaped) {
  pid_t server = 0, manager = 0;
  {
    XSession other;  // a second display beside the fixture's, on its own number
    EXPECT_NE(other.display(), display());
    manager = other.window_manager_pid();
    const CommandResult wm = run_command({"wmctrl", "-m"}, other.environment());
    EXPECT_EQ(wm.exit_code, 0) << wm.err;
    EXPECT_NE(wm.out.find("Openbox"), std::string::npos) << wm.out;
    // Xvfb's keymap gives X keycode = evdev code + 8, which the injector relies on.
    const CommandResult keymap = run_command({"setxkbmap", "-query"}, other.environment());
    EXPECT_NE(keymap.out.find("evdev"), std::string::npos) << keymap.out;
    server = other.server_pid();
  }
  // Gone and reaped: no such process any more (a zombie would still answer).
  EXPECT_NE(::kill(manager, 0), 0);
  EXPECT_NE(::kill(server, 0), 0);
}

struct LookCase {
  const char* name;
  WindowSpec spec;
  std::vector<std::string> states;  // _NET_WM_STATE atoms expected
  std::string icccm = "Normal";
};

TEST_F(Harness, FixtureWindowsLookAsAskedToTheWindowManager) {
  WindowSpec plain;
  plain.title = "Editor — Ünïcode";
  plain.class_name = "Editor";
  plain.width = 320;
  plain.height = 240;
  WindowSpec legacy;
  legacy.title = "Legacy";
  legacy.wm_name_only = true;
  legacy.pid = false;
  WindowSpec hidden_from_list;
  hidden_from_list.title = "Hidden";
  hidden_from_list.skip_taskbar = true;
  WindowSpec minimised;
  minimised.title = "Minimised";
  minimised.iconic = true;
  const std::vector<LookCase> cases = {
      {"plain", plain, {}},
      {"WM_NAME only, no pid", legacy, {}},
      {"skip taskbar", hidden_from_list, {"_NET_WM_STATE_SKIP_TASKBAR"}},
      {"iconic", minimised, {"_NET_WM_STATE_HIDDEN"}, "Iconic"},
      {"Desktop", WindowSpec::desktop(), {}},
      {"WarpCenter", WindowSpec::warp_center(), {}},
      {"shielded", WindowSpec::shielded("Shielded"), {}},
  };
  std::vector<std::unique_ptr<FixtureWindow>> windows;
  for (const LookCase& look : cases) windows.push_back(std::make_unique<FixtureWindow>(look.spec, record(look.name)));

  const std::vector<WmWindow> listed = wmctrl_windows();
  ASSERT_EQ(listed.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const WindowSpec& spec = cases[i].spec;
    const FixtureWindow& window = *windows[i];
    // The manager lists windows in the order they were mapped.
    EXPECT_EQ(listed[i].id, window.id());
    EXPECT_EQ(listed[i].title, spec.title);
    std::string instance = spec.class_name;
    for (char& c : instance) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(listed[i].wm_class, instance + "." + spec.class_name);
    EXPECT_EQ(listed[i].pid, spec.pid ? window.pid() : 0);
    EXPECT_EQ(xprop_text(window.id(), "_NET_WM_NAME").has_value(), !spec.wm_name_only);
    // WM_NAME is typed STRING (Latin-1), as older clients write it; only an
    // ASCII title reads back the same.
    if (spec.title == "Legacy") {
      EXPECT_EQ(xprop_text(window.id(), "WM_NAME"), spec.title);
    }
    EXPECT_EQ(icccm_state(window.id()), cases[i].icccm);
    for (const std::string& state : cases[i].states) EXPECT_TRUE(has_net_state(window.id(), state)) << state;
    if (cases[i].icccm == "Normal") {
      auto where = geometry(window.id());
      ASSERT_TRUE(where);
      EXPECT_EQ(where->width, spec.width);
      EXPECT_EQ(where->height, spec.height);
      if (spec.position) {
        EXPECT_EQ(where->x, spec.position->first);
        EXPECT_EQ(where->y, spec.position->second);
      }
    }
    if (spec.undecorated) {
      EXPECT_EQ(xprop_numbers(window.id(), "_NET_FRAME_EXTENTS"), (std::vector<long>{0, 0, 0, 0}));
    }
    if (!spec.child_class.empty()) {
      ASSERT_NE(window.child(), 0u);
      EXPECT_EQ(xprop(window.child(), "WM_CLASS"), "\"shield\", \"Shield\"");
    } else {
      EXPECT_EQ(window.child(), 0u);
    }
  }
}

TEST_F(Harness, InjectedKeysArriveExactlyAsScripted) {
  FixtureWindow window(WindowSpec{}, record("window"));
  ASSERT_TRUE(wait_for([&] { return active_window() == window.id(); }));
  ASSERT_TRUE(window.wait_for_event("focus-in"));

  // Logo+d would be openbox's "show desktop" with its packaged bindings; with
  // the session's empty keyboard section it reaches the window untouched.
  XTestInjector injector;
  injector.run(parse_script("+133 +40 -40 -133 +105 -105"));
  ASSERT_TRUE(window.wait_for_record(
      [](const Record& r) { return r.event == "key-release" && r.number("keycode") == keycode::kControlR; }))
      << window.record_text();

  std::vector<std::string> keys;
  for (const Record& r : window.records()) {
    if (r.event == "key-press" || r.event == "key-release") keys.push_back(r.event + " " + r.get("keycode") + " " + r.get("state"));
  }
  // Nothing implied: no extra modifier, no doubled release. Mod4 (0x40) is
  // in the state of d's events, not of the logo key's own press.
  EXPECT_EQ(keys, (std::vector<std::string>{"key-press 133 0x0", "key-press 40 0x40", "key-release 40 0x40",
                                            "key-release 133 0x40", "key-press 105 0x0", "key-release 105 0x4"}));
  EXPECT_EQ(icccm_state(window.id()), "Normal");
}

TEST_F(Harness, HeldKeyRepeatsUntilReleased) {
  FixtureWindow window(WindowSpec{}, record("window"));
  ASSERT_TRUE(window.wait_for_event("focus-in"));
  XTestInjector injector;
  injector.press(keycode::kA);
  injector.sync();
  // Held until the server has repeated it, however long that takes here.
  EXPECT_TRUE(wait_for([&] { return window.records("key-press").size() >= 3; })) << window.record_text();
  injector.release(keycode::kA);
  injector.sync();
  ASSERT_TRUE(window.wait_for_event("key-release"));
}

TEST_F(Harness, ButtonsArriveAtTheGivenPosition) {
  WindowSpec spec = WindowSpec::shielded("Clicks");
  spec.position = std::make_pair(100, 100);
  FixtureWindow window(spec, record("clicks"));
  auto where = geometry(window.id());
  ASSERT_TRUE(where);
  XTestInjector injector;
  // Inside the window but outside the child (20,20 100x60), then on the child.
  // The window manager holds the pointer for a moment at each click (its
  // click-to-focus grab), so the next move waits until the click arrived.
  injector.run(parse_script("move:" + std::to_string(where->x + 200) + "," + std::to_string(where->y + 150) +
                            " button:3"));
  ASSERT_TRUE(window.wait_for_record([](const Record& r) { return r.event == "button-release" && r.get("button") == "3"; }));
  injector.run(parse_script("move:" + std::to_string(where->x + 30) + "," + std::to_string(where->y + 25) + " button:1"));
  ASSERT_TRUE(window.wait_for_record([](const Record& r) { return r.event == "button-release" && r.get("button") == "1"; }))
      << window.record_text();
  std::vector<std::string> buttons;
  for (const Record& r : window.records()) {
    if (r.event.rfind("button-", 0) == 0) {
      buttons.push_back(r.event + " " + r.get("button") + " " + r.get("x") + "," + r.get("y") + " " + r.get("window"));
    }
  }
  EXPECT_EQ(buttons, (std::vector<std::string>{"button-press 3 200,150 main", "button-release 3 200,150 main",
                                               "button-press 1 10,5 child", "button-release 1 10,5 child"}));
}

TEST_F(Harness, SyncWaitsForAClickTheWindowManagerHoldsBack) {
  // openbox takes a click on a client window through a synchronous grab: the
  // server holds the pointer's events back until openbox replays the press,
  // while keys go on. A stopped openbox holds them until it runs again, so a
  // key injected after sync() must still arrive after the click.
  WindowSpec spec;
  spec.title = "Held";
  spec.position = std::make_pair(100, 100);
  FixtureWindow window(spec, record("held"));
  ASSERT_TRUE(wait_for([&] { return active_window() == window.id(); }));
  auto where = geometry(window.id());
  ASSERT_TRUE(where);
  XTestInjector injector;
  const pid_t manager = session().window_manager_pid();
  ASSERT_EQ(::kill(manager, SIGSTOP), 0);
  std::thread resume([manager] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(manager, SIGCONT);
  });
  injector.run(parse_script("move:" + std::to_string(where->x + 50) + "," + std::to_string(where->y + 50) + " button:1"));
  injector.tap(keycode::kA);
  injector.sync();
  resume.join();
  ASSERT_TRUE(window.wait_for_record([](const Record& r) { return r.event == "key-release"; })) << window.record_text();
  ASSERT_TRUE(window.wait_for_record([](const Record& r) { return r.event == "button-release"; })) << window.record_text();
  std::vector<std::string> input;
  for (const Record& r : window.records()) {
    if (r.event.rfind("button-", 0) == 0 || r.event.rfind("key-", 0) == 0) input.push_back(r.event);
  }
  EXPECT_EQ(input, (std::vector<std::string>{"button-press", "button-release", "key-press", "key-release"}));
}

TEST_F(Harness, ScreenshotShowsTheWindowAndIsAPng) {
  WindowSpec spec;
  spec.title = "Painted";
  spec.position = std::make_pair(50, 60);
  FixtureWindow window(spec, record("painted"));
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(connection), 0);
  Image image;
  // The first frames may still be drawn by the window manager.
  EXPECT_TRUE(wait_for([&] {
    image = capture(connection, window.id());
    return image.at(image.width / 2, image.height / 2) == 0x4070a0;
  }));
  EXPECT_EQ(image.width, spec.width);
  EXPECT_EQ(image.height, spec.height);
  const Image screen = capture(connection, 0);
  EXPECT_EQ(screen.width, session().width());
  EXPECT_EQ(screen.height, session().height());
  xcb_disconnect(connection);

  const std::string png = session().dir().file("painted.png");
  const CommandResult shot = run_command({fixture_program("x11-shot"), png, hex_id(window.id())});
  ASSERT_EQ(shot.exit_code, 0) << shot.err;
  std::ifstream file(png, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // IHDR: width and height, big-endian, at offset 16.
  auto big_endian = [&](size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  EXPECT_EQ(big_endian(16), spec.width);
  EXPECT_EQ(big_endian(20), spec.height);
}

TEST(InjectScript, ParsesEveryStepAndRefusesGarbage) {
  using Kind = InjectStep::Kind;
  const auto steps = parse_script("+133 40 -133 hold:38:700 sleep:5 button:3 +button:1 -button:1 move:10,20");
  const std::vector<std::pair<Kind, int>> expected = {
      {Kind::kPress, 133},      {Kind::kPress, 40},          {Kind::kRelease, 40},        {Kind::kRelease, 133},
      {Kind::kPress, 38},       {Kind::kSleep, 700},         {Kind::kRelease, 38},        {Kind::kSleep, 5},
      {Kind::kButtonPress, 3},  {Kind::kButtonRelease, 3},   {Kind::kButtonPress, 1},     {Kind::kButtonRelease, 1},
      {Kind::kMove, 10}};
  ASSERT_EQ(steps.size(), expected.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].kind, expected[i].first) << i;
    EXPECT_EQ(steps[i].value, expected[i].second) << i;
  }
  EXPECT_EQ(steps.back().y, 20);
  for (const char* bad : {"x", "+", "256", "-1x", "hold:38", "sleep:", "move:1", "+-3"}) {
    EXPECT_THROW(parse_script(bad), std::invalid_argument) << bad;
  }
}

}  // namespace
}  // namespace x11_test
