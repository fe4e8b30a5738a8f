// What a desktop reports of the user back into the window system: moves and
// sizes, state changes, activation, close, pointer buttons and menu choices
// (the frame funnel of desktop/backend.h). None of it depends on the desktop
// showing frames, so it runs on the plain memory desktop.
#include <os2/testing/pm_testing.h>

#include <future>

#include "desktop/backend.h"
#include "pm_test_support.h"

namespace pm_test {
namespace {

// A client class that hears of moves (CS_MOVENOTIFY).
constexpr char kMoveNotifyClass[] = "PmTestMoveNotify";

class UserFrames : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    ASSERT_TRUE(WinRegisterClass(m_hab, kMoveNotifyClass, Recorder::window_proc, CS_SIZEREDRAW | CS_MOVENOTIFY, 0));
  }
  HWND make_frame(ULONG flags, const char* client_class = kRecorderClass, ULONG resources = 0) {
    m_client = NULLHANDLE;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, client_class, "Frame", 0, NULLHANDLE, resources, &m_client);
    EXPECT_NE(frame, NULLHANDLE);
    return frame;
  }
  static SWP pos(HWND hwnd) {
    SWP swp{};
    EXPECT_TRUE(WinQueryWindowPos(hwnd, &swp));
    return swp;
  }
  static std::vector<ULONG> messages(const std::vector<Seen>& seen) {
    std::vector<ULONG> list;
    for (const Seen& entry : seen) list.push_back(entry.msg);
    return list;
  }

  HWND m_client = NULLHANDLE;
};

struct PlacementCase {
  const char* name;
  LONG x, y, cx, cy;
  std::vector<ULONG> client;  // what the client hears, in order
};

// The frame starts at (100, 100), 300 x 200.
const PlacementCase kPlacementCases[] = {
    {"move_and_size", 150, 120, 400, 250, {WM_SIZE, WM_MOVE}},
    {"move", 10, 20, 300, 200, {WM_MOVE}},
    {"size", 100, 100, 320, 180, {WM_SIZE}},
    {"unchanged", 100, 100, 300, 200, {}},
};

