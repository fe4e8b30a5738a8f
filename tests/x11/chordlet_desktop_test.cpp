// chordlet's desktop actions (chdl_std) on a real display with openbox: the
// fixture windows play the desktop, the WarpCenter and other programs, and
// what the actions did is read back from the window manager (xprop) and from
// what each fixture window received.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <fstream>
#include <memory>
#include <optional>

#include "chordlet_x11.h"
#include "fixture_window.h"
#include "png_capture.h"
#include "wait_for.h"
#include "wm_peers.h"
#include "x_session.h"
#include "xtest_injector.h"

namespace x11_test {
namespace {

// F1.. F9 run one action each (X keycodes 67..75). chordlet starts minimised,
// as a daemon, so the fixtures keep the focus.
constexpr char kProfile[] = R"ini([PLUGINS]
SwitchTo = "chdl_std, SwitchTo"
WindowList = "chdl_std, WindowList"
DesktopMenu = "chdl_std, DesktopMenu"
ContextMenu = "chdl_std, ContextMenu"
WarpCenterMenu = "chdl_std, WarpCenterMenu"
MinimizeAll = "chdl_std, MinimizeAll"
[KEYS]
F1 = "SwitchTo('Desk')"
F2 = "MinimizeAll('Keep', 'Desktop')"
F3 = "DesktopMenu()"
F4 = "ContextMenu()"
F5 = "WarpCenterMenu('clock')"
F6 = "WarpCenterMenu('find', 'move')"
F7 = "WindowList()"
F8 = "SwitchTo('Legacy')"
F9 = "SwitchTo('Renamed')"
[PARAMETERS]
X = int 10
Y = int 10
XSIZE = int 200
YSIZE = int 100
MINIMIZED = int 1
HIDE = int 0
ONKEYPRESS = int 0
)ini";

constexpr uint8_t kF1 = keycode::kF1, kF2 = kF1 + 1, kF3 = kF1 + 2, kF4 = kF1 + 3, kF5 = kF1 + 4, kF6 = kF1 + 5,
                  kF7 = kF1 + 6, kF8 = kF1 + 7, kF9 = kF1 + 8;

class ChordletDesktop : public X11Test {
 protected:
  std::unique_ptr<FixtureWindow> open(const WindowSpec& spec) {
    return std::make_unique<FixtureWindow>(spec, session().dir().file(spec.title + ".rec"));
  }
  std::unique_ptr<ChordletX11> start_chordlet() {
    auto chordlet = std::make_unique<ChordletX11>(session(), kProfile);
    EXPECT_TRUE(chordlet->start()) << chordlet->errors();
    return chordlet;
  }
  void activate(const FixtureWindow& window) {
    run_command({"wmctrl", "-i", "-a", hex_id(window.id())});
    ASSERT_TRUE(wait_for([&] { return active_window() == window.id(); }));
    ASSERT_TRUE(window.wait_for_event("focus-in"));
  }
  // The hot keys are chordlet's alone (kept from the focused window), so
  // the Menu key is the only key the window gets.
  static size_t menu_keys(const FixtureWindow& window) {
    size_t count = 0;
    for (const Record& r : window.records("key-press")) count += r.number("keycode") == keycode::kMenu;
    return count;
  }
  // What the screen shows of a window, kept in the session folder for a
  // person to look at when a test fails.
  static Image capture_screen(WindowId window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    Image image;
    try {
      image = capture(connection, window);
    } catch (const std::exception&) {
    }
    xcb_disconnect(connection);
    return image;
  }
  static std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static std::vector<std::string> events(const FixtureWindow& window, const std::string& prefix) {
    std::vector<std::string> lines;
    for (const Record& r : window.records()) {
      if (r.event.rfind(prefix, 0) == 0) lines.push_back(r.text);
    }
    return lines;
  }
};

TEST_F(ChordletDesktop, SwitchToActivatesTheFirstProgramWhoseTitleBeginsWithTheText) {
  auto desktop = open(WindowSpec::desktop());
  WindowSpec legacy;
  legacy.title = "Legacy";
  legacy.wm_name_only = true;  // found by WM_NAME
  auto old_program = open(legacy);
  WindowSpec editor;
  editor.title = "Editor";
  auto last = open(editor);
  ASSERT_TRUE(wait_for([&] { return active_window() == last->id(); }));
  auto chordlet = start_chordlet();

  chordlet->injector().tap(kF1);  // SwitchTo('Desk')
  EXPECT_TRUE(wait_for([&] { return active_window() == desktop->id(); })) << chordlet->errors();
  chordlet->injector().tap(kF8);  // SwitchTo('Legacy')
  EXPECT_TRUE(wait_for([&] { return active_window() == old_program->id(); }));

  // The older program renames itself through WM_NAME alone; it is found by
  // its new title.
  activate(*last);
  ASSERT_EQ(run_command({"xprop", "-id", hex_id(old_program->id()), "-f", "WM_NAME", "8s", "-set", "WM_NAME",
                         "Renamed legacy"})
                .exit_code,
            0);
  EXPECT_TRUE(wait_for([&] {
    chordlet->injector().tap(kF9);  // SwitchTo('Renamed'), again until the new title is seen
    return wait_for([&] { return active_window() == old_program->id(); }, std::chrono::milliseconds(500));
  }));
}

TEST_F(ChordletDesktop, SwitchToRestoresAMinimisedProgram) {
  WindowSpec minimised = WindowSpec::desktop();
  minimised.iconic = true;
  auto desktop = open(minimised);
  ASSERT_EQ(icccm_state(desktop->id()), "Iconic");
  auto chordlet = start_chordlet();
  chordlet->injector().tap(kF1);
  EXPECT_TRUE(wait_for([&] { return icccm_state(desktop->id()) == "Normal"; }));
  EXPECT_TRUE(wait_for([&] { return active_window() == desktop->id(); }));
}

TEST_F(ChordletDesktop, MinimizeAllLeavesTheNamedProgramsAlone) {
  auto desktop = open(WindowSpec::desktop());
  WindowSpec keep, other, hidden;
  keep.title = "Keep";
  other.title = "Other";
  hidden.title = "Hidden";
  hidden.skip_taskbar = true;  // not in the Window List, still minimised
  auto kept = open(keep);
  auto minimised = open(other);
  auto unlisted = open(hidden);
  auto chordlet = start_chordlet();

  chordlet->injector().tap(kF2);  // MinimizeAll('Keep', 'Desktop')
  EXPECT_TRUE(wait_for([&] { return icccm_state(minimised->id()) == "Iconic"; }));
  EXPECT_TRUE(wait_for([&] { return icccm_state(unlisted->id()) == "Iconic"; }));
  EXPECT_TRUE(has_net_state(minimised->id(), "_NET_WM_STATE_HIDDEN"));
  ASSERT_TRUE(chordlet->fence());
  EXPECT_EQ(icccm_state(kept->id()), "Normal");
  EXPECT_EQ(icccm_state(desktop->id()), "Normal");
  // Minimised windows stay in the window manager's list.
  const auto listed = client_list();
  EXPECT_NE(std::find(listed.begin(), listed.end(), minimised->id()), listed.end());
}

TEST_F(ChordletDesktop, DesktopMenuSendsTheMenuKeyToTheDesktop) {
  auto desktop = open(WindowSpec::desktop());
  WindowSpec editor;
  editor.title = "Editor";
  auto other = open(editor);
  activate(*other);
  auto chordlet = start_chordlet();

  chordlet->injector().tap(kF3);
  auto menu = desktop->wait_for_record(
      [](const Record& r) { return r.event == "key-press" && r.number("keycode") == keycode::kMenu; });
  EXPECT_TRUE(menu) << desktop->record_text();
  EXPECT_TRUE(desktop->wait_for_record(
      [](const Record& r) { return r.event == "key-release" && r.number("keycode") == keycode::kMenu; }));
  EXPECT_EQ(active_window(), desktop->id());
  EXPECT_EQ(menu_keys(*other), 0u) << other->record_text();
}

TEST_F(ChordletDesktop, ContextMenuClicksTheShieldOfTheFocusWindow) {
  auto shielded = open(WindowSpec::shielded("Shielded"));  // child "Shield" 100x60 at 20,20
  activate(*shielded);
  auto chordlet = start_chordlet();

  chordlet->injector().tap(kF4);
  ASSERT_TRUE(shielded->wait_for_record([](const Record& r) { return r.event == "button-release"; }))
      << shielded->record_text();
  // A right click at (10, 10) from the Shield's lower left corner: X row
  // 60 - 1 - 10 from its top.
  EXPECT_EQ(events(*shielded, "button-"),
            (std::vector<std::string>{"button-press button=3 x=10 y=49 state=0x0 window=child",
                                      "button-release button=3 x=10 y=49 state=0x400 window=child"}));
  ASSERT_TRUE(chordlet->fence());
  EXPECT_EQ(menu_keys(*shielded), 0u) << "no menu key besides the click";
}

TEST_F(ChordletDesktop, ContextMenuWithoutShieldSendsTheMenuKeyToTheFocusWindow) {
  WindowSpec plain;
  plain.title = "Plain";
  auto window = open(plain);
  activate(*window);
  auto chordlet = start_chordlet();

  chordlet->injector().tap(kF4);
  EXPECT_TRUE(window->wait_for_record(
      [](const Record& r) { return r.event == "key-release" && r.number("keycode") == keycode::kMenu; }))
      << window->record_text();
  EXPECT_TRUE(events(*window, "button-").empty());
}

// ContextMenu on the Menu key itself, as the example profile binds it: the
// Menu key it sends reaches the focused program once and never comes back to
// chordlet as another tap (that ran the action for ever).
struct MenuKeyCase {
  const char* name;
  bool press_mode;
  bool menu_is_modifier;
};

class ContextMenuOnTheMenuKey : public X11Test, public testing::WithParamInterface<MenuKeyCase> {};

TEST_P(ContextMenuOnTheMenuKey, RunsOnceForOneTap) {
  const MenuKeyCase& c = GetParam();
  std::string profile = c.menu_is_modifier ? "[MODIFIERS]\nWinMenu = int 0\n" : "";
  profile += R"ini([PLUGINS]
ContextMenu = "chdl_std, ContextMenu"
[KEYS]
WinMenu = "ContextMenu()"
[PARAMETERS]
X = int 10
Y = int 10
XSIZE = int 200
YSIZE = int 100
MINIMIZED = int 1
HIDE = int 0
ONKEYPRESS = int )ini";
  profile += c.press_mode ? "1\n" : "0\n";
  WindowSpec plain;
  plain.title = "Plain";
  FixtureWindow window(plain, session().dir().file("plain.rec"));
  run_command({"wmctrl", "-i", "-a", hex_id(window.id())});
  ASSERT_TRUE(wait_for([&] { return active_window() == window.id(); }));
  ChordletX11 chordlet(session(), profile);
  ASSERT_TRUE(chordlet.start()) << chordlet.errors();

