// The main window in-process: ReadSettings with the program's resources,
// the system menu, check marks, the switch-list entry, the title item, the
// commands and the re-read.
#include <gtest/gtest.h>
#include <os2/os2.h>
#include <os2/testing/draw_record.h>
#include <os2/testing/memory_desktop.h>

#include <string>
#include <vector>

#include "dispatch.h"
#include "keymacros.h"
#include "mainwindow.h"
#include "program.h"
#include "support.h"
#include "sysmenu.h"

namespace {

using chordlet_test::BoxText;
using chordlet_test::BoxTexts;
using chordlet_test::ProfileWriter;

struct Item {
  USHORT id;
  USHORT style;
  USHORT attribute;
  std::string text;
  bool operator==(const Item&) const = default;
};

std::vector<Item> Items(HWND menu) {
  std::vector<Item> items;
  const SHORT count = SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, 0, 0));
  for (SHORT position = 0; position < count; ++position) {
    const USHORT id = SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(position), 0));
    MENUITEM item{};
    WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&item));
    char text[128] = "";
    WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof text), MPFROMP(text));
    items.push_back({id, item.afStyle, static_cast<USHORT>(item.afAttribute & ~MIA_CHECKED), text});
  }
  return items;
}

bool Checked(HWND menu, USHORT id) {
  return (SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_CHECKED))) &
          MIA_CHECKED) != 0;
}

ULONG Visibility() {
  SWCNTRL control{};
  WinQuerySwitchEntry(WinQuerySwitchHandle(g_program.frame, 0), &control);
  return control.uchVisibility;
}

class MainWindowTest : public chordlet_test::ChordletTest {
 protected:
  void SetUp() override {
    ChordletTest::SetUp();
    ::setenv("XDG_RUNTIME_DIR", m_dir.path().c_str(), 1);
    ::setenv("OS2_DESKTOP", "memory", 1);
    ProgramState& program = g_program;
    program.hab = WinInitialize(0);
    program.hmq = WinCreateMsgQueue(program.hab, 0);
    ASSERT_NE(program.hmq, NULLHANDLE);
    WinRegisterClass(program.hab, kWindowClass, MainWindowProc, CS_SIZEREDRAW, 0);
    ULONG flags = kFrameCreateFlags;
    program.frame = WinCreateStdWindow(HWND_DESKTOP, WS_ANIMATE, &flags, kWindowClass, kWindowTitle, 0, NULLHANDLE,
                                       kResourceId, &program.client);
    ASSERT_NE(program.frame, NULLHANDLE);
    program.menuBar = WinWindowFromID(program.frame, FID_MENU);
    ASSERT_NE(program.menuBar, NULLHANDLE);
  }
  void TearDown() override {
    RemoveSettings();
    WinDestroyWindow(g_program.frame);
    WinDestroyMsgQueue(g_program.hmq);
    WinTerminate(g_program.hab);
    g_program.hab = NULLHANDLE;
    ChordletTest::TearDown();
  }
  void WriteProfile(LONG hide, LONG onKeyPress, LONG minimized = 0) {
    ProfileWriter profile;
    profile.Long("MODIFIERS", "LWin", 0)
        .Text("PLUGINS", "Record", "chdl_record,Record")
        .Text("KEYS", "LWin&d", "Record('Desktop')")
        .Long("PARAMETERS", "X", 30)
        .Long("PARAMETERS", "Y", 40)
        .Long("PARAMETERS", "XSIZE", 300)
        .Long("PARAMETERS", "YSIZE", 150)
        .Long("PARAMETERS", "MINIMIZED", minimized)
        .Long("PARAMETERS", "HIDE", hide)
        .Long("PARAMETERS", "ONKEYPRESS", onKeyPress);
  }
  void Command(USHORT id) { WinSendMsg(g_program.client, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, 0)); }
  // Serves what is queued (paints included, so they stop coming) and tells
  // whether a WM_QUIT was among it.
  bool QuitPosted() {
    QMSG qmsg{};
    for (int served = 0; served < 100 && WinPeekMsg(g_program.hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE); ++served) {
      if (qmsg.msg == WM_QUIT) return true;
      WinDispatchMsg(g_program.hab, &qmsg);
    }
    return false;
  }
  void ExpectCheckMarks(LONG hide, LONG onKeyPress) {
    EXPECT_EQ(Checked(g_program.menuBar, IDM_HIDE), hide != 0);
    EXPECT_EQ(Checked(g_program.sysMenuPulldown, IDM_HIDE), hide != 0);
    EXPECT_EQ(Checked(g_program.menuBar, IDM_ONKEYPRESS), onKeyPress != 0);
    EXPECT_EQ(Checked(g_program.sysMenuPulldown, IDM_ONKEYPRESS), onKeyPress != 0);
  }
};

