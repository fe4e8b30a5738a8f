// ptrwatch's window procedure in-process on the memory desktop: the window
// is made as main makes it, then messages go to MyWindowProc and the
// recorded drawing, pop-ups, frame tracking and boxes are read back.
#include <gtest/gtest.h>

#include <os2/testing/draw_record.h>
#include <os2/testing/memory_desktop.h>
#include <os2/testing/pm_testing.h>

#include <cstring>
#include <string>
#include <vector>

#include "ptrwatch.h"

namespace {

namespace t = os2::testing;

constexpr ULONG kTextFlags = DT_CENTER | DT_VCENTER | DT_ERASERECT;

class PtrwatchWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Hab = WinInitialize(0);
    ASSERT_NE(Hab, NULLHANDLE);
    s_hmq = WinCreateMsgQueue(Hab, 0);
    ASSERT_NE(s_hmq, NULLHANDLE);
    ASSERT_TRUE(WinRegisterClass(Hab, kClassName, MyWindowProc, CS_SIZEREDRAW, 0));
    ASSERT_TRUE(WinRegisterClass(Hab, kPlainClass, WinDefWindowProc, 0, 0));
    ULONG flags = kFrameFlags;
    hWin = WinCreateStdWindow(HWND_DESKTOP, kFrameStyle, &flags, kClassName, kTitle, 0, NULLHANDLE, kResourceId,
                              &hWndClient);
    ASSERT_NE(hWin, NULLHANDLE);
    WinSetWindowPos(hWin, NULLHANDLE, 0, 0, kWindowWidth, kWindowHeight, SWP_SIZE | SWP_SHOW);
    hwndMenu = WinLoadMenu(hWndClient, NULLHANDLE, kMenuId);
    ASSERT_NE(hwndMenu, NULLHANDLE);
  }

  static void TearDownTestSuite() {
    WinDestroyWindow(hWin);
    WinDestroyMsgQueue(s_hmq);
    WinTerminate(Hab);
  }

  void SetUp() override {
    Pump();
    t::clear_records();
    t::clear_shown();
    WinGetLastError(Hab);
  }

  // Dispatches whatever is queued; returns the WM_QUIT messages met on the way.
  static std::vector<QMSG> Pump() {
    std::vector<QMSG> quits;
    QMSG qmsg;
    while (WinPeekMsg(Hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE)) {
      if (qmsg.msg == WM_QUIT) {
        quits.push_back(qmsg);
      } else {
        WinDispatchMsg(Hab, &qmsg);
      }
    }
    return quits;
  }

  static void Tick() { WinSendMsg(hWndClient, WM_TIMER, MPFROMSHORT(kTimerId), MPVOID); }

  // Moves the pointer and lets one timer tick see it.
  static void TickAt(LONG x, LONG y) {
    t::set_pointer_position(x, y);
    Tick();
  }

  static std::vector<t::DrawRecord> ClientDrawing() {
    std::vector<t::DrawRecord> records;
    for (auto& r : t::drawing()) {
      if (r.hwnd == hWndClient) records.push_back(r);
    }
    return records;
  }

  static RECTL ClientRect() {
    RECTL rcl{};
    WinQueryWindowRect(hWndClient, &rcl);
    return rcl;
  }

  static std::string FontOf(HWND hwnd) {
    char font[64] = {};
    ULONG id = 0;
    const ULONG got = WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, &id, sizeof font, font, 0);
    return std::string(font, got);
  }

  static constexpr char kPlainClass[] = "probePlain";
  static inline HMQ s_hmq = NULLHANDLE;
};

bool SameRect(const RECTL& a, const RECTL& b) {
  return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight && a.yTop == b.yTop;
}

// ---------------------------------------------------------------- creation

TEST_F(PtrwatchWindow, CreationSetsTheFontAndPaintsNothing) {
  HWND client = NULLHANDLE;
  ULONG flags = kFrameFlags;
  const HWND frame =
      WinCreateStdWindow(HWND_DESKTOP, kFrameStyle, &flags, kClassName, kTitle, 0, NULLHANDLE, kResourceId, &client);
  ASSERT_NE(frame, NULLHANDLE);
  EXPECT_EQ(FontOf(client), kFontName);
  EXPECT_GT(t::frame_icon_size(frame), 0u) << "icon resource 1";
  for (const auto& r : t::drawing()) EXPECT_NE(r.hwnd, client) << "drawn at creation";
  WinDestroyWindow(frame);
}

