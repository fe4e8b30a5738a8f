// DesktopMenu, ContextMenu and WarpCenterMenu: the messages their targets
// receive, the pointer moves, the switches and the message boxes.
#include <map>

#include "action_fixture.h"

namespace {

using chdl_test::ActionTest;
using chdl_test::add_entry;
using chdl_test::halves;
using chdl_test::kPointerX;
using chdl_test::kPointerY;
using chdl_test::Received;
using os2::testing::ShownBox;

constexpr ULONG kBoxStyle = 0x4030;  // MB_OK | MB_INFORMATION | MB_MOVEABLE

// ---------------------------------------------------------------- DesktopMenu

const std::vector<std::string> kDesktopTitles = {
    "Desktop",
    "\x90\xA0\xA1\xAE\xE7\xA8\xA9\x20\xE1\xE2\xAE\xAB",
    "\x83\x66\x83\x58\x83\x4E\x83\x67\x83\x62\x83\x76",
    "Escritorio",
    "Werkplek",
    "Arbeitsoberfl\x84"
    "che",
    "Area di lavoro",
    "Scrivania",
};

class DesktopMenuTest : public ActionTest {
 protected:
  HWND add(const std::string& title) {
    const HWND hwnd = m_program.create(chdl_test::kRecordingClass);
    add_entry(hwnd, title);
    m_by_title[title] = hwnd;
    return hwnd;
  }
  static Received menu(HWND hwnd) { return {hwnd, WM_CONTEXTMENU, halves(1, 1), halves(0, 0), false}; }