const std::vector<Item> kProgramItems = {
    {IDM_ABOUT, MIS_OWNERDRAW | MIS_STATIC, 0, ""},
    {0, MIS_SEPARATOR, 0, ""},
    {IDM_REREAD, MIS_TEXT, 0, "~Re-read configuration"},
    {IDM_ONKEYPRESS, MIS_TEXT, MIA_NODISMISS, "Use key ~presses instead releases"},
    {IDM_HIDE, MIS_TEXT, MIA_NODISMISS, "~Hide in task list"},
};

TEST_F(MainWindowTest, ReadSettingsBuildsTheSystemMenuAndPlacesTheWindow) {
  WriteProfile(0, 1);
  ASSERT_EQ(ReadSettings(), 0);
  EXPECT_TRUE(BoxTexts().empty());
  const std::vector<Item> items = Items(g_program.sysMenuPulldown);
  ASSERT_GE(items.size(), kProgramItems.size());
  EXPECT_EQ(items.front(), kProgramItems.front());
  EXPECT_EQ(std::vector<Item>(items.end() - 4, items.end()), std::vector<Item>(kProgramItems.begin() + 1, kProgramItems.end()));
  int separators = 0;
  for (const Item& item : items) {
    separators += (item.style & MIS_SEPARATOR) != 0;
    EXPECT_NE(item.id, SC_HIDE);
    EXPECT_NE(item.id, SC_TASKMANAGER);
  }
  EXPECT_EQ(separators, 1);
  ExpectCheckMarks(0, 1);
  EXPECT_EQ(Visibility(), static_cast<ULONG>(SWL_VISIBLE));
  SWP swp{};
  WinQueryWindowPos(g_program.frame, &swp);
  EXPECT_EQ(swp.x, 30);
  EXPECT_EQ(swp.y, 40);
  EXPECT_EQ(swp.cx, 300);
  EXPECT_EQ(swp.cy, 150);
  EXPECT_TRUE(WinIsWindowVisible(g_program.frame));
  EXPECT_FALSE(g_program.firstInit);
}

TEST_F(MainWindowTest, AReReadAddsNoItemsKeepsThePlaceAndReappliesTheOptions) {
  WriteProfile(0, 0);
  ASSERT_EQ(ReadSettings(), 0);
  const std::vector<Item> before = Items(g_program.sysMenuPulldown);
  WinSetWindowPos(g_program.frame, HWND_TOP, 55, 66, 222, 111, SWP_MOVE | SWP_SIZE);
  WriteProfile(1, 1);  // overwritten by the re-read's own save, except where it does not write
  Command(IDM_ONKEYPRESS);
  WinSendMsg(g_program.client, WM_REREADCONFIG, 0, 0);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(Items(g_program.sysMenuPulldown), before);
  SWP swp{};
  WinQueryWindowPos(g_program.frame, &swp);
  EXPECT_EQ(swp.x, 55);
  EXPECT_EQ(swp.cx, 222);
  // The save before the read wrote the toggled ONKEYPRESS and HIDE 0.
  EXPECT_EQ(g_program.parameters.onKeyPress, 1);
  EXPECT_EQ(g_program.parameters.hide, 0);
  ExpectCheckMarks(0, 1);
}