TEST_F(PtrwatchWindow, MenuResourceHoldsTheFourItemsInOrder) {
  struct Item {
    USHORT id;
    const char* text;
    USHORT style;
    USHORT attribute;
  };
  const Item expected[] = {
      {IDM_MOVE, "~Move", MIS_TEXT, 0},
      {IDM_QUIT, "~Quit", MIS_TEXT, 0},
      {0xFFFF, "", MIS_SEPARATOR, MIA_DISABLED},
      {IDM_ABOUT, "~About", MIS_TEXT, 0},
  };
  ASSERT_EQ(LONGFROMMR(WinSendMsg(hwndMenu, MM_QUERYITEMCOUNT, MPVOID, MPVOID)), 4);
  for (SHORT position = 0; position < 4; ++position) {
    const Item& want = expected[position];
    SCOPED_TRACE(want.id);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndMenu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(position), MPVOID)), want.id);
    MENUITEM item{};
    ASSERT_TRUE(LONGFROMMR(WinSendMsg(hwndMenu, MM_QUERYITEM, MPFROM2SHORT(want.id, FALSE), MPFROMP(&item))));
    EXPECT_EQ(item.afStyle & (MIS_TEXT | MIS_SEPARATOR), want.style);
    EXPECT_EQ(item.afAttribute & MIA_DISABLED, want.attribute);
    if (want.style == MIS_TEXT) {
      char text[32] = {};
      WinSendMsg(hwndMenu, MM_QUERYITEMTEXT, MPFROM2SHORT(want.id, sizeof text), MPFROMP(text));
      EXPECT_STREQ(text, want.text);
    }
  }
}

// ---------------------------------------------------------------- the timer

TEST_F(PtrwatchWindow, TimerRedrawsOnlyWhenThePointerMoved) {
  TickAt(300, 400);
  t::clear_records();

  struct Step {
    LONG x, y;
    bool redraw;
  };
  const Step steps[] = {
      {300, 400, false},  // still
      {301, 400, true},   // x alone
      {301, 400, false},
      {301, 399, true},  // y alone
      {301, 399, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.x << "," << step.y);
    t::clear_records();
    TickAt(step.x, step.y);
    const auto records = ClientDrawing();
    if (!step.redraw) {
      EXPECT_TRUE(records.empty());
      continue;
    }
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, t::DrawRecord::Kind::fill);
    EXPECT_TRUE(SameRect(records[0].rect, ClientRect()));
    EXPECT_EQ(records[0].color, SYSCLR_DIALOGBACKGROUND);
    EXPECT_EQ(records[1].kind, t::DrawRecord::Kind::text);
    EXPECT_TRUE(SameRect(records[1].rect, ClientRect()));
    EXPECT_EQ(records[1].color, SYSCLR_WINDOWSTATICTEXT);
    EXPECT_EQ(records[1].background, SYSCLR_DIALOGBACKGROUND);
    EXPECT_EQ(records[1].flags, kTextFlags);
    EXPECT_EQ(oldMousePos.x, step.x);
    EXPECT_EQ(oldMousePos.y, step.y);
  }
  // The timer draws straight away; it leaves nothing to paint later.
  QMSG qmsg;
  EXPECT_FALSE(WinPeekMsg(Hab, &qmsg, hWndClient, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  EXPECT_EQ(FontOf(hWndClient), kFontName);
}

struct FormatCase {
  LONG x, y;
  const char* text;
};

class PtrwatchFormat : public PtrwatchWindow, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(PtrwatchFormat, ShowsBothCoordinatesWithAtLeastFourDigits) {
  const FormatCase& c = GetParam();
  TickAt(c.x + 1, c.y + 1);  // somewhere else first, so the next tick redraws
  t::clear_records();
  TickAt(c.x, c.y);
  const auto records = ClientDrawing();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Coordinates, PtrwatchFormat,
                         ::testing::Values(FormatCase{0, 0, "x=[0000] y=[0000]"},
                                           FormatCase{5, 5, "x=[0005] y=[0005]"},
                                           FormatCase{1280, 1024, "x=[1280] y=[1024]"},
                                           FormatCase{12345, 99999, "x=[12345] y=[99999]"},
                                           FormatCase{-5, -1280, "x=[-0005] y=[-1280]"},
                                           FormatCase{-12345, 7, "x=[-12345] y=[0007]"}));

// ---------------------------------------------------------------- painting

TEST_F(PtrwatchWindow, PaintDrawsTheLastPositionShown) {
  TickAt(7, 8);
  t::set_pointer_position(9, 9);  // not seen by a tick yet
  t::clear_records();
  WinInvalidateRect(hWndClient, nullptr, FALSE);
  Pump();
  const auto records = ClientDrawing();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, t::DrawRecord::Kind::fill);
  EXPECT_EQ(records[0].color, SYSCLR_DIALOGBACKGROUND);
  EXPECT_EQ(records[1].kind, t::DrawRecord::Kind::text);
  EXPECT_EQ(records[1].text, "x=[0007] y=[0008]");
  EXPECT_TRUE(SameRect(records[1].rect, ClientRect()));
  EXPECT_EQ(records[1].flags, kTextFlags);
}

