// Frame windows: controls by FCF_* flags and resources, the standard system
// menu, what the frame hands to its client, system commands, accelerators and
// the switch-list entry.
#include <os2/testing/draw_record.h>
#include <os2/testing/memory_desktop.h>
#include <os2/testing/pm_testing.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "pm_test_support.h"

namespace pm_test {
namespace {

// Chordlet's frame: FCF_STANDARD without FCF_SHELLPOSITION.
constexpr ULONG kProgramFlags = 0xC83F;
// Resources embedded into this test: menu, accelerators and icon 1; menu 2
// alone; a broken menu 7.
constexpr ULONG kFullResources = 1;
constexpr ULONG kMenuOnly = 2;
constexpr ULONG kBrokenMenu = 7;

class Frames : public PmTest {
 protected:
  HWND make_frame(ULONG flags, ULONG style = 0, ULONG resources = kFullResources, const char* title = "Frame") {
    m_client = NULLHANDLE;
    return WinCreateStdWindow(HWND_DESKTOP, style, &flags, kRecorderClass, title, 0, NULLHANDLE, resources,
                              &m_client);
  }
  static std::vector<MENUITEM> items(HWND menu) {
    std::vector<MENUITEM> list;
    LONG count = LONGFROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, nullptr, nullptr));
    for (LONG i = 0; i < count; ++i) {
      USHORT id = SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(i), nullptr));
      MENUITEM item{};
      WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&item));
      list.push_back(item);
    }
    return list;
  }
  static std::string text(HWND menu, USHORT id) {
    char buffer[100] = "";
    WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof buffer), MPFROMP(buffer));
    return buffer;
  }
  static HWND system_pulldown(HWND frame) {
    HWND system_menu = WinWindowFromID(frame, FID_SYSMENU);
    USHORT id = SHORT1FROMMR(WinSendMsg(system_menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(0), nullptr));
    MENUITEM item{};
    WinSendMsg(system_menu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&item));
    return item.hwndSubMenu;
  }

  HWND m_client = NULLHANDLE;
};

struct ChildrenCase {
  const char* name;
  ULONG flags;
  std::vector<ULONG> present;
};

const ChildrenCase kChildrenCases[] = {
    {"none", 0, {FID_CLIENT}},
    {"titlebar", FCF_TITLEBAR, {FID_TITLEBAR, FID_CLIENT}},
    {"sysmenu", FCF_SYSMENU, {FID_SYSMENU, FID_CLIENT}},
    {"menu", FCF_MENU, {FID_MENU, FID_CLIENT}},
    {"minbutton", FCF_MINBUTTON, {FID_MINMAX, FID_CLIENT}},
    {"hidebutton", FCF_HIDEBUTTON, {FID_MINMAX, FID_CLIENT}},
    {"program", kProgramFlags, {FID_SYSMENU, FID_TITLEBAR, FID_MINMAX, FID_MENU, FID_CLIENT}},
};

class FrameChildren : public Frames, public ::testing::WithParamInterface<ChildrenCase> {};