class UserPlacement : public UserFrames, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(UserPlacement, MovesAndSizesTheFrameAndTellsTheClient) {
  const PlacementCase& row = GetParam();
  HWND frame = make_frame(FCF_TITLEBAR | FCF_SIZEBORDER, kMoveNotifyClass);
  ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 100, 100, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW));
  pump();
  Recorder::instance().clear();
  os2::pm::frame_placed_by_user(frame, row.x, row.y, row.cx, row.cy);
  EXPECT_EQ(messages(Recorder::instance().seen_by(m_client)), row.client);
  for (const Seen& seen : Recorder::instance().seen_by(m_client)) {
    if (seen.msg != WM_SIZE) continue;
    SWP client = pos(m_client);
    EXPECT_EQ(seen.mp2, MPFROM2SHORT(client.cx, client.cy)) << "the client's new size";
  }
  SWP swp = pos(frame);
  EXPECT_EQ(swp.x, row.x);
  EXPECT_EQ(swp.y, row.y);
  EXPECT_EQ(swp.cx, row.cx);
  EXPECT_EQ(swp.cy, row.cy);
  EXPECT_EQ(swp.fl, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, UserPlacement, ::testing::ValuesIn(kPlacementCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The desktop reports from a thread of its own; the frame's thread hears of
// it in its message loop.
TEST_F(UserFrames, PlacementFromTheDesktopsThreadReachesTheFramesThread) {
  HWND frame = make_frame(FCF_TITLEBAR, kMoveNotifyClass);
  WinSetWindowPos(frame, HWND_TOP, 100, 100, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  pump();
  Recorder::instance().clear();
  auto placed = std::async(std::launch::async, [frame] { os2::pm::frame_placed_by_user(frame, 0, 0, 200, 100); });
  ASSERT_TRUE(
      pump_until(m_hab, [&] { return placed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  placed.get();
  const auto seen = Recorder::instance().seen_by(m_client);
  std::vector<ULONG> heard = messages(seen);
  std::erase(heard, static_cast<ULONG>(WM_PAINT));  // may come first: the frame was invalidated before the sends
  EXPECT_EQ(heard, (std::vector<ULONG>{WM_SIZE, WM_MOVE}));
  for (const Seen& entry : seen) EXPECT_EQ(entry.thread, std::this_thread::get_id());
  EXPECT_EQ(pos(frame).cx, 200);
}

TEST_F(UserFrames, AMinimisedFrameKeepsItsPlaceWhenTheDesktopMovesItsIcon) {
  HWND frame = make_frame(FCF_TITLEBAR, kMoveNotifyClass);
  WinSetWindowPos(frame, HWND_TOP, 100, 100, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_MINIMIZE);
  const SWP before = pos(frame);
  ASSERT_EQ(before.fl, static_cast<ULONG>(SWP_MINIMIZE));
  Recorder::instance().clear();
  os2::pm::frame_placed_by_user(frame, 5, 6, 64, 64);
  EXPECT_TRUE(Recorder::instance().seen().empty());
  const SWP after = pos(frame);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  EXPECT_EQ(after.cx, before.cx);
  EXPECT_EQ(after.cy, before.cy);
}

// What chordlet saves at exit (WinQueryWindowPos: place, size, SWP_MINIMIZE)
// follows the user's minimise, maximise and restore; restoring returns to the
// normal rectangle the desktop gives.
TEST_F(UserFrames, StatesFromTheUserKeepTheDesktopsNormalRectangle) {
  HWND frame = make_frame(FCF_TITLEBAR | FCF_MINBUTTON | FCF_MAXBUTTON);
  WinSetWindowPos(frame, HWND_TOP, 100, 100, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
  // The user moved the frame on screen and then minimised it.
  const RECTL moved{150, 160, 450, 360};
  os2::pm::frame_state_by_user(frame, SWP_MINIMIZE, moved);
  SWP swp = pos(frame);
  EXPECT_EQ(swp.fl, static_cast<ULONG>(SWP_MINIMIZE));
  os2::desktop::FramePicture picture = os2::pm::frame_picture(frame);
  EXPECT_EQ(picture.state, static_cast<ULONG>(SWP_MINIMIZE));
  EXPECT_EQ(picture.normal.x, 150);
  EXPECT_EQ(picture.normal.y, 160);
  EXPECT_EQ(picture.normal.cx, 300);
  EXPECT_EQ(picture.normal.cy, 200);

  os2::pm::frame_state_by_user(frame, 0, moved);
  swp = pos(frame);
  EXPECT_EQ(swp.fl, 0u);
  EXPECT_EQ(swp.x, 150);
  EXPECT_EQ(swp.y, 160);
  EXPECT_EQ(swp.cx, 300);
  EXPECT_EQ(swp.cy, 200);

  os2::pm::frame_state_by_user(frame, SWP_MAXIMIZE, moved);
  EXPECT_EQ(pos(frame).fl, static_cast<ULONG>(SWP_MAXIMIZE));
  // Restored from maximised at a place the desktop chose meanwhile.
  const RECTL elsewhere{20, 30, 220, 180};
  os2::pm::frame_state_by_user(frame, 0, elsewhere);
  swp = pos(frame);
  EXPECT_EQ(swp.fl, 0u);
  EXPECT_EQ(swp.x, 20);
  EXPECT_EQ(swp.y, 30);
  EXPECT_EQ(swp.cx, 200);
  EXPECT_EQ(swp.cy, 150);

  // A desktop that does not know the normal rectangle leaves the frame's own.
  os2::pm::frame_state_by_user(frame, SWP_MINIMIZE, RECTL{});
  os2::pm::frame_state_by_user(frame, 0, RECTL{});
  swp = pos(frame);
  EXPECT_EQ(swp.fl, 0u);
  EXPECT_EQ(swp.x, 20);
  EXPECT_EQ(swp.cx, 200);
}

bool focus_seen(const std::vector<Seen>& seen, BOOL gained) {
  for (const Seen& entry : seen) {
    if (entry.msg == WM_SETFOCUS && SHORT1FROMMP(entry.mp2) == gained) return true;
  }
  return false;
}

TEST_F(UserFrames, ActivationFromTheDesktopMovesFocusButNeverToAnotherFrame) {
  HWND first = make_frame(FCF_TITLEBAR | FCF_SHELLPOSITION);
  HWND first_client = m_client;
  WinShowWindow(first, TRUE);
  HWND second = make_frame(FCF_TITLEBAR | FCF_SHELLPOSITION);
  HWND second_client = m_client;
  WinSetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
  ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), second);

  Recorder::instance().clear();
  os2::pm::frame_activated_by_user(first, true);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), first);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), first_client);
  EXPECT_TRUE(focus_seen(Recorder::instance().seen_by(first_client), TRUE));
  EXPECT_TRUE(focus_seen(Recorder::instance().seen_by(second_client), FALSE));

  // Another program's window took the desktop's focus.
  Recorder::instance().clear();
  os2::pm::frame_activated_by_user(first, false);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), NULLHANDLE) << "the other visible frame is not activated";
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), NULLHANDLE);
  EXPECT_TRUE(focus_seen(Recorder::instance().seen_by(first_client), FALSE));
  EXPECT_FALSE(focus_seen(Recorder::instance().seen_by(second_client), TRUE));

  // A frame that is not active losing the desktop's focus changes nothing.
  os2::pm::frame_activated_by_user(second, true);
  os2::pm::frame_activated_by_user(first, false);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), second);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), second_client);
}

