// Other programs' windows through the PM calls on the x11 desktop: the switch
// list, placement, class names, the tree, activation and the messages of the
// translation table, checked against the window manager (wmctrl, xprop) and
// against what the fixture windows recorded.
//
// The process's desktop backend is made once, so one display serves the
// whole suite; each test starts and ends its own windows.
#include <gtest/gtest.h>
#include <os2/pm.h>
#include <signal.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "fixture_window.h"
#include "support/scoped_env.h"
#include "wait_for.h"
#include "wm_peers.h"
#include "x_session.h"

namespace x11_test {
namespace {

ERRORID last_error() { return ERRORIDERROR(WinGetLastError(NULLHANDLE)); }

std::vector<SWENTRY> switch_list() {
  const ULONG count = WinQuerySwitchList(NULLHANDLE, nullptr, 0);
  std::vector<unsigned char> buffer(sizeof(ULONG) + (count + 8) * sizeof(SWENTRY));
  auto* block = reinterpret_cast<PSWBLOCK>(buffer.data());
  const ULONG stored = WinQuerySwitchList(NULLHANDLE, block, static_cast<ULONG>(buffer.size()));
  std::vector<SWENTRY> entries(stored);
  std::memcpy(entries.data(), buffer.data() + offsetof(SWBLOCK, aswentry), stored * sizeof(SWENTRY));
  return entries;
}

std::optional<SWENTRY> entry_titled(const std::string& title) {
  for (const SWENTRY& entry : switch_list()) {
    if (title == entry.swctl.szSwtitle) return entry;
  }
  return std::nullopt;
}

std::string class_name(HWND hwnd) {
  char name[100] = "unchanged";
  WinQueryClassName(hwnd, sizeof name, name);
  return name;
}

std::vector<HWND> children(HWND parent) {
  std::vector<HWND> found;
  const HENUM henum = WinBeginEnumWindows(parent);
  if (henum == NULLHANDLE) return found;
  while (const HWND hwnd = WinGetNextWindow(henum)) found.push_back(hwnd);
  WinEndEnumWindows(henum);
  return found;
}

class ForeignWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (XSession::missing_tools()) return;
    s_session = new XSession();
    s_display = new test_support::ScopedEnv("DISPLAY", s_session->display());
    s_desktop = new test_support::ScopedEnv("OS2_DESKTOP", "x11");
  }
  static void TearDownTestSuite() {
    // The backend stays connected until the process ends; the server goes
    // with the session.
    delete s_replacement_manager;
    delete s_desktop;
    delete s_display;
    delete s_session;
    s_session = nullptr;
  }
  void SetUp() override {
    if (const auto missing = XSession::missing_tools()) GTEST_SKIP() << *missing;
  }

  std::unique_ptr<FixtureWindow> open(const WindowSpec& spec) {
    return std::make_unique<FixtureWindow>(spec, s_session->dir().file(spec.title + std::to_string(++s_count) + ".rec"),
                                           s_session->environment());
  }
  // The entry of a window once the switch list shows it.
  SWENTRY entry_of(const std::string& title) {
    std::optional<SWENTRY> entry;
    EXPECT_TRUE(wait_for([&] { return (entry = entry_titled(title)).has_value(); })) << title;
    return entry.value_or(SWENTRY{});
  }
  int screen_height() const { return s_session->height(); }

  static inline XSession* s_session = nullptr;
  static inline test_support::ScopedEnv* s_display = nullptr;
  static inline test_support::ScopedEnv* s_desktop = nullptr;
  static inline int s_count = 0;
  static inline ChildProcess* s_replacement_manager = nullptr;
};