TEST_P(FrameChildren, FollowTheCreationFlags) {
  const ChildrenCase& row = GetParam();
  HWND frame = make_frame(row.flags);
  ASSERT_NE(frame, NULLHANDLE);
  EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), m_client);
  struct Control {
    ULONG id;
    const char* class_name;
  };
  for (Control control : {Control{FID_SYSMENU, "#4"}, Control{FID_TITLEBAR, "#9"}, Control{FID_MINMAX, "#3"},
                          Control{FID_MENU, "#4"}, Control{FID_CLIENT, kRecorderClass}}) {
    HWND child = WinWindowFromID(frame, control.id);
    bool wanted = std::find(row.present.begin(), row.present.end(), control.id) != row.present.end();
    EXPECT_EQ(child != NULLHANDLE, wanted) << std::hex << control.id;
    if (child == NULLHANDLE) continue;
    char name[32];
    WinQueryClassName(child, sizeof name, name);
    EXPECT_STREQ(name, control.class_name);
    EXPECT_EQ(WinQueryWindow(child, QW_PARENT), frame);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameChildren, ::testing::ValuesIn(kChildrenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Frames, TheFrameIsInvisibleAndWithoutSizeUnlessAsked) {
  HWND frame = make_frame(kProgramFlags);
  SWP swp;
  ASSERT_TRUE(WinQueryWindowPos(frame, &swp));
  EXPECT_EQ(swp.fl, static_cast<ULONG>(SWP_HIDE));
  EXPECT_EQ(swp.cx, 0);
  EXPECT_EQ(swp.cy, 0);
  char title[32];
  WinQueryWindowText(frame, sizeof title, title);
  EXPECT_STREQ(title, "Frame");
  expect_sequence(Recorder::instance().seen_by(m_client), {{WM_CREATE}}, "client");

  HWND shown = make_frame(FCF_SHELLPOSITION | FCF_TITLEBAR, WS_VISIBLE);
  ASSERT_TRUE(WinQueryWindowPos(shown, &swp));
  EXPECT_EQ(swp.fl, 0u);
  EXPECT_GT(swp.cx, 0);
  EXPECT_GT(swp.cy, 0);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), shown);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), m_client);
  RECTL client;
  WinQueryWindowRect(m_client, &client);
  EXPECT_GT(client.xRight, 0);
  EXPECT_LT(client.yTop, swp.cy) << "the title bar takes the top";
}

TEST_F(Frames, StandardSystemMenuHoldsTheCommandsWithSeparators) {
  HWND frame = make_frame(kProgramFlags);
  HWND system_menu = WinWindowFromID(frame, FID_SYSMENU);
  std::vector<MENUITEM> top = items(system_menu);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_TRUE(top[0].afStyle & MIS_SUBMENU);
  HWND pulldown = top[0].hwndSubMenu;
  ASSERT_TRUE(WinIsWindow(m_hab, pulldown));
  struct Row {
    USHORT id;
    USHORT style;
    const char* text;
  };
  const Row expected[] = {
      {SC_RESTORE, MIS_TEXT | MIS_SYSCOMMAND, "~Restore"},   {SC_MOVE, MIS_TEXT | MIS_SYSCOMMAND, "~Move"},
      {SC_SIZE, MIS_TEXT | MIS_SYSCOMMAND, "~Size"},         {SC_MINIMIZE, MIS_TEXT | MIS_SYSCOMMAND, "Mi~nimize"},
      {SC_MAXIMIZE, MIS_TEXT | MIS_SYSCOMMAND, "Ma~ximize"}, {SC_HIDE, MIS_TEXT | MIS_SYSCOMMAND, "~Hide"},
      {0, MIS_SEPARATOR, ""},                                {SC_CLOSE, MIS_TEXT | MIS_SYSCOMMAND, "~Close"},
      {0, MIS_SEPARATOR, ""},                                {SC_TASKMANAGER, MIS_TEXT | MIS_SYSCOMMAND, "Window ~list"},
  };
  std::vector<MENUITEM> pulled = items(pulldown);
  ASSERT_EQ(pulled.size(), std::size(expected));
  for (size_t i = 0; i < pulled.size(); ++i) {
    EXPECT_EQ(pulled[i].id, expected[i].id) << i;
    EXPECT_EQ(pulled[i].afStyle, expected[i].style) << i;
    if (expected[i].id != 0) {  // both separators have id 0: a query finds the first
      EXPECT_EQ(pulled[i].iPosition, static_cast<SHORT>(i));
      EXPECT_EQ(text(pulldown, expected[i].id), expected[i].text);
    }
  }
  EXPECT_EQ(LONGFROMMR(WinSendMsg(pulldown, MM_QUERYITEMATTR, MPFROM2SHORT(SC_RESTORE, FALSE),
                                  MPFROMSHORT(MIA_DISABLED))),
            MIA_DISABLED)
      << "a frame in its normal state cannot be restored";
}

TEST_F(Frames, ASystemMenuAloneOffersOnlyWhatTheFrameCanDo) {
  HWND frame = make_frame(FCF_SYSMENU);
  std::vector<USHORT> ids;
  for (const MENUITEM& item : items(system_pulldown(frame))) ids.push_back(item.id);
  EXPECT_EQ(ids, (std::vector<USHORT>{SC_MOVE, 0, SC_CLOSE, 0, SC_TASKMANAGER}));
}