TEST_F(UserFrames, CloseFromTheDesktopReachesTheClient) {
  HWND frame = make_frame(FCF_TITLEBAR | FCF_SYSMENU);
  Recorder::instance().answer(WM_CLOSE, nullptr);
  Recorder::instance().clear();
  os2::pm::frame_close_by_user(frame);
  pump();
  EXPECT_EQ(messages(Recorder::instance().seen_by(m_client)), std::vector<ULONG>{WM_CLOSE});
}

enum class Target { frame, client, child, grandchild };

struct PointerCase {
  const char* name;
  POINTL at;  // frame coordinates
  Target target;
  POINTL expected;  // in the target's coordinates
};

// Frame 300 x 200 with a size border of 4: the client at (4, 4); inside it a
// child at (20, 20), 50 x 30, holding a grandchild at (5, 5), 10 x 10; a
// hidden child at (100, 20), 30 x 30.
const PointerCase kPointerCases[] = {
    {"client", {14, 14}, Target::client, {10, 10}},
    {"child", {54, 44}, Target::child, {30, 20}},
    {"grandchild", {31, 32}, Target::grandchild, {2, 3}},
    {"child_edge", {24, 24}, Target::child, {0, 0}},
    {"hidden_child_skipped", {109, 29}, Target::client, {105, 25}},
    {"border", {1, 1}, Target::frame, {1, 1}},
};

class PointerMessages : public UserFrames, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(PointerMessages, GoToTheInnermostVisibleWindowInItsCoordinates) {
  const PointerCase& row = GetParam();
  HWND frame = make_frame(FCF_TITLEBAR | FCF_SIZEBORDER);
  WinSetWindowPos(frame, HWND_TOP, 50, 60, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  ASSERT_EQ(pos(m_client).x, 4);
  ASSERT_EQ(pos(m_client).y, 4);
  HWND child = create(m_client, WS_VISIBLE, 1, 50, 30);
  WinSetWindowPos(child, HWND_TOP, 20, 20, 0, 0, SWP_MOVE);
  HWND grandchild = create(child, WS_VISIBLE, 2, 10, 10);
  WinSetWindowPos(grandchild, HWND_TOP, 5, 5, 0, 0, SWP_MOVE);
  HWND hidden = create(m_client, 0, 3, 30, 30);
  WinSetWindowPos(hidden, HWND_TOP, 100, 20, 0, 0, SWP_MOVE | SWP_ZORDER);
  pump();
  const HWND targets[] = {frame, m_client, child, grandchild};

  os2::pm::pointer_message_by_user(frame, WM_BUTTON1DOWN, row.at);
  QMSG qmsg{};
  ASSERT_TRUE(WinPeekMsg(m_hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE));
  EXPECT_EQ(qmsg.msg, static_cast<ULONG>(WM_BUTTON1DOWN));
  EXPECT_EQ(qmsg.hwnd, targets[static_cast<int>(row.target)]);
  EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMP(qmsg.mp1)), row.expected.x);
  EXPECT_EQ(static_cast<SHORT>(SHORT2FROMMP(qmsg.mp1)), row.expected.y);
  EXPECT_FALSE(WinPeekMsg(m_hab, &qmsg, NULLHANDLE, 0, 0, PM_NOREMOVE)) << "one message";
}