  std::map<std::string, HWND> m_by_title;
};

TEST_F(DesktopMenuTest, WithoutArgumentEveryBuiltInTitleIsTriedInOrder) {
  // Switch-list order differs from the order of the titles.
  for (const char* title : {"Scrivania", "Werkplek extra", "Desktop", "Desktop 2"}) add(title);
  for (size_t i = 1; i + 1 < kDesktopTitles.size(); ++i) add(kDesktopTitles[i]);  // "Scrivania" is in
  add("Notes");
  call("DesktopMenu", {});
  std::vector<Received> expected;
  for (const std::string& title : kDesktopTitles) {
    // The first entry beginning with the title: "Werkplek extra" comes first.
    expected.push_back(menu(m_by_title[title == "Werkplek" ? "Werkplek extra" : title]));
  }
  EXPECT_EQ(chdl_test::received(), expected);
}

TEST_F(DesktopMenuTest, OnlyTheDesktopWhenNoOtherTitleMatches) {
  const HWND desktop = add("Desktop");
  add("Notes");
  add("WarpCenter");
  call("DesktopMenu", {});
  EXPECT_EQ(chdl_test::received(), std::vector<Received>{menu(desktop)});
}

TEST_F(DesktopMenuTest, WithArgumentOnlyThatTitle) {
  const HWND desktop = add("Desktop");
  const HWND escritorio = add("Escritorio");
  struct Case {
    std::vector<std::string> args;
    std::vector<Received> expected;
  };
  const std::vector<Case> cases = {
      {{"Desktop"}, {menu(desktop)}},
      {{"desktop"}, {}},
      {{"Escri"}, {menu(escritorio)}},
      {{"Nothing"}, {}},
      {{"Desktop", "extra"}, {menu(desktop)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    chdl_test::clear_received();
    call("DesktopMenu", c.args);
    EXPECT_EQ(chdl_test::received(), c.expected);
    EXPECT_TRUE(boxes().empty());
  }
}

// ---------------------------------------------------------------- ContextMenu

class ContextMenuTest : public ActionTest {
 protected:
  void focus(HWND hwnd) {
    m_program.run([&] { WinSetFocus(HWND_DESKTOP, hwnd); });
    ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), hwnd);
  }
  static Received click(HWND hwnd) {
    return {hwnd, WM_BUTTON2CLICK, halves(10, 10), halves(HT_NORMAL_VALUE, KC_SHIFT | KC_CTRL | KC_ALT), false};
  }
  static Received keyboard_menu(HWND hwnd) { return {hwnd, WM_CONTEXTMENU, halves(0, 0), halves(0, 1), true}; }
  static constexpr USHORT HT_NORMAL_VALUE = 0;
};

TEST_F(ContextMenuTest, ClickGoesToTheFirstShieldInsideTheFocusWindow) {
  const HWND app = m_program.create(chdl_test::kRecordingClass);
  const HWND pane = m_program.create("Pane", app);
  const HWND inner = m_program.create("Shield", pane);
  const HWND sibling = m_program.create("Shield", app);
  focus(app);
  call("ContextMenu", {});
  EXPECT_EQ(chdl_test::received(), std::vector<Received>{click(inner)});
  (void)sibling;
}

TEST_F(ContextMenuTest, ShieldInOtherLetterCaseCounts) {
  const HWND app = m_program.create(chdl_test::kRecordingClass);
  const HWND shield = m_program.create("SHIELD", app);
  focus(app);
  call("ContextMenu", {"ignored"});
  EXPECT_EQ(chdl_test::received(), std::vector<Received>{click(shield)});
}

TEST_F(ContextMenuTest, FocusWindowThatIsAShieldGetsTheClick) {
  const HWND shield = m_program.create("Shield");
  m_program.create("Shield", shield);
  focus(shield);
  call("ContextMenu", {});
  EXPECT_EQ(chdl_test::received(), std::vector<Received>{click(shield)});
}

TEST_F(ContextMenuTest, WithoutShieldTheFocusWindowGetsAKeyboardMenuSent) {
  const HWND app = m_program.create(chdl_test::kRecordingClass);
  m_program.create("Pane", app);
  m_program.create("Shield");  // elsewhere on the desktop, not in the focus window's tree
  focus(app);
  call("ContextMenu", {});
  EXPECT_EQ(chdl_test::received(), std::vector<Received>{keyboard_menu(app)});
}

TEST_F(ContextMenuTest, FocusOnAChildWindowIsUsedAsItIs) {
  const HWND app = m_program.create(chdl_test::kRecordingClass);
  const HWND field = m_program.create(chdl_test::kRecordingClass, app);
  m_program.create("Shield", app);  // beside the focus window, not inside it
  focus(field);
  call("ContextMenu", {});
  EXPECT_EQ(chdl_test::received(), std::vector<Received>{keyboard_menu(field)});
}

TEST_F(ContextMenuTest, FocusWalkEndsAtItsQueryLimitOnTheLastWindowAsked) {
  const HWND first = m_program.create(chdl_test::kRecordingClass);
  const HWND second = m_program.create(chdl_test::kRecordingClass);
  // Each answer names the other window, so the walk never settles.
  call_log::set_focus_answer([=](HWND asked) { return asked == first ? second : first; });
  call("ContextMenu", {});
  const auto queries = call_log::calls("WinQueryFocus");
  ASSERT_EQ(queries.size(), 257u);  // stopped once the counter exceeds 256
  EXPECT_EQ(queries.front().args, std::vector<uintptr_t>{HWND_DESKTOP});
  const HWND lastAsked = static_cast<HWND>(queries.back().args[0]);
  EXPECT_EQ(lastAsked, second);
  EXPECT_EQ(static_cast<HWND>(queries.back().result), first);
  EXPECT_EQ(chdl_test::received(), std::vector<Received>{keyboard_menu(lastAsked)});
}

// ---------------------------------------------------------------- WarpCenterMenu

class WarpCenterMenuTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    m_bar = m_program.create(chdl_test::kRecordingClass);
    m_switch = add_entry(m_bar, "WarpCenter");
  }
  void place(LONG y, LONG cx, LONG cy) {
    m_program.run([&] { WinSetWindowPos(m_bar, NULLHANDLE, 0, y, cx, cy, SWP_MOVE | SWP_SIZE); });
  }
  static POINTL pointer() {
    POINTL position{};
    WinQueryPointerPos(HWND_DESKTOP, &position);
    return position;
  }
  static std::vector<std::vector<uintptr_t>> pointer_moves() {
    std::vector<std::vector<uintptr_t>> moves;
    for (const call_log::Call& call : call_log::calls("WinSetPointerPos")) moves.push_back(call.args);
    return moves;
  }

  HWND m_bar = NULLHANDLE;
  HSWITCH m_switch = NULLHANDLE;
};