// The program's walk over the system menu and its owner-drawn title item.
TEST_F(Frames, OwnerDrawnTitleItemIsMeasuredAndDrawnThroughTheClient) {
  HWND frame = make_frame(kProgramFlags);
  HWND pulldown = system_pulldown(frame);
  for (SHORT position = 0; position < LONGFROMMR(WinSendMsg(pulldown, MM_QUERYITEMCOUNT, nullptr, nullptr));) {
    USHORT id = SHORT1FROMMR(WinSendMsg(pulldown, MM_ITEMIDFROMPOSITION, MPFROMSHORT(position), nullptr));
    MENUITEM item{};
    WinSendMsg(pulldown, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&item));
    if ((item.afStyle & MIS_SEPARATOR) != 0 || id == SC_HIDE || id == SC_TASKMANAGER) {
      WinSendMsg(pulldown, MM_DELETEITEM, MPFROM2SHORT(id, FALSE), nullptr);
    } else {
      ++position;
    }
  }
  std::vector<USHORT> ids;
  for (const MENUITEM& item : items(pulldown)) ids.push_back(item.id);
  EXPECT_EQ(ids, (std::vector<USHORT>{SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE}));

  Recorder::instance().react([](HWND, ULONG msg, MPARAM, MPARAM mp2, MRESULT& result) {
    auto* item = static_cast<OWNERITEM*>(PVOIDFROMMP(mp2));
    if (msg == WM_MEASUREITEM) {
      item->rclItem.xRight = 10;
      item->rclItem.yTop = 25;
      result = nullptr;
      return true;
    }
    if (msg == WM_DRAWITEM) {
      RECTL box = item->rclItem;
      WinFillRect(item->hps, &box, SYSCLR_MENU);
      WinDrawText(item->hps, 8, "Chordlet", &box, SYSCLR_MENUHILITE, SYSCLR_MENUHILITEBGND, DT_CENTER | DT_VCENTER);
      result = MRFROMLONG(TRUE);
      return true;
    }
    return false;
  });
  Recorder::instance().clear();
  MENUITEM title{0, MIS_OWNERDRAW | MIS_STATIC, 0, 332, NULLHANDLE, 0};
  EXPECT_EQ(LONGFROMMR(WinSendMsg(pulldown, MM_INSERTITEM, MPFROMP(&title), MPFROMP(const_cast<char*>("")))), 0);
  auto seen = Recorder::instance().take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].msg, static_cast<ULONG>(WM_MEASUREITEM));
  EXPECT_EQ(seen[0].hwnd, m_client) << "the frame hands it to its client";

  os2::testing::clear_drawing();
  EXPECT_EQ(os2::testing::open_menu(pulldown), 1);
  seen = Recorder::instance().take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].msg, static_cast<ULONG>(WM_DRAWITEM));
  auto drawing = os2::testing::drawing();
  ASSERT_EQ(drawing.size(), 2u);
  SWP menu_pos;
  WinQueryWindowPos(pulldown, &menu_pos);
  EXPECT_EQ(drawing[0].hwnd, pulldown);
  EXPECT_EQ(drawing[0].rect.yTop, menu_pos.cy) << "the title item is at the top";
  EXPECT_EQ(drawing[0].rect.yTop - drawing[0].rect.yBottom, 25) << "the measured height";
  EXPECT_EQ(drawing[0].rect.xRight, menu_pos.cx);
  EXPECT_EQ(drawing[1].text, "Chordlet");
  EXPECT_FALSE(os2::testing::select_menu_item(pulldown, 332)) << "a static item sends nothing";
}