  chordlet.injector().tap(keycode::kMenu);
  const auto menu_presses = [&] {
    size_t count = 0;
    for (const Record& r : window.records("key-press")) count += r.number("keycode") == keycode::kMenu;
    return count;
  };
  // The one ContextMenu sent, and the user's tap where chordlet cannot keep
  // it from the window (a modifier tapped alone); WinMenu claimed alone is
  // chordlet's.
  const size_t expected = c.menu_is_modifier ? 2u : 1u;
  ASSERT_TRUE(wait_for([&] { return menu_presses() >= expected; })) << window.record_text();
  ASSERT_TRUE(chordlet.fence());
  EXPECT_EQ(menu_presses(), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, ContextMenuOnTheMenuKey,
                         testing::Values(MenuKeyCase{"Release", false, false},
                                         MenuKeyCase{"ReleaseAsModifier", false, true},
                                         MenuKeyCase{"PressAsModifier", true, true}),
                         [](const testing::TestParamInfo<MenuKeyCase>& info) { return info.param.name; });

TEST_F(ChordletDesktop, WarpCenterMenuClicksItsButtonsAndMovesThePointer) {
  auto bar = open(WindowSpec::warp_center(800, 22));  // top left of the screen, no frame
  auto chordlet = start_chordlet();
  chordlet->injector().run("move:400,500");

  // "clock": the right end of the bar; the pointer stays over it.
  chordlet->injector().tap(kF5);
  ASSERT_TRUE(bar->wait_for_record([](const Record& r) { return r.event == "button-release"; })) << bar->record_text();
  EXPECT_EQ(events(*bar, "button-"),
            (std::vector<std::string>{"button-press button=1 x=798 y=11 state=0x0 window=main",
                                      "button-release button=1 x=798 y=11 state=0x100 window=main"}));
  ASSERT_TRUE(chordlet->fence());
  EXPECT_EQ(pointer_position(), (std::pair<int, int>(798, 11)));
}

TEST_F(ChordletDesktop, WarpCenterMenuReleasesTheButtonWhereItPressedIt) {
  auto bar = open(WindowSpec::warp_center(800, 22));
  auto chordlet = start_chordlet();
  chordlet->injector().run("move:400,500");

  // "find" with "move": the bar is 22 high, so the button is at x = 100;
  // press and release both there, as a person clicks, although the action
  // moves the pointer back right after posting them.
  chordlet->injector().tap(kF6);
  ASSERT_TRUE(wait_for([&] { return bar->records("button-release").size() >= 1; })) << bar->record_text();
  const std::vector<std::string> clicks = events(*bar, "button-");
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0], "button-press button=1 x=100 y=11 state=0x0 window=main");
  EXPECT_EQ(clicks[1], "button-release button=1 x=100 y=11 state=0x100 window=main");
}

