// The pure parts of the x11 desktop's handling of other programs' windows:
// titles, handles, the client list, geometry and the message table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "desktop/backend.h"
#include "desktop/x11/others/client_list.h"
#include "desktop/x11/others/foreign_geometry.h"
#include "desktop/x11/others/foreign_handles.h"
#include "desktop/x11/others/translation.h"
#include "desktop/x11/others/window_title.h"

namespace {

using namespace os2::desktop::x11;

struct TitleCase {
  const char* name;
  std::string bytes;
  TitleEncoding encoding;
  std::string expected;
};

TEST(X11Titles, BecomeUtf8) {
  const std::string replacement = "\xEF\xBF\xBD";
  const TitleCase cases[] = {
      {"ascii", "xterm", TitleEncoding::utf8, "xterm"},
      {"utf8 kept", "Editor \xE2\x80\x94 \xC3\x9Cn", TitleEncoding::utf8, "Editor \xE2\x80\x94 \xC3\x9Cn"},
      {"utf8 bytes typed STRING kept", "\xC3\xA4", TitleEncoding::latin1, "\xC3\xA4"},
      {"latin1 converted", "Arbeitsoberfl\xE4" "che", TitleEncoding::latin1, "Arbeitsoberfl\xC3\xA4" "che"},
      {"stops at NUL", std::string("ab\0cd", 5), TitleEncoding::utf8, "ab"},
      {"stray continuation", "a\x80" "b", TitleEncoding::utf8, "a" + replacement + "b"},
      {"overlong", "\xC0\xAF", TitleEncoding::other, replacement + replacement},
      {"surrogate", "\xED\xA0\x80", TitleEncoding::utf8, replacement + replacement + replacement},
      {"above U+10FFFF", "\xF4\x90\x80\x80", TitleEncoding::utf8, replacement + replacement + replacement + replacement},
      {"truncated at end", "ok\xE2\x80", TitleEncoding::utf8, "ok" + replacement + replacement},
      {"empty", "", TitleEncoding::utf8, ""},
  };
  for (const TitleCase& c : cases) EXPECT_EQ(title_text(c.bytes, c.encoding), c.expected) << c.name;
}

TEST(X11Titles, CutOnCharacterBoundary) {
  const std::string euro = "\xE2\x82\xAC";  // 3 bytes
  struct Case {
    std::string text;
    size_t max;
    std::string expected;
  } const cases[] = {
      {"short", 60, "short"},
      {std::string(60, 'a'), 60, std::string(60, 'a')},
      {std::string(61, 'a'), 60, std::string(60, 'a')},
      {std::string(59, 'a') + euro, 60, std::string(59, 'a')},  // would end inside the euro sign
      {std::string(57, 'a') + euro + "b", 60, std::string(57, 'a') + euro},
      {euro + euro, 4, euro},
      {euro, 2, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(cut_utf8(c.text, c.max), c.expected) << c.text.size() << " " << c.max;
}

TEST(X11ForeignHandles, StableUniqueAndNeverReused) {
  ForeignHandles handles;
  const HWND first = handles.handle_for(0x400001);
  const HWND second = handles.handle_for(0x400002);
  EXPECT_TRUE(os2::desktop::is_foreign_window_handle(first));
  EXPECT_NE(first, second);
  EXPECT_EQ(handles.handle_for(0x400001), first);
  EXPECT_EQ(handles.window_of(first), 0x400001u);

  handles.forget(0x400001);
  EXPECT_FALSE(handles.window_of(first).has_value());
  EXPECT_EQ(handles.existing_handle(0x400001), NULLHANDLE);
  // The server may give the id to a new window: it gets a new handle.
  const HWND again = handles.handle_for(0x400001);
  EXPECT_NE(again, first);
  EXPECT_NE(again, second);
  EXPECT_FALSE(handles.window_of(first).has_value());
}

TEST(X11ClientList, FollowsTheWindowManagersOrder) {
  ClientList list;
  const std::vector<uint32_t> start{10, 20, 30};
  ClientList::Change change = list.set_order(start);
  EXPECT_EQ(change.added, start);
  EXPECT_TRUE(change.removed.empty());

  const HSWITCH h20 = list.switch_handle(20);
  const std::vector<uint32_t> next{30, 20, 0, 40, 20};  // 0 and repeats dropped
  change = list.set_order(next);
  EXPECT_EQ(change.added, std::vector<uint32_t>{40});
  EXPECT_EQ(change.removed, std::vector<uint32_t>{10});
  EXPECT_EQ(list.order(), (std::vector<uint32_t>{30, 20, 40}));
  EXPECT_EQ(list.switch_handle(20), h20);

  // Out of the list and back (withdrawn, then mapped again): same handle.
  list.set_order(std::vector<uint32_t>{30});
  list.set_order(std::vector<uint32_t>{30, 20});
  EXPECT_EQ(list.switch_handle(20), h20);
  EXPECT_EQ(list.window_of_switch(h20), 20u);

  // Destroyed: the handle is retired and not given out again.
  list.forget(20);
  EXPECT_FALSE(list.window_of_switch(h20).has_value());
  EXPECT_EQ(list.order(), std::vector<uint32_t>{30});
  EXPECT_NE(list.switch_handle(20), h20);
}

TEST(X11ClientList, EntriesCarryTitlePidAndVisibility) {
  ClientList list;
  ForeignHandles handles;
  list.set_order(std::vector<uint32_t>{7, 8});
  *list.info(7) = ClientInfo{std::string(59, 'x') + "\xC3\xA4" + "tail", 4242, false};
  *list.info(8) = ClientInfo{"Panel", 0, true};
  const std::vector<SWENTRY> entries = list.entries(handles);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_GT(entries[0].hswitch, kForeignSwitchBase);
  EXPECT_EQ(entries[0].swctl.hwnd, handles.existing_handle(7));
  EXPECT_EQ(entries[0].swctl.idProcess, 4242u);
  EXPECT_EQ(entries[0].swctl.uchVisibility, static_cast<ULONG>(SWL_VISIBLE));
  EXPECT_EQ(std::string(entries[0].swctl.szSwtitle), std::string(59, 'x'));  // not half of the a-umlaut
  EXPECT_EQ(entries[1].swctl.uchVisibility, static_cast<ULONG>(SWL_INVISIBLE));
  EXPECT_STREQ(entries[1].swctl.szSwtitle, "Panel");
  EXPECT_EQ(entries[1].swctl.idProcess, 0u);
}

TEST(X11ClientList, ThousandWindows) {
  ClientList list;
  ForeignHandles handles;
  std::vector<uint32_t> windows;
  for (uint32_t i = 1; i <= 1000; ++i) windows.push_back(0x200000 + i);
  EXPECT_EQ(list.set_order(windows).added.size(), 1000u);
  windows.erase(windows.begin() + 500);
  const ClientList::Change change = list.set_order(windows);
  EXPECT_TRUE(change.added.empty());
  EXPECT_EQ(change.removed, std::vector<uint32_t>{0x200000 + 501});
  EXPECT_EQ(list.entries(handles).size(), 999u);
}

TEST(X11Geometry, FrameIncludedBottomLeftOrigin) {
  const HWND hwnd = 0x60000001;
  const FrameExtents openbox{1, 1, 20, 5};
  struct Case {
    const char* name;
    ClientArea client;
    FrameExtents frame;
    WindowState state;
    SWP expected;
  } const cases[] = {
      {"plain", {101, 220, 300, 200}, openbox, {false, false, true}, {0, 225, 302, 1024 - 200 - 225, 100, HWND_TOP, hwnd, 0, 0}},
      {"no frame", {0, 0, 1280, 1024}, {}, {false, false, true}, {0, 1024, 1280, 0, 0, HWND_TOP, hwnd, 0, 0}},
      {"iconic is minimised, not hidden", {1, 20, 10, 10}, openbox, {true, false, false},
       {SWP_MINIMIZE, 35, 12, 1024 - 35, 0, HWND_TOP, hwnd, 0, 0}},
      {"unmapped is hidden", {1, 20, 10, 10}, openbox, {false, false, false},
       {SWP_HIDE, 35, 12, 1024 - 35, 0, HWND_TOP, hwnd, 0, 0}},
      {"maximised", {1, 20, 10, 10}, openbox, {false, true, true},
       {SWP_MAXIMIZE, 35, 12, 1024 - 35, 0, HWND_TOP, hwnd, 0, 0}},
  };
  for (const Case& c : cases) {
    const SWP swp = foreign_swp(hwnd, c.client, c.frame, c.state, 1024);
    EXPECT_EQ(swp.fl, c.expected.fl) << c.name;
    EXPECT_EQ(swp.x, c.expected.x) << c.name;
    EXPECT_EQ(swp.y, c.expected.y) << c.name;
    EXPECT_EQ(swp.cx, c.expected.cx) << c.name;
    EXPECT_EQ(swp.cy, c.expected.cy) << c.name;
    EXPECT_EQ(swp.hwnd, hwnd) << c.name;
  }
}

TEST(X11Geometry, ClientPlacedSoItsFrameCoversTheRectangle) {
  const FrameExtents openbox{1, 1, 20, 5};
  const WindowState shown{false, false, true};
  struct Case {
    const char* name;
    ClientArea client;
    FrameExtents frame;
  } const cases[] = {
      {"framed", {101, 220, 300, 200}, openbox},
      {"no frame", {0, 0, 1280, 1024}, {}},
      {"off the screen", {-500, 2000, 40, 30}, openbox},
  };
  // The inverse of foreign_swp: the frame lands exactly where asked.
  for (const Case& c : cases) {
    const SWP swp = foreign_swp(1, c.client, c.frame, shown, 1024);
    const ClientArea back = client_area_for(swp, c.frame, 1024);
    EXPECT_EQ(back.x, c.client.x) << c.name;
    EXPECT_EQ(back.y, c.client.y) << c.name;
    EXPECT_EQ(back.width, c.client.width) << c.name;
    EXPECT_EQ(back.height, c.client.height) << c.name;
  }
  // A rectangle smaller than the frame leaves the client one pixel.
  const ClientArea tiny = client_area_for(SWP{0, 10, 1, 0, 0, HWND_TOP, 1, 0, 0}, openbox, 1024);
  EXPECT_EQ(tiny.width, 1);
  EXPECT_EQ(tiny.height, 1);
}

TEST(X11Geometry, PointInWindowToRoot) {
  // A window whose frame spans x 100..399 and X rows 200..299 on a 1024-row
  // screen: PM y = 1024 - 200 - 100 = 724.
  const SWP window{0, 100, 300, 724, 100, HWND_TOP, 0, 0, 0};
  EXPECT_EQ(root_point(window, 0, 0, 1024).x, 100);
  EXPECT_EQ(root_point(window, 0, 0, 1024).y, 299);  // bottom row
  EXPECT_EQ(root_point(window, 10, 99, 1024).y, 200);  // top row
  EXPECT_EQ(root_point(window, 10, 10, 1024).x, 110);
}

TEST(X11Translation, MessageTable) {
  struct Case {
    const char* name;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ForeignAction action;
    LONG x;
    LONG y;
  } const cases[] = {
      {"minimise", WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), nullptr, ForeignAction::iconify, 0, 0},
      {"restore", WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), nullptr, ForeignAction::restore, 0, 0},
      {"maximise", WM_SYSCOMMAND, MPFROMSHORT(SC_MAXIMIZE), nullptr, ForeignAction::maximize, 0, 0},
      {"close", WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), nullptr, ForeignAction::close, 0, 0},
      {"window list", WM_SYSCOMMAND, MPFROMSHORT(SC_TASKMANAGER), nullptr, ForeignAction::show_window_list, 0, 0},
      {"hide", WM_SYSCOMMAND, MPFROMSHORT(SC_HIDE), nullptr, ForeignAction::unsupported, 0, 0},
      {"menu from keyboard", WM_CONTEXTMENU, MPFROM2SHORT(1, 1), MPFROM2SHORT(0, 0), ForeignAction::menu_key, 0, 0},
      {"menu from keyboard, high half 1", WM_CONTEXTMENU, MPFROM2SHORT(0, 0), MPFROM2SHORT(0, 1),
       ForeignAction::menu_key, 0, 0},
      {"menu from pointer", WM_CONTEXTMENU, MPFROM2SHORT(15, 25), MPFROM2SHORT(1, 0), ForeignAction::right_click, 15,
       25},
      {"button 1 down", WM_BUTTON1DOWN, MPFROM2SHORT(65, 10), nullptr, ForeignAction::left_down, 65, 10},
      {"button 1 up", WM_BUTTON1UP, MPFROM2SHORT(65, 10), nullptr, ForeignAction::left_up, 65, 10},
      {"button 2 click", WM_BUTTON2CLICK, MPFROM2SHORT(10, 10), MPFROM2SHORT(0, 0x38), ForeignAction::right_click, 10,
       10},
      {"WM_CLOSE", WM_CLOSE, nullptr, nullptr, ForeignAction::unsupported, 0, 0},
      {"WM_COMMAND", WM_COMMAND, MPFROMSHORT(32707), MPFROMSHORT(3), ForeignAction::unsupported, 0, 0},
  };
  for (const Case& c : cases) {
    const Translation t = translate_message(c.msg, c.mp1, c.mp2);
    EXPECT_EQ(t.action, c.action) << c.name;
    EXPECT_EQ(t.x, c.x) << c.name;
    EXPECT_EQ(t.y, c.y) << c.name;
    if (c.action == ForeignAction::unsupported) {
      EXPECT_NE(t.error, 0u) << c.name;
    }
  }
}