TEST_F(Frames, FrameHandsCommandsAndCloseToItsClient) {
  HWND frame = make_frame(FCF_TITLEBAR);
  Recorder::instance().answer(WM_CONTROL, MRFROMLONG(5));
  Recorder::instance().answer(WM_CLOSE, nullptr);
  Recorder::instance().clear();
  WinSendMsg(frame, WM_COMMAND, MPFROMSHORT(330), MPFROM2SHORT(CMDSRC_MENU, FALSE));
  EXPECT_EQ(LONGFROMMR(WinSendMsg(frame, WM_CONTROL, MPFROMLONG(1), nullptr)), 5);
  WinSendMsg(frame, WM_HELP, MPFROMSHORT(1), nullptr);
  WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), nullptr);
  expect_sequence(Recorder::instance().take(),
                  {{WM_COMMAND, kMp1, MPFROMSHORT(330)}, {WM_CONTROL}, {WM_HELP}, {WM_CLOSE}}, "client");
  EXPECT_TRUE(pump().empty()) << "the client answered WM_CLOSE itself";

  HWND bare = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
  WinSendMsg(bare, WM_CLOSE, nullptr, nullptr);
  QMSG qmsg;
  EXPECT_FALSE(WinGetMsg(m_hab, &qmsg, NULLHANDLE, 0, 0)) << "without a client WM_CLOSE quits";
}

struct SystemCommandCase {
  const char* name;
  USHORT command;
  ULONG state;  // WinQueryWindowPos fl afterwards
};

const SystemCommandCase kSystemCommands[] = {
    {"minimize", SC_MINIMIZE, SWP_MINIMIZE},
    {"maximize", SC_MAXIMIZE, SWP_MAXIMIZE},
    {"hide", SC_HIDE, SWP_HIDE},
    {"restore", SC_RESTORE, 0},
    {"window_list", SC_TASKMANAGER, 0},
};

class SystemCommands : public Frames, public ::testing::WithParamInterface<SystemCommandCase> {};

TEST_P(SystemCommands, ActOnTheFrame) {
  HWND frame = make_frame(kProgramFlags | FCF_SHELLPOSITION, WS_VISIBLE);
  WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(GetParam().command), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
  SWP swp;
  WinQueryWindowPos(frame, &swp);
  EXPECT_EQ(swp.fl, GetParam().state);
  // A client passes system commands on to its frame.
  WinSendMsg(m_client, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), nullptr);
  WinQueryWindowPos(frame, &swp);
  EXPECT_EQ(swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemCommands, ::testing::ValuesIn(kSystemCommands),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Frames, MinimisingTheActiveFrameActivatesTheNext) {
  HWND first = make_frame(FCF_SHELLPOSITION, WS_VISIBLE);
  HWND first_client = m_client;
  HWND second = make_frame(FCF_SHELLPOSITION, WS_VISIBLE);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), second);
  WinSetWindowPos(second, HWND_BOTTOM, 0, 0, 0, 0, SWP_MINIMIZE | SWP_ZORDER);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), first);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), first_client);
  WinSetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE | SWP_ZORDER | SWP_ACTIVATE);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), second);
}

TEST_F(Frames, TrackingIsAnsweredWithoutMoving) {
  HWND frame = make_frame(kProgramFlags | FCF_SHELLPOSITION);
  os2::testing::clear_records();
  SWP before;
  WinQueryWindowPos(frame, &before);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(frame, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), nullptr)), TRUE);
  WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MOVE), nullptr);
  auto tracks = os2::testing::track_frames();
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].frame, frame);
  EXPECT_EQ(tracks[0].flags, static_cast<ULONG>(TF_MOVE));
  SWP after;
  WinQueryWindowPos(frame, &after);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
}

TEST_F(Frames, ResourcesGiveMenuBarAcceleratorsAndIcon) {
  HWND frame = make_frame(kProgramFlags);
  HWND menu = WinWindowFromID(frame, FID_MENU);
  std::vector<MENUITEM> bar = items(menu);
  ASSERT_EQ(bar.size(), 2u);
  EXPECT_EQ(bar[0].id, 110);
  EXPECT_EQ(text(menu, 110), "~File");
  ASSERT_TRUE(WinIsWindow(m_hab, bar[0].hwndSubMenu));
  std::vector<MENUITEM> file = items(bar[0].hwndSubMenu);
  ASSERT_EQ(file.size(), 4u);
  EXPECT_EQ(file[1].id, 334);
  EXPECT_EQ(file[1].afAttribute, MIA_CHECKED);
  EXPECT_EQ(file[2].afStyle, MIS_SEPARATOR);
  EXPECT_EQ(text(menu, 332), "~About \"quoted\"") << "found in the pull-down";
  EXPECT_EQ(WinQueryWindow(bar[0].hwndSubMenu, QW_OWNER), frame);
  EXPECT_EQ(os2::testing::frame_accelerator_count(frame), 5u);
  EXPECT_GT(os2::testing::frame_icon_size(frame), 100u);
}