TEST_F(MainWindowTest, HideTogglesTheSwitchListEntry) {
  WriteProfile(5, 0);
  ASSERT_EQ(ReadSettings(), 0);
  EXPECT_EQ(Visibility(), static_cast<ULONG>(SWL_INVISIBLE));
  ExpectCheckMarks(1, 0);
  Command(IDM_HIDE);
  EXPECT_EQ(g_program.parameters.hide, 0);
  EXPECT_EQ(Visibility(), static_cast<ULONG>(SWL_VISIBLE));
  ExpectCheckMarks(0, 0);
  Command(IDM_HIDE);
  Command(IDM_HIDE);
  EXPECT_EQ(g_program.parameters.hide, 0);
  EXPECT_EQ(Visibility(), static_cast<ULONG>(SWL_VISIBLE));
  Command(IDM_ONKEYPRESS);
  ExpectCheckMarks(0, 1);
  EXPECT_FALSE(QuitPosted());
}

TEST_F(MainWindowTest, KeyEventsAreAnsweredByTheDispatcher) {
  WriteProfile(0, 0);
  ASSERT_EQ(ReadSettings(), 0);
  const ULONG lwin = (126u << 24) | KC_SCANCODE;
  const ULONG d = (32u << 24) | KC_SCANCODE;
  EXPECT_EQ(LONGFROMMR(WinSendMsg(g_program.client, WM_KEYEVENT, MPFROMLONG(lwin), 0)), FALSE);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(g_program.client, WM_KEYEVENT, MPFROMLONG(d), 0)), TRUE);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(g_program.client, WM_KEYEVENT, MPFROMLONG((33u << 24) | KC_SCANCODE), 0)), FALSE);
}

TEST_F(MainWindowTest, TheTitleItemIsARaisedBoxWithTheName) {
  WriteProfile(0, 0);
  ASSERT_EQ(ReadSettings(), 0);
  OWNERITEM item{};
  item.hwnd = g_program.sysMenuPulldown;
  EXPECT_EQ(LONGFROMMR(WinSendMsg(g_program.client, WM_MEASUREITEM, MPFROMSHORT(FID_SYSMENU), MPFROMP(&item))), 0);
  EXPECT_EQ(item.rclItem.xRight, 10);
  EXPECT_EQ(item.rclItem.yTop, 25);
  WinSetWindowPos(g_program.sysMenuPulldown, NULLHANDLE, 0, 0, 120, 200, SWP_SIZE);
  item.hps = WinGetPS(g_program.sysMenuPulldown);
  item.idItem = IDM_ABOUT;
  item.rclItem = RECTL{0, 170, 120, 195};
  os2::testing::clear_drawing();
  EXPECT_EQ(LONGFROMMR(WinSendMsg(g_program.client, WM_DRAWITEM, MPFROMSHORT(FID_SYSMENU), MPFROMP(&item))), TRUE);
  WinReleasePS(item.hps);
  using Kind = os2::testing::DrawRecord::Kind;
  struct Expected {
    Kind kind;
    RECTL rect;
    LONG color;
  };
  const std::vector<Expected> expected = {
      {Kind::fill, {1, 170, 119, 195}, SYSCLR_MENU},
      {Kind::fill, {1, 170, 2, 195}, SYSCLR_BUTTONLIGHT},
      {Kind::fill, {118, 170, 119, 195}, SYSCLR_BUTTONDARK},
      {Kind::fill, {2, 173, 119, 195}, SYSCLR_BUTTONLIGHT},
      {Kind::fill, {2, 174, 118, 195}, SYSCLR_BUTTONDARK},
      {Kind::fill, {3, 174, 118, 194}, SYSCLR_MENUHILITEBGND},
      {Kind::text, {3, 174, 118, 194}, SYSCLR_MENUHILITE},
  };
  const auto drawn = os2::testing::drawing();
  ASSERT_EQ(drawn.size(), expected.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(drawn[i].kind, expected[i].kind);
    EXPECT_EQ(drawn[i].rect.xLeft, expected[i].rect.xLeft);
    EXPECT_EQ(drawn[i].rect.yBottom, expected[i].rect.yBottom);
    EXPECT_EQ(drawn[i].rect.xRight, expected[i].rect.xRight);
    EXPECT_EQ(drawn[i].rect.yTop, expected[i].rect.yTop);
    EXPECT_EQ(drawn[i].color, expected[i].color);
  }
  EXPECT_EQ(drawn.back().text, "Chordlet");
  EXPECT_EQ(drawn.back().background, SYSCLR_MENUHILITEBGND);
  EXPECT_EQ(drawn.back().flags, static_cast<ULONG>(DT_CENTER | DT_VCENTER));
}