TEST_F(WarpCenterMenuTest, ClicksTheButtonAndMovesThePointer) {
  enum Kind { buttons, context };
  struct Case {
    std::vector<std::string> args;
    LONG y, cx, cy;
    LONG x;  // the button's offset
    Kind kind;
    bool switch_and_restore;
  };
  const std::vector<Case> cases = {
      {{"menu"}, 0, 800, 22, 10, buttons, true},
      {{"MENU"}, 0, 800, 22, 10, buttons, true},
      {{"windowlist"}, 0, 800, 22, 52, buttons, true},
      {{"WindowList"}, 0, 800, 30, 65, buttons, true},
      {{"lockup"}, 0, 800, 22, 75, buttons, false},
      {{"lockup"}, 0, 800, 21, 90, buttons, false},
      {{"find"}, 0, 800, 22, 100, buttons, false},
      {{"find"}, 578, 800, 40, 115, buttons, false},
      {{"shutdown"}, 0, 800, 22, 125, buttons, false},
      {{"shutdown"}, 0, 800, 23, 145, buttons, false},
      {{"info"}, 0, 800, 22, 160, buttons, false},
      {{"info"}, 0, 800, 30, 180, buttons, false},
      {{"trays"}, 0, 800, 22, 320, buttons, true},
      {{"trays"}, 0, 800, 30, 380, buttons, true},
      {{"clock"}, 0, 800, 22, 798, buttons, false},
      {{"clock"}, 578, 1024, 40, 1022, buttons, false},
      {{"clock", "move"}, 0, 800, 22, 798, buttons, true},
      {{"clock", "MOVE"}, 0, 800, 22, 798, buttons, true},
      {{"menu", "nomove"}, 0, 800, 22, 10, buttons, false},
      {{"menu", "NoMove"}, 578, 800, 22, 10, buttons, false},
      {{"menu", "other"}, 0, 800, 22, 10, buttons, true},
      {{"find", "moves"}, 0, 800, 22, 100, buttons, false},
      {{"properties"}, 0, 800, 22, 10, context, true},
      {{"Properties"}, 578, 800, 40, 10, context, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " height " + std::to_string(c.cy));
    place(c.y, c.cx, c.cy);
    os2::testing::set_pointer_position(kPointerX, kPointerY);
    chdl_test::clear_received();
    call("WarpCenterMenu", c.args);

    std::vector<Received> expected;
    if (c.kind == buttons) {
      expected.push_back({m_bar, WM_BUTTON1DOWN, halves(static_cast<USHORT>(c.x), 10), 0, false});
      expected.push_back({m_bar, WM_BUTTON1UP, halves(static_cast<USHORT>(c.x), 10), 0, false});
    } else {
      expected.push_back({m_bar, WM_CONTEXTMENU, halves(10, 10), 0, false});
    }
    EXPECT_EQ(chdl_test::received(), expected);

    std::vector<std::vector<uintptr_t>> moves = {{HWND_DESKTOP, uintptr_t(c.x), uintptr_t(c.y + 10)}};
    if (c.switch_and_restore) moves.push_back({HWND_DESKTOP, uintptr_t(kPointerX), uintptr_t(kPointerY)});
    EXPECT_EQ(pointer_moves(), moves);
    const POINTL at = pointer();
    EXPECT_EQ(at.x, c.switch_and_restore ? kPointerX : c.x);
    EXPECT_EQ(at.y, c.switch_and_restore ? kPointerY : c.y + 10);

    EXPECT_EQ(switched_to(), c.switch_and_restore ? std::vector<uintptr_t>{m_switch} : std::vector<uintptr_t>{});
    EXPECT_TRUE(boxes().empty());
  }
}

TEST_F(WarpCenterMenuTest, PointerMovesBeforeTheClicksAndReturnsAfterThem) {
  place(0, 800, 22);
  call("WarpCenterMenu", {"menu"});
  const auto calls = call_log::calls({"WinSwitchToProgram", "WinSetPointerPos"});
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].function, "WinSwitchToProgram");
  EXPECT_EQ(calls[1].args, (std::vector<uintptr_t>{HWND_DESKTOP, 10, 10}));
  EXPECT_EQ(calls[2].args, (std::vector<uintptr_t>{HWND_DESKTOP, uintptr_t(kPointerX), uintptr_t(kPointerY)}));
}

TEST_F(WarpCenterMenuTest, ArgumentProblemsShowBoxesAndTouchNothing) {
  struct Case {
    std::vector<std::string> args;
    ShownBox box;
  };
  const std::vector<Case> cases = {
      {{}, {"WarpCenterMenu", "Error : required argument missing", 9, kBoxStyle}},
      {{"menus"}, {"WarpCenterMenu : unrecognized command", "menus", 9, kBoxStyle}},
      {{""}, {"WarpCenterMenu : unrecognized command", "", 9, kBoxStyle}},
      {{"%s%n%x"}, {"WarpCenterMenu : unrecognized command", "%s%n%x", 9, kBoxStyle}},
      {{"move", "menu"}, {"WarpCenterMenu : unrecognized command", "move", 9, kBoxStyle}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    os2::testing::clear_shown();
    call("WarpCenterMenu", c.args);
    EXPECT_EQ(boxes(), std::vector<ShownBox>{c.box});
    EXPECT_TRUE(chdl_test::received().empty());
    EXPECT_TRUE(pointer_moves().empty());
    EXPECT_TRUE(switched_to().empty());
  }
}

TEST_F(WarpCenterMenuTest, WithoutWarpCenterShowsNotFound) {
  os2::testing::reset_switch_list();
  add_entry(m_bar, "warpcenter");  // titles keep their case
  call("WarpCenterMenu", {"menu"});
  EXPECT_EQ(boxes(), (std::vector<ShownBox>{{"WarpCenterMenu", "WarpCenter not found", 27, kBoxStyle}}));
  EXPECT_TRUE(chdl_test::received().empty());
  EXPECT_TRUE(pointer_moves().empty());
  EXPECT_TRUE(switched_to().empty());

  // An unknown command is reported before the WarpCenter is looked up.
  os2::testing::clear_shown();
  call("WarpCenterMenu", {"menus"});
  EXPECT_EQ(boxes(), (std::vector<ShownBox>{{"WarpCenterMenu : unrecognized command", "menus", 9, kBoxStyle}}));
}

}  // namespace