// ---------------------------------------------------------------- mouse and menu

TEST_F(PtrwatchWindow, ButtonOneMovesTheFrame) {
  WinSendMsg(hWndClient, WM_BUTTON1DOWN, MPFROM2SHORT(10, 10), MPVOID);
  Pump();
  const auto tracks = t::track_frames();
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0].frame, hWin);
  EXPECT_EQ(tracks[0].flags, static_cast<ULONG>(TF_MOVE));
}

class PtrwatchPopup : public PtrwatchWindow, public ::testing::WithParamInterface<ULONG> {};

TEST_P(PtrwatchPopup, OpensAtThePointerRelativeToTheFrame) {
  ASSERT_TRUE(WinSetWindowPos(hWin, NULLHANDLE, 100, 200, 0, 0, SWP_MOVE));
  t::set_pointer_position(130, 215);
  WinSendMsg(hWndClient, GetParam(), MPFROM2SHORT(30, 15), MPVOID);
  const auto popups = t::popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].menu, hwndMenu);
  EXPECT_EQ(popups[0].parent, hWin);
  EXPECT_EQ(popups[0].owner, hWin);
  EXPECT_EQ(popups[0].x, 30);
  EXPECT_EQ(popups[0].y, 15);
  EXPECT_EQ(popups[0].item, 0);
  EXPECT_EQ(popups[0].flags, static_cast<ULONG>(PU_MOUSEBUTTON1 | PU_KEYBOARD));
}

INSTANTIATE_TEST_SUITE_P(RightClickAndContextMenu, PtrwatchPopup,
                         ::testing::Values(ULONG{WM_BUTTON2DOWN}, ULONG{WM_CONTEXTMENU}),
                         [](const auto& info) {
                           return std::string(info.param == WM_BUTTON2DOWN ? "Button2Down" : "ContextMenu");
                         });

// The commands go the user's way: the pop-up is opened, an item chosen, and
// WM_COMMAND reaches MyWindowProc through the frame that owns the pop-up.
struct CommandCase {
  const char* name;
  USHORT id;
  bool moves, quits, about;
};

class PtrwatchCommand : public PtrwatchWindow, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(PtrwatchCommand, ActsOnTheChosenItem) {
  const CommandCase& c = GetParam();
  WinSendMsg(hWndClient, WM_BUTTON2DOWN, MPFROM2SHORT(5, 5), MPVOID);
  ASSERT_EQ(t::popups().size(), 1u);
  ASSERT_TRUE(t::select_menu_item(hwndMenu, c.id));
  const auto quits = Pump();

  const auto tracks = t::track_frames();
  EXPECT_EQ(tracks.size(), c.moves ? 1u : 0u);
  if (c.moves && !tracks.empty()) {
    EXPECT_EQ(tracks[0].frame, hWin);
    EXPECT_EQ(tracks[0].flags, static_cast<ULONG>(TF_MOVE));
  }
  ASSERT_EQ(quits.size(), c.quits ? 1u : 0u);
  if (c.quits) {
    EXPECT_EQ(quits[0].hwnd, hWin);
  }
  const auto boxes = t::shown_boxes();
  ASSERT_EQ(boxes.size(), c.about ? 1u : 0u);
  if (c.about) {
    EXPECT_EQ(boxes[0].caption, "About");
    EXPECT_EQ(boxes[0].text, "Mouse position");
    EXPECT_EQ(boxes[0].id, 11u);
    EXPECT_EQ(boxes[0].style, static_cast<ULONG>(MB_OK | MB_INFORMATION | MB_MOVEABLE));
  }
}