struct MissingCase {
  const char* name;
  ULONG flags;
  ULONG resources;
};

const MissingCase kMissingCases[] = {
    {"no_menu", FCF_MENU, 99},
    {"no_accelerators", FCF_MENU | FCF_ACCELTABLE, kMenuOnly},
    {"no_icon", FCF_ICON, kMenuOnly},
    {"broken_menu", FCF_MENU, kBrokenMenu},
};

class MissingResource : public Frames, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingResource, FailsTheFrame) {
  HWND frame = make_frame(GetParam().flags, 0, GetParam().resources);
  EXPECT_EQ(frame, NULLHANDLE);
  EXPECT_EQ(m_client, NULLHANDLE);
  EXPECT_EQ(last_error(), error_id(PMERR_RESOURCE_NOT_FOUND));
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingResource, ::testing::ValuesIn(kMissingCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct AcceleratorCase {
  const char* name;
  USHORT fs;
  UCHAR scan_code;
  USHORT character;
  USHORT virtual_key;
  ULONG msg;  // what WinGetMsg returns
  USHORT command;
};

const AcceleratorCase kAcceleratorCases[] = {
    {"alt_h", KC_CHAR | KC_ALT | KC_SCANCODE, 35, 'h', 0, WM_COMMAND, 333},
    {"alt_shift_h", KC_CHAR | KC_ALT | KC_SHIFT | KC_SCANCODE, 35, 'H', 0, WM_COMMAND, 333},
    {"alt_h_repeat", KC_CHAR | KC_ALT | KC_PREVDOWN, 35, 'h', 0, WM_COMMAND, 333},
    {"alt_h_release", KC_CHAR | KC_ALT | KC_KEYUP, 35, 'h', 0, WM_CHAR, 0},
    {"plain_h", KC_CHAR, 35, 'h', 0, WM_CHAR, 0},
    {"ctrl_alt_h", KC_CHAR | KC_ALT | KC_CTRL, 35, 'h', 0, WM_CHAR, 0},
    {"f1_help", KC_VIRTUALKEY | KC_SCANCODE, 59, 0, VK_F1, WM_HELP, 400},
    {"alt_f4_system", KC_VIRTUALKEY | KC_ALT, 62, 0, 0x23, WM_SYSCOMMAND, 401},
    {"ctrl_scan_30", KC_SCANCODE | KC_CTRL | KC_CHAR, 30, 1, 0, WM_COMMAND, 402},
    {"scan_30_unflagged", KC_CTRL | KC_CHAR, 30, 1, 0, WM_CHAR, 0},
};

class Accelerators : public Frames, public ::testing::WithParamInterface<AcceleratorCase> {};

TEST_P(Accelerators, TurnKeyPressesIntoCommands) {
  const AcceleratorCase& row = GetParam();
  HWND frame = make_frame(FCF_MENU | FCF_ACCELTABLE);
  ASSERT_NE(frame, NULLHANDLE);
  WinPostMsg(m_client, WM_CHAR, MPFROMSH2CH(row.fs, 1, row.scan_code), MPFROM2SHORT(row.character, row.virtual_key));
  QMSG qmsg;
  ASSERT_TRUE(WinGetMsg(m_hab, &qmsg, NULLHANDLE, 0, 0));
  EXPECT_EQ(qmsg.msg, row.msg);
  if (row.msg == WM_CHAR) {
    EXPECT_EQ(qmsg.hwnd, m_client);
  } else {
    EXPECT_EQ(qmsg.hwnd, frame);
    EXPECT_EQ(SHORT1FROMMP(qmsg.mp1), row.command);
    EXPECT_EQ(SHORT1FROMMP(qmsg.mp2), CMDSRC_ACCELERATOR);
    EXPECT_EQ(SHORT2FROMMP(qmsg.mp2), FALSE);
    Recorder::instance().clear();
    WinDispatchMsg(m_hab, &qmsg);
    if (row.msg != WM_SYSCOMMAND) {
      expect_sequence(Recorder::instance().take(), {{row.msg, kMp1, MPFROMSHORT(row.command)}}, "client");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Accelerators, ::testing::ValuesIn(kAcceleratorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Frames, TaskListEntryFollowsTheFrame) {
  os2::testing::reset_switch_list();
  HWND frame = make_frame(FCF_TASKLIST | FCF_TITLEBAR, 0, kFullResources, "Chordlet");
  HSWITCH entry = WinQuerySwitchHandle(frame, 0);
  ASSERT_NE(entry, NULLHANDLE);
  SWCNTRL control{};
  ASSERT_EQ(WinQuerySwitchEntry(entry, &control), 0u);
  EXPECT_EQ(control.hwnd, frame);
  EXPECT_EQ(control.idProcess, static_cast<PID>(getpid()));
  EXPECT_EQ(control.uchVisibility, static_cast<ULONG>(SWL_VISIBLE));
  EXPECT_EQ(control.fbJump, static_cast<ULONG>(SWL_JUMPABLE));
  EXPECT_EQ(control.bProgType, static_cast<ULONG>(PROG_PM));
  EXPECT_STREQ(control.szSwtitle, "Chordlet");

  WinSetWindowText(frame, "Plugin tester for Chordlet");
  ASSERT_EQ(WinQuerySwitchEntry(entry, &control), 0u);
  EXPECT_STREQ(control.szSwtitle, "Plugin tester for Chordlet");
  char title[64];
  WinQueryWindowText(WinWindowFromID(frame, FID_TITLEBAR), sizeof title, title);
  EXPECT_STREQ(title, "Plugin tester for Chordlet");

  WinDestroyWindow(frame);
  EXPECT_NE(WinQuerySwitchEntry(entry, &control), 0u) << "the entry goes with the frame";
}

TEST_F(Frames, CloseSignalReachesOnlyFramesWithAnEntry) {
  os2::testing::reset_switch_list();
  HWND listed = make_frame(FCF_TASKLIST);
  HWND listed_client = m_client;
  HWND unlisted = make_frame(0);
  HWND unlisted_client = m_client;
  Recorder::instance().answer(WM_CLOSE, nullptr);
  Recorder::instance().clear();
  // The memory desktop's signal watcher posts the closes from its thread.
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  ASSERT_TRUE(pump_until(m_hab, [&] { return !Recorder::instance().seen_by(listed_client).empty(); }));
  pump();
  expect_sequence(Recorder::instance().seen_by(listed_client), {{WM_CLOSE}}, "listed");
  EXPECT_TRUE(Recorder::instance().seen_by(unlisted_client).empty());
  EXPECT_TRUE(WinIsWindow(m_hab, listed) && WinIsWindow(m_hab, unlisted));
}

TEST_F(Frames, FrameControlDataBuildsControlsWithoutWinCreateStdWindow) {
  FRAMECDATA data{sizeof(FRAMECDATA), FCF_SYSMENU | FCF_TITLEBAR | FCF_MENU, NULLHANDLE, kFullResources};
  HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Other", 0, 0, 0, 200, 100, NULLHANDLE, HWND_TOP, 0, &data,
                               nullptr);
  ASSERT_NE(frame, NULLHANDLE);
  EXPECT_NE(WinWindowFromID(frame, FID_SYSMENU), NULLHANDLE);
  EXPECT_NE(WinWindowFromID(frame, FID_MENU), NULLHANDLE);
  HWND client = create(frame, WS_VISIBLE, FID_CLIENT);
  RECTL rect;
  WinQueryWindowRect(client, &rect);
  EXPECT_EQ(rect.xRight, 200);
  EXPECT_EQ(rect.yTop, 60) << "100 less the title bar row and the menu bar";
}

}  // namespace
}  // namespace pm_test