TEST_F(ForeignWindows, SwitchListIsWindowListThenTheClientListInItsOrder) {
  WindowSpec unicode;
  unicode.title = "Editor \xE2\x80\x94 \xC3\x9Cn\xC3\xAF" "code";
  WindowSpec legacy;
  legacy.title = "Legacy";
  legacy.wm_name_only = true;
  legacy.pid = false;
  WindowSpec skipped;
  skipped.title = "Skipped";
  skipped.skip_taskbar = true;
  WindowSpec long_title;
  long_title.title = std::string(59, 'L') + "\xC3\xA4" + " and more";
  auto a = open(unicode);
  auto b = open(legacy);
  auto c = open(skipped);
  auto d = open(long_title);
  const std::string cut = std::string(59, 'L');
  entry_of(cut);

  const std::vector<SWENTRY> entries = switch_list();
  ASSERT_FALSE(entries.empty());
  EXPECT_STREQ(entries[0].swctl.szSwtitle, "Window List");
  EXPECT_EQ(entries[0].swctl.idProcess, static_cast<PID>(::getpid()));

  // The clients in the window manager's order, as wmctrl lists them.
  const std::vector<WmWindow> listed = wmctrl_windows();
  ASSERT_EQ(entries.size(), listed.size() + 1);
  for (size_t i = 0; i < listed.size(); ++i) {
    const SWCNTRL& control = entries[i + 1].swctl;
    const std::string expected = listed[i].title.size() > MAXNAMEL ? cut : listed[i].title;
    EXPECT_EQ(control.szSwtitle, expected) << i;
    EXPECT_EQ(control.idProcess, static_cast<PID>(listed[i].pid)) << listed[i].title;
    const bool invisible = has_net_state(listed[i].id, "_NET_WM_STATE_SKIP_TASKBAR");
    EXPECT_EQ(control.uchVisibility, static_cast<ULONG>(invisible ? SWL_INVISIBLE : SWL_VISIBLE)) << listed[i].title;
  }
  EXPECT_EQ(entry_of("Legacy").swctl.idProcess, 0u);
  EXPECT_EQ(entry_of("Skipped").swctl.uchVisibility, static_cast<ULONG>(SWL_INVISIBLE));
  EXPECT_EQ(entry_of(unicode.title).swctl.idProcess, static_cast<PID>(a->pid()));

  // A title change shows in the same entry.
  const SWENTRY before = entry_of("Legacy");
  SWCNTRL queried{};
  ASSERT_EQ(WinQuerySwitchEntry(before.hswitch, &queried), 0u);
  EXPECT_STREQ(queried.szSwtitle, "Legacy");
  EXPECT_EQ(WinQuerySwitchHandle(before.swctl.hwnd, 0), before.hswitch);
  // An older client renames itself through WM_NAME alone.
  ASSERT_EQ(run_command({"xprop", "-id", hex_id(b->id()), "-f", "WM_NAME", "8s", "-set", "WM_NAME", "Legacy renamed"})
                .exit_code,
            0);
  const SWENTRY renamed = entry_of("Legacy renamed");
  EXPECT_EQ(renamed.hswitch, before.hswitch);
  EXPECT_EQ(renamed.swctl.hwnd, before.swctl.hwnd);
  ASSERT_EQ(WinQuerySwitchEntry(before.hswitch, &queried), 0u);
  EXPECT_STREQ(queried.szSwtitle, "Legacy renamed");
  EXPECT_FALSE(entry_titled("Legacy").has_value());
}

TEST_F(ForeignWindows, GoneWindowsFailCleanlyAndTheirHandlesStayDead) {
  WindowSpec spec;
  spec.title = "Short-lived";
  auto window = open(spec);
  const SWENTRY entry = entry_of("Short-lived");
  SWP swp{};
  ASSERT_TRUE(WinQueryWindowPos(entry.swctl.hwnd, &swp));
  EXPECT_TRUE(WinIsWindow(NULLHANDLE, entry.swctl.hwnd));
  window.reset();
  ASSERT_TRUE(wait_for([&] { return !entry_titled("Short-lived").has_value(); }));

  EXPECT_FALSE(WinQueryWindowPos(entry.swctl.hwnd, &swp));
  EXPECT_EQ(last_error(), static_cast<ERRORID>(PMERR_INVALID_HWND));
  EXPECT_FALSE(WinIsWindow(NULLHANDLE, entry.swctl.hwnd));
  EXPECT_FALSE(WinPostMsg(entry.swctl.hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), nullptr));
  EXPECT_EQ(last_error(), static_cast<ERRORID>(PMERR_INVALID_HWND));
  EXPECT_EQ(class_name(entry.swctl.hwnd), "");
  SWCNTRL control{};
  EXPECT_NE(WinQuerySwitchEntry(entry.hswitch, &control), 0u);
  EXPECT_NE(WinSwitchToProgram(entry.hswitch), 0u);

  // A new window never gets the old handles.
  auto next = open(spec);
  const SWENTRY again = entry_of("Short-lived");
  EXPECT_NE(again.swctl.hwnd, entry.swctl.hwnd);
  EXPECT_NE(again.hswitch, entry.hswitch);
}