TEST(X11Translation, KeysFromScanCode) {
  const Translation press = translate_message(WM_CHAR, MPFROMSH2CH(0x1006, 1, 0x64), MPFROM2SHORT(0x4DE0, 0x17));
  EXPECT_EQ(press.action, ForeignAction::key);
  EXPECT_EQ(press.scan_code, 0x64);
  EXPECT_FALSE(press.key_up);
  const Translation release = translate_message(WM_CHAR, MPFROMSH2CH(0x1146, 1, 0x4B), MPFROM2SHORT(0x4B00, 0x15));
  EXPECT_EQ(release.scan_code, 0x4B);
  EXPECT_TRUE(release.key_up);
  EXPECT_EQ(translate_message(WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROMSHORT('a')).action,
            ForeignAction::unsupported);
}

TEST(X11Translation, WindowPosFlags) {
  using Stack = WindowPosPlan::Stack;
  constexpr HWND kOther = 0x60000002;
  const WindowPosPlan kRefused{PMERR_INVALID_FLAG, std::nullopt, false, false, false, Stack::none, false};
  struct Case {
    const char* name;
    ULONG fl;
    HWND behind;
    WindowPosPlan expected;
  } const cases[] = {
      // Done in full.
      {"to the front", SWP_ZORDER | SWP_ACTIVATE, HWND_TOP, {0, std::nullopt, false, false, true, Stack::top, false}},
      {"minimise", SWP_MINIMIZE, HWND_TOP, {0, ForeignAction::iconify, false, false, false, Stack::none, false}},
      {"maximise", SWP_MAXIMIZE, HWND_TOP, {0, ForeignAction::maximize, false, false, false, Stack::none, false}},
      {"restore", SWP_RESTORE, HWND_TOP, {0, ForeignAction::restore, false, false, false, Stack::none, false}},
      {"move and size", SWP_MOVE | SWP_SIZE, HWND_TOP, {0, std::nullopt, true, true, false, Stack::none, false}},
      {"move alone", SWP_MOVE, HWND_TOP, {0, std::nullopt, true, false, false, Stack::none, false}},
      {"move, size, activate", SWP_MOVE | SWP_SIZE | SWP_ACTIVATE, HWND_TOP,
       {0, std::nullopt, true, true, true, Stack::none, false}},
      {"to the bottom, not activated", SWP_ZORDER, HWND_BOTTOM,
       {0, std::nullopt, false, false, false, Stack::bottom, false}},
      {"behind another window", SWP_ZORDER, kOther, {0, std::nullopt, false, false, false, Stack::behind, false}},
      {"restored and placed", SWP_RESTORE | SWP_MOVE | SWP_SIZE | SWP_SHOW, HWND_TOP,
       {0, ForeignAction::restore, true, true, false, Stack::none, true}},
      {"painting hints ignored", SWP_MOVE | SWP_NOREDRAW | SWP_NOADJUST, HWND_TOP,
       {0, std::nullopt, true, false, false, Stack::none, false}},
      // Refused as a whole.
      {"hide", SWP_HIDE | SWP_MOVE, HWND_TOP, kRefused},
      {"deactivate", SWP_DEACTIVATE, HWND_TOP, kRefused},
      {"two states", SWP_MINIMIZE | SWP_MAXIMIZE, HWND_TOP, kRefused},
      {"minimised and placed", SWP_MINIMIZE | SWP_MOVE, HWND_TOP, kRefused},
      {"maximised and sized", SWP_MAXIMIZE | SWP_SIZE, HWND_TOP, kRefused},
  };
  for (const Case& c : cases) {
    const WindowPosPlan plan = plan_window_pos(c.fl, c.behind);
    EXPECT_EQ(plan.error, c.expected.error) << c.name;
    if (c.expected.error != 0) continue;
    EXPECT_EQ(plan.state, c.expected.state) << c.name;
    EXPECT_EQ(plan.move, c.expected.move) << c.name;
    EXPECT_EQ(plan.size, c.expected.size) << c.name;
    EXPECT_EQ(plan.activate, c.expected.activate) << c.name;
    EXPECT_EQ(plan.stack, c.expected.stack) << c.name;
    EXPECT_EQ(plan.must_be_shown, c.expected.must_be_shown) << c.name;
  }
}

}  // namespace