TEST_F(ChordletDesktop, WindowListShowsTheListAndSwitchesToThePickedProgram) {
  WindowSpec alpha, beta;
  alpha.title = "Alpha";
  beta.title = "Beta";
  auto first = open(alpha);
  auto second = open(beta);
  activate(*second);
  auto chordlet = start_chordlet();

  // Escape closes the list and changes nothing.
  chordlet->injector().tap(kF7);
  std::optional<WmWindow> list;
  ASSERT_TRUE(wait_for([&] { return (list = wmctrl_find("Window List")) && active_window() == list->id; }))
      << chordlet->errors();
  EXPECT_EQ(map_state(list->id), "IsViewable");
  write_png(capture_screen(list->id), session().dir().file("window-list.png"));
  chordlet->injector().run("9");  // Escape
  EXPECT_TRUE(wait_for([&] { return !wmctrl_find("Window List"); }));
  EXPECT_TRUE(wait_for([&] { return active_window() == second->id(); }));

  // The active program is selected; Up and Enter pick the one above it.
  chordlet->injector().tap(kF7);
  ASSERT_TRUE(wait_for([&] { return (list = wmctrl_find("Window List")) && active_window() == list->id; }));
  chordlet->injector().run("111 36");  // Up, Enter
  EXPECT_TRUE(wait_for([&] { return active_window() == first->id(); }));
  EXPECT_FALSE(wmctrl_find("Window List"));
}