INSTANTIATE_TEST_SUITE_P(MenuItems, PtrwatchCommand,
                         ::testing::Values(CommandCase{"Move", IDM_MOVE, true, false, false},
                                           CommandCase{"Quit", IDM_QUIT, false, true, false},
                                           CommandCase{"About", IDM_ABOUT, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PtrwatchWindow, UnknownCommandIsIgnored) {
  WinSendMsg(hWndClient, WM_COMMAND, MPFROMSHORT(999), MPFROM2SHORT(CMDSRC_MENU, FALSE));
  EXPECT_TRUE(Pump().empty());
  EXPECT_TRUE(t::track_frames().empty());
  EXPECT_TRUE(t::shown_boxes().empty());
}

TEST_F(PtrwatchWindow, CloseQuitsThroughTheWindowThatGotIt) {
  EXPECT_EQ(LONGFROMMR(WinSendMsg(hWndClient, WM_CLOSE, MPVOID, MPVOID)), 0);
  const auto quits = Pump();
  ASSERT_EQ(quits.size(), 1u);
  EXPECT_EQ(quits[0].hwnd, hWndClient);
}

// ---------------------------------------------------------------- the error box

TEST_F(PtrwatchWindow, ErrorBoxShowsTheLow15BitsOfTheLastError) {
  WinPError("Error", "Can't create window");
  SWP swp;
  EXPECT_FALSE(WinQueryWindowPos(static_cast<HWND>(0x7ead0001), &swp));  // PMERR_INVALID_HWND
  WinPError("Caption", "Text");
  const auto boxes = t::shown_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].text, "Can't create window\nError number is -0h");
  EXPECT_EQ(boxes[0].id, 11u);
  EXPECT_EQ(boxes[0].style, static_cast<ULONG>(MB_OK | MB_ERROR | MB_MOVEABLE));
  EXPECT_EQ(boxes[1].text, "Text\nError number is -1001h");
}

// ---------------------------------------------------------------- the WarpCenter report

struct ReportCase {
  const char* name;
  std::vector<const char*> titles;  // frames made, in this order, at x = 10 * (index + 1)
  const char* report;
  const char* stale_title = nullptr;  // an entry added first whose window is gone
};

class PtrwatchReport : public PtrwatchWindow, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(PtrwatchReport, WritesTheFirstMatchingWindowsPlace) {
  t::reset_switch_list();
  if (GetParam().stale_title != nullptr) {
    SWCNTRL control{};
    control.hwnd = static_cast<HWND>(0x7ead0002);
    std::strncpy(control.szSwtitle, GetParam().stale_title, MAXNAMEL);
    ASSERT_NE(WinAddSwitchEntry(&control), NULLHANDLE);
  }
  std::vector<HWND> frames;
  LONG x = 10;
  for (const char* title : GetParam().titles) {
    ULONG flags = FCF_TASKLIST | FCF_BORDER;
    HWND client = NULLHANDLE;
    const HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, kPlainClass, title, 0, NULLHANDLE, 0, &client);
    ASSERT_NE(frame, NULLHANDLE);
    WinSetWindowPos(frame, NULLHANDLE, x, 0, 1024, 32, SWP_MOVE | SWP_SIZE);
    frames.push_back(frame);
    x += 10;
  }
  testing::internal::CaptureStdout();
  Query(Hab);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), GetParam().report);
  for (const HWND frame : frames) WinDestroyWindow(frame);
}

INSTANTIATE_TEST_SUITE_P(
    SwitchLists, PtrwatchReport,
    ::testing::Values(ReportCase{"none", {}, "WarpCenter not found\n"},
                      ReportCase{"exact", {"WarpCenter"}, "x=10, y=0, cx=1024, cy=32\n"},
                      ReportCase{"title_goes_on", {"Desktop", "WarpCenter bar"}, "x=20, y=0, cx=1024, cy=32\n"},
                      ReportCase{"other_letter_case", {"warpcenter", "WARPCENTER"}, "WarpCenter not found\n"},
                      ReportCase{"first_of_two", {"WarpCenter 1", "WarpCenter 2"}, "x=10, y=0, cx=1024, cy=32\n"},
                      // The first match's window can no longer be asked for its place: no made-up numbers.
                      ReportCase{"window_gone", {"WarpCenter 2"}, "WarpCenter not found\n", "WarpCenter"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