TEST_F(ForeignWindows, PositionIncludesTheFrameWithPmOrigin) {
  WindowSpec spec;
  spec.title = "Placed";
  spec.class_name = "PlacedClass";
  spec.width = 320;
  spec.height = 240;
  spec.position = std::make_pair(100, 150);
  auto window = open(spec);
  auto bar = open(WindowSpec::warp_center(800, 22));
  const HWND hwnd = entry_of("Placed").swctl.hwnd;

  const std::optional<Geometry> client = geometry(window->id());
  const std::vector<long> frame = xprop_numbers(window->id(), "_NET_FRAME_EXTENTS");
  ASSERT_TRUE(client.has_value());
  ASSERT_EQ(frame.size(), 4u);
  SWP swp{};
  ASSERT_TRUE(WinQueryWindowPos(hwnd, &swp));
  EXPECT_EQ(swp.x, client->x - frame[0]);
  EXPECT_EQ(swp.cx, client->width + frame[0] + frame[1]);
  EXPECT_EQ(swp.cy, client->height + frame[2] + frame[3]);
  EXPECT_EQ(swp.y, screen_height() - (client->y - frame[2]) - swp.cy);
  EXPECT_EQ(swp.fl & (SWP_MINIMIZE | SWP_HIDE | SWP_MAXIMIZE), 0u);
  EXPECT_EQ(swp.hwnd, hwnd);
  EXPECT_EQ(class_name(hwnd), "PlacedClass");

  // The undecorated bar at the top: 800 x 22, its top row at PM row H - 1.
  SWP bar_swp{};
  ASSERT_TRUE(WinQueryWindowPos(entry_of("WarpCenter").swctl.hwnd, &bar_swp));
  EXPECT_EQ(bar_swp.cx, 800);
  EXPECT_EQ(bar_swp.cy, 22);
  EXPECT_EQ(bar_swp.x, 0);
  EXPECT_EQ(bar_swp.y, screen_height() - 22);
}

TEST_F(ForeignWindows, SystemCommandsAndSwitchingAsTheWindowManagerSeesThem) {
  WindowSpec spec;
  spec.title = "Commanded";
  auto window = open(spec);
  WindowSpec other_spec;
  other_spec.title = "Other";
  auto other = open(other_spec);
  const SWENTRY entry = entry_of("Commanded");
  const HWND hwnd = entry.swctl.hwnd;
  const WindowId id = window->id();

  // Minimised as MinimizeAll does it: a synchronous WM_SYSCOMMAND.
  WinSendMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), nullptr);
  ASSERT_TRUE(wait_for([&] { return icccm_state(id) == "Iconic"; }));
  SWP swp{};
  ASSERT_TRUE(wait_for([&] { return WinQueryWindowPos(hwnd, &swp) && (swp.fl & SWP_MINIMIZE) != 0; }));
  EXPECT_EQ(swp.fl & SWP_HIDE, 0u);

  // Switching restores and activates it.
  ASSERT_EQ(WinSwitchToProgram(entry.hswitch), 0u);
  ASSERT_TRUE(wait_for([&] { return active_window() == id && icccm_state(id) == "Normal"; }));
  ASSERT_TRUE(wait_for([&] { return WinQueryActiveWindow(HWND_DESKTOP) == hwnd; }));
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwnd);
  EXPECT_EQ(WinQueryFocus(hwnd), hwnd);  // ContextMenu's walk ends there

  ASSERT_TRUE(WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_MAXIMIZE), nullptr));
  ASSERT_TRUE(wait_for([&] { return has_net_state(id, "_NET_WM_STATE_MAXIMIZED_VERT"); }));
  ASSERT_TRUE(wait_for([&] { return WinQueryWindowPos(hwnd, &swp) && (swp.fl & SWP_MAXIMIZE) != 0; }));
  ASSERT_TRUE(WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), nullptr));
  ASSERT_TRUE(wait_for([&] { return !has_net_state(id, "_NET_WM_STATE_MAXIMIZED_VERT"); }));

  // Focus to another program's window activates it.
  const HWND other_hwnd = entry_of("Other").swctl.hwnd;
  ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, other_hwnd));
  ASSERT_TRUE(wait_for([&] { return active_window() == other->id(); }));
  ASSERT_TRUE(WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE));
  ASSERT_TRUE(wait_for([&] { return active_window() == id; }));

  // Closing asks the program politely.
  ASSERT_TRUE(WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), nullptr));
  EXPECT_TRUE(window->wait_for_event("close").has_value()) << window->record_text();

  // What has no translation fails cleanly.
  EXPECT_FALSE(WinPostMsg(other_hwnd, WM_CLOSE, nullptr, nullptr));
  EXPECT_EQ(last_error(), static_cast<ERRORID>(PMERR_INVALID_PARAMETERS));
  EXPECT_FALSE(WinPostMsg(other_hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_HIDE), nullptr));
  EXPECT_EQ(last_error(), static_cast<ERRORID>(PMERR_PARAMETER_OUT_OF_RANGE));
  EXPECT_FALSE(WinSetWindowPos(other_hwnd, HWND_TOP, 1, 2, 3, 4, SWP_MOVE | SWP_SIZE));
  EXPECT_EQ(last_error(), static_cast<ERRORID>(PMERR_INVALID_FLAG));
}