INSTANTIATE_TEST_SUITE_P(Cases, PointerMessages, ::testing::ValuesIn(kPointerCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ChoiceCase {
  const char* name;
  USHORT id;
  bool chosen;
  ULONG msg;  // what the owner gets
};

const ChoiceCase kChoiceCases[] = {
    {"command", 10, true, WM_COMMAND},
    {"system_command", 11, true, WM_SYSCOMMAND},
    {"help", 12, true, WM_HELP},
    {"in_pulldown", 21, true, WM_COMMAND},
    {"disabled", 13, false, 0},
    {"separator", 14, false, 0},
    {"submenu", 20, false, 0},
    {"no_such_item", 99, false, 0},
};

class MenuChoices : public UserFrames, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(MenuChoices, PostTheItemsCommandToTheOwner) {
  const ChoiceCase& row = GetParam();
  HWND owner = create(HWND_DESKTOP, 0);
  auto new_menu = [&](ULONG id) {
    return WinCreateWindow(HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, owner, HWND_TOP, id, nullptr, nullptr);
  };
  auto insert = [](HWND menu, USHORT style, USHORT attribute, USHORT id, const char* text, HWND submenu = NULLHANDLE) {
    MENUITEM item{MIT_END, style, attribute, id, submenu, 0};
    WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&item), MPFROMP(const_cast<char*>(text)));
  };
  HWND menu = new_menu(77);
  HWND pulldown = new_menu(20);
  insert(menu, MIS_TEXT, 0, 10, "~One");
  insert(menu, MIS_TEXT | MIS_SYSCOMMAND, 0, 11, "~System");
  insert(menu, MIS_TEXT | MIS_HELP, 0, 12, "~Help");
  insert(menu, MIS_TEXT, MIA_DISABLED, 13, "~Off");
  insert(menu, MIS_SEPARATOR, 0, 14, "");
  insert(menu, MIS_TEXT | MIS_SUBMENU, 0, 20, "~Two", pulldown);
  insert(pulldown, MIS_TEXT, 0, 21, "Inner");
  Recorder::instance().clear();

  EXPECT_EQ(os2::pm::choose_menu_item(menu, row.id), row.chosen);
  pump();
  if (row.chosen) {
    expect_sequence(Recorder::instance().seen_by(owner),
                    {{row.msg, kMp1 | kMp2, MPFROMSHORT(row.id), MPFROM2SHORT(CMDSRC_MENU, FALSE)}}, "owner");
  } else {
    EXPECT_TRUE(Recorder::instance().seen_by(owner).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuChoices, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserFrames, AChoiceFromTheMenuBarReachesTheClient) {
  HWND frame = make_frame(FCF_MENU, kRecorderClass, 1);
  HWND menu_bar = WinWindowFromID(frame, FID_MENU);
  ASSERT_NE(menu_bar, NULLHANDLE);
  Recorder::instance().clear();
  EXPECT_TRUE(os2::pm::choose_menu_item(menu_bar, 330)) << "in the File pull-down";
  EXPECT_FALSE(os2::pm::choose_menu_item(menu_bar, 110)) << "the File item opens its pull-down";
  EXPECT_FALSE(os2::pm::choose_menu_item(NULLHANDLE, 330));
  pump();
  expect_sequence(Recorder::instance().seen_by(m_client), {{WM_COMMAND, kMp1, MPFROMSHORT(330)}}, "client");
}

}  // namespace
}  // namespace pm_test