TEST_F(ChordletDesktop, MessageBoxIsARealWindowAnsweredByEnter) {
  auto chordlet = start_chordlet();
  // WarpCenterMenu without a WarpCenter on the desktop says so in a box.
  chordlet->injector().tap(kF5);
  std::optional<WmWindow> box;
  ASSERT_TRUE(wait_for([&] { return (box = wmctrl_find("WarpCenterMenu")).has_value(); })) << chordlet->errors();
  EXPECT_TRUE(wait_for([&] { return map_state(box->id) == "IsViewable" && active_window() == box->id; }));
  EXPECT_EQ(xprop_text(box->id, "_NET_WM_NAME"), "WarpCenterMenu");
  write_png(capture_screen(box->id), session().dir().file("box.png"));
  // The box as logged: its text, and the style whose buttons it shows (OK alone).
  const std::vector<std::string> log = read_lines(chordlet->file("events.log"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("\"caption\":\"WarpCenterMenu\",\"text\":\"WarpCenter not found\",\"id\":27"),
            std::string::npos)
      << log[0];

  chordlet->injector().run("36");  // Enter
  EXPECT_TRUE(wait_for([&] { return !wmctrl_find("WarpCenterMenu"); }));
  // The action returned: its thread is gone and chordlet still takes keys.
  EXPECT_TRUE(chordlet->fence());
  EXPECT_EQ(chordlet->stop(), 0) << chordlet->errors();
}

}  // namespace
}  // namespace x11_test