TEST_F(MainWindowTest, AboutShowsItsBox) {
  WriteProfile(0, 0);
  ASSERT_EQ(ReadSettings(), 0);
  os2::testing::clear_shown();
  Command(IDM_ABOUT);
  const auto shown = os2::testing::shown_boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Chordlet 2.0");
  EXPECT_EQ(shown[0].text.substr(0, shown[0].text.find('\n')), "Chordlet 2.10");
  EXPECT_NE(shown[0].text.find('\n'), std::string::npos);
  EXPECT_EQ(shown[0].id, 55u);
  EXPECT_EQ(shown[0].style, 0x4030u);
}

TEST_F(MainWindowTest, CloseExitAndAFailedReReadPostQuit) {
  WriteProfile(0, 0);
  ASSERT_EQ(ReadSettings(), 0);
  WinSendMsg(g_program.client, WM_CLOSE, 0, 0);
  EXPECT_TRUE(QuitPosted());
  Command(IDM_EXIT);
  EXPECT_TRUE(QuitPosted());
  { ProfileWriter profile; profile.Text("KEYS", "F1", "Nowhere()"); }
  Command(IDM_REREAD);
  EXPECT_TRUE(QuitPosted());
  const std::vector<BoxText> boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1], BoxText("Can't initialize", "Can't initialize events"));
  EXPECT_EQ(boxes[2], BoxText("Can't re-read config", "Can't read settings"));
  EXPECT_EQ(g_program.exitCode, kExitRereadFailed) << "a failed re-read is no normal end";
}

// A re-read asked for from outside takes no profile that its loaders refuse:
// the running tables stay, with the modifiers held at that moment, and one
// box names the entry.
TEST_F(MainWindowTest, ARefusedReReadKeepsTheTablesAndTheHeldModifiers) {
  WriteProfile(0, 0);
  ASSERT_EQ(ReadSettings(), 0);
  constexpr ULONG kLWinDown = (126u << 24) | KC_SCANCODE;
  constexpr ULONG kDDown = (32u << 24) | KC_SCANCODE | KC_CHAR;
  EXPECT_EQ(DispatchKeyEvent(kLWinDown), 1);
  { ProfileWriter profile; profile.Text("KEYS", "F1", "Nowhere()"); }
  const ULONG nextBox = g_program.nextBoxId;
  WinSendMsg(g_program.client, WM_REREADCONFIG, 0, 0);
  EXPECT_FALSE(QuitPosted());
  const std::vector<BoxText> boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Can't re-read config");
  EXPECT_NE(boxes[0].second.find("KEYS/F1: Error initializing keylist"), std::string::npos) << boxes[0].second;
  EXPECT_EQ(g_program.nextBoxId, nextBox + 1) << "the check's own boxes are never shown";
  EXPECT_EQ(g_program.exitCode, 0);
  // LWin is still held: LWin&d matches.
  EXPECT_EQ(DispatchKeyEvent(kDDown), 0);
  EXPECT_EQ(g_keyMacroList.size(), 1u);
}

TEST_F(MainWindowTest, AMinimisedStartShowsTheWindowMinimised) {
  WriteProfile(0, 0, 1);
  ASSERT_EQ(ReadSettings(), 0);
  SWP swp{};
  WinQueryWindowPos(g_program.frame, &swp);
  EXPECT_NE(swp.fl & SWP_MINIMIZE, 0u);
  EXPECT_TRUE(WinIsWindowVisible(g_program.frame));
}

}  // namespace