TEST_F(ForeignWindows, TreeWalkFindsTheShieldChildAndClicksReachIt) {
  auto window = open(WindowSpec::shielded("Shielded"));
  const HWND frame = entry_of("Shielded").swctl.hwnd;

  const std::vector<HWND> top = children(HWND_DESKTOP);
  EXPECT_NE(std::find(top.begin(), top.end(), frame), top.end());
  HWND shield = NULLHANDLE;
  for (const HWND child : children(frame)) {
    if (class_name(child) == "Shield") shield = child;
  }
  ASSERT_NE(shield, NULLHANDLE);
  // Placed in its parent: 100 x 60 at (20, 20) from the top left.
  SWP swp{};
  ASSERT_TRUE(WinQueryWindowPos(shield, &swp));
  EXPECT_EQ(swp.cx, 100);
  EXPECT_EQ(swp.cy, 60);
  EXPECT_EQ(swp.x, 20);
  EXPECT_EQ(swp.y, window->spec().height - 20 - 60);

  // ContextMenu's click: button 2 at (10, 10), origin bottom left.
  ASSERT_TRUE(WinPostMsg(shield, WM_BUTTON2CLICK, MPFROM2SHORT(10, 10), MPFROM2SHORT(0, 0x38)));
  const auto press = window->wait_for_record([](const Record& r) { return r.event == "button-press"; });
  ASSERT_TRUE(press.has_value()) << window->record_text();
  EXPECT_EQ(press->get("window"), "child");
  EXPECT_EQ(press->number("button"), 3);
  EXPECT_EQ(press->number("x"), 10);
  EXPECT_EQ(press->number("y"), 60 - 1 - 10);
  EXPECT_TRUE(window->wait_for_event("button-release").has_value());
}

TEST_F(ForeignWindows, KeysGoToTheWindowAfterActivatingIt) {
  WindowSpec spec;
  spec.title = "Typed";
  auto window = open(spec);
  WindowSpec other_spec;
  other_spec.title = "Elsewhere";
  auto other = open(other_spec);
  ASSERT_TRUE(wait_for([&] { return active_window() == other->id(); }));
  const HWND hwnd = entry_of("Typed").swctl.hwnd;

  // The context menu from the keyboard: the Menu key (keycode 135).
  ASSERT_TRUE(WinPostMsg(hwnd, WM_CONTEXTMENU, MPFROM2SHORT(0, 0), MPFROM2SHORT(0, 1)));
  auto menu = window->wait_for_record([](const Record& r) { return r.event == "key-press"; });
  ASSERT_TRUE(menu.has_value()) << window->record_text();
  EXPECT_EQ(menu->number("keycode"), 135);

  // Volume's Right arrow, scan code 0x64, press then release (keycode 114).
  ASSERT_TRUE(WinPostMsg(hwnd, WM_CHAR, MPFROMSH2CH(0x1006, 1, 0x64), MPFROM2SHORT(0x4DE0, 0x17)));
  ASSERT_TRUE(WinPostMsg(hwnd, WM_CHAR, MPFROMSH2CH(0x1146, 1, 0x64), MPFROM2SHORT(0x4DE0, 0x17)));
  auto right = window->wait_for_record(
      [](const Record& r) { return r.event == "key-release" && r.number("keycode") == 114; });
  ASSERT_TRUE(right.has_value()) << window->record_text();
  const auto presses = window->records("key-press");
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[1].number("keycode"), 114);
}

// Last: the suite goes on under the replacement window manager.
TEST_F(ForeignWindows, WindowManagerRestartKeepsHandles) {
  WindowSpec spec;
  spec.title = "Survivor";
  auto window = open(spec);
  const SWENTRY entry = entry_of("Survivor");
  const WindowId old_manager_window = xprop_windows(0, "_NET_SUPPORTING_WM_CHECK").at(0);

  SpawnOptions options;
  options.env = s_session->environment();
  s_replacement_manager = new ChildProcess(
      {"openbox", "--replace", "--config-file", s_session->dir().file("rc.xml")}, options);
  ASSERT_TRUE(wait_for([&] {
    const std::vector<WindowId> check = xprop_windows(0, "_NET_SUPPORTING_WM_CHECK");
    return !check.empty() && check[0] != old_manager_window && icccm_state(window->id()) == "Normal" &&
           !client_list().empty();
  }));
  const SWENTRY after = entry_of("Survivor");
  EXPECT_EQ(after.hswitch, entry.hswitch);
  EXPECT_EQ(after.swctl.hwnd, entry.swctl.hwnd);
  SWP swp{};
  EXPECT_TRUE(WinQueryWindowPos(after.swctl.hwnd, &swp));
  ASSERT_EQ(WinSwitchToProgram(after.hswitch), 0u);
  EXPECT_TRUE(wait_for([&] { return active_window() == window->id(); }));
}

}  // namespace
}  // namespace x11_test
