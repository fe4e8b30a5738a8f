// Menus a frame opens from the keyboard (Alt+Space, F10, Alt with a
// mnemonic), and where the desktop is asked to show menus: just below their
// button or item, and WinPopupMenu's point on the desktop.
#include <os2/testing/memory_desktop.h>
#include <os2/testing/pm_testing.h>

#include "desktop/backend.h"
#include "pm_test_support.h"

namespace pm_test {
namespace {

// Resources of this test: menu bar 1 ("~File" 110 and "~Help" 113 with
// pull-downs), accelerators 1 (Alt+H gives 333); pop-up menu 100.
constexpr ULONG kResources = 1;
constexpr ULONG kPopupMenu = 100;
constexpr USHORT kSystemMenuItem = 0x8007;

class KeyMenus : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    os2::testing::clear_records();
    os2::testing::clear_shown();
  }
  HWND make_frame(ULONG flags) {
    m_client = NULLHANDLE;
    HWND frame =
        WinCreateStdWindow(HWND_DESKTOP, 0, &flags, kRecorderClass, "Frame", 0, NULLHANDLE, kResources, &m_client);
    EXPECT_NE(frame, NULLHANDLE);
    WinSetWindowPos(frame, HWND_TOP, 100, 200, 400, 300, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
    pump();
    return frame;
  }
  static HWND submenu(HWND menu, USHORT id) {
    MENUITEM item{};
    WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&item));
    return item.hwndSubMenu;
  }
  void press(USHORT fs, USHORT character, USHORT virtual_key) {
    WinPostMsg(m_client, WM_CHAR, MPFROMSH2CH(fs, 1, 0), MPFROM2SHORT(character, virtual_key));
    pump();
  }

  HWND m_client = NULLHANDLE;
};

enum class Opens { nothing, system_menu, file, help };

struct KeyCase {
  const char* name;
  USHORT fs;
  USHORT character;
  USHORT virtual_key;
  Opens opens;
};

const KeyCase kKeyCases[] = {
    {"alt_space", KC_ALT | KC_VIRTUALKEY | KC_CHAR, ' ', VK_SPACE, Opens::system_menu},
    {"f10", KC_VIRTUALKEY, 0, VK_F10, Opens::file},
    {"alt_f", KC_ALT | KC_CHAR, 'f', 0, Opens::file},
    {"alt_capital_f", KC_ALT | KC_CHAR, 'F', 0, Opens::file},
    {"alt_shift_f", KC_ALT | KC_SHIFT | KC_CHAR, 'F', 0, Opens::file},
    {"alt_h", KC_ALT | KC_CHAR, 'h', 0, Opens::help},
    {"alt_q_no_mnemonic", KC_ALT | KC_CHAR, 'q', 0, Opens::nothing},
    {"alt_f_release", KC_ALT | KC_CHAR | KC_KEYUP, 'f', 0, Opens::nothing},
    {"alt_space_release", KC_ALT | KC_VIRTUALKEY | KC_CHAR | KC_KEYUP, ' ', VK_SPACE, Opens::nothing},
    {"ctrl_alt_f", KC_CTRL | KC_ALT | KC_CHAR, 'f', 0, Opens::nothing},
    {"plain_f", KC_CHAR, 'f', 0, Opens::nothing},
    {"plain_space", KC_CHAR, ' ', 0, Opens::nothing},
    {"shift_f10", KC_SHIFT | KC_VIRTUALKEY, 0, VK_F10, Opens::nothing},
};

class KeyMenuCases : public KeyMenus, public ::testing::WithParamInterface<KeyCase> {};

// The desktop opens a menu with its top left corner on the row just below
// the button or item (the x11 frame's click does the same from the frame's
// picture); the keyboard gives the same place.
TEST_P(KeyMenuCases, OpenThePullDownJustBelowItsButtonOrItem) {
  const KeyCase& row = GetParam();
  HWND frame = make_frame(FCF_SYSMENU | FCF_TITLEBAR | FCF_MENU);
  const os2::desktop::FramePicture picture = os2::pm::frame_picture(frame);
  ASSERT_EQ(picture.menu_bar_items.size(), 2u);
  HWND menu = NULLHANDLE;
  POINTL below{};
  switch (row.opens) {
    case Opens::nothing: break;
    case Opens::system_menu:
      menu = submenu(WinWindowFromID(frame, FID_SYSMENU), kSystemMenuItem);
      below = {picture.x + picture.system_menu_rect.xLeft, picture.y + picture.system_menu_rect.yBottom - 1};
      break;
    case Opens::file:
      menu = submenu(WinWindowFromID(frame, FID_MENU), 110);
      below = {picture.x + picture.menu_bar_rect.xLeft, picture.y + picture.menu_bar_rect.yBottom - 1};
      break;
    case Opens::help:
      menu = submenu(WinWindowFromID(frame, FID_MENU), 113);
      below = {picture.x + picture.menu_bar_rect.xLeft + picture.menu_bar_items[0].width,
               picture.y + picture.menu_bar_rect.yBottom - 1};
      break;
  }
  if (row.opens != Opens::nothing) {
    ASSERT_NE(menu, NULLHANDLE);
    EXPECT_GT(picture.menu_bar_items[0].width, 0);
  }

  press(row.fs, row.character, row.virtual_key);
  const auto popups = os2::testing::popups();
  const auto shown = os2::testing::shown_menus();
  if (row.opens == Opens::nothing) {
    EXPECT_TRUE(popups.empty());
    EXPECT_TRUE(shown.empty());
    return;
  }
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].menu, menu);
  EXPECT_EQ(popups[0].owner, frame);
  EXPECT_EQ(popups[0].x, below.x);
  EXPECT_EQ(popups[0].y, below.y);
  EXPECT_EQ(popups[0].flags, static_cast<ULONG>(PU_KEYBOARD));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].menu, menu);
  EXPECT_EQ(shown[0].position.x, below.x);
  EXPECT_EQ(shown[0].position.y, below.y);
  // The choice reaches the client through the frame (Close as WM_CLOSE).
  const USHORT id = row.opens == Opens::system_menu ? SC_CLOSE : row.opens == Opens::file ? 330 : 332;
  const Expected heard = row.opens == Opens::system_menu ? Expected{WM_CLOSE}
                                                         : Expected{WM_COMMAND, kMp1, MPFROMSHORT(id)};
  Recorder::instance().answer(WM_CLOSE, nullptr);
  Recorder::instance().clear();
  EXPECT_TRUE(os2::pm::choose_menu_item(menu, id));
  pump();
  expect_sequence(Recorder::instance().seen_by(m_client), {heard}, "client");
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyMenuCases, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyMenus, AnAcceleratorWinsOverTheMnemonic) {
  HWND frame = make_frame(FCF_SYSMENU | FCF_MENU | FCF_ACCELTABLE);
  ASSERT_NE(frame, NULLHANDLE);
  Recorder::instance().clear();
  press(KC_ALT | KC_CHAR, 'h', 0);
  EXPECT_TRUE(os2::testing::popups().empty());
  expect_sequence(Recorder::instance().seen_by(m_client), {{WM_COMMAND, kMp1, MPFROMSHORT(333)}}, "client");
}

TEST_F(KeyMenus, AFrameWithoutMenusOpensNothing) {
  make_frame(FCF_TITLEBAR);
  press(KC_ALT | KC_VIRTUALKEY | KC_CHAR, ' ', VK_SPACE);
  press(KC_VIRTUALKEY, 0, VK_F10);
  press(KC_ALT | KC_CHAR, 'f', 0);
  EXPECT_TRUE(os2::testing::popups().empty());
}

struct PopupCase {
  const char* name;
  int parent;  // 0 desktop, 1 frame, 2 client, 3 a window inside the client
  POINTL offset;  // of that parent on the desktop
};

// Frame at (100, 200) with a size border of 4; the window inside the client
// at (20, 30).
const PopupCase kPopupCases[] = {
    {"desktop", 0, {0, 0}},
    {"frame", 1, {100, 200}},
    {"client", 2, {104, 204}},
    {"inside_client", 3, {124, 234}},
};

class PopupPositions : public KeyMenus, public ::testing::WithParamInterface<PopupCase> {};

TEST_P(PopupPositions, AreTheParentsPointOnTheDesktop) {
  const PopupCase& row = GetParam();
  HWND frame = make_frame(FCF_TITLEBAR | FCF_SIZEBORDER);
  HWND inside = create(m_client, WS_VISIBLE, 5, 40, 40);
  WinSetWindowPos(inside, HWND_TOP, 20, 30, 0, 0, SWP_MOVE);
  const HWND parents[] = {HWND_DESKTOP, frame, m_client, inside};
  HWND popup = WinLoadMenu(m_client, NULLHANDLE, kPopupMenu);
  ASSERT_NE(popup, NULLHANDLE);
  os2::testing::clear_records();
  os2::testing::clear_shown();
  ASSERT_TRUE(WinPopupMenu(parents[row.parent], m_client, popup, 7, 9, 902, PU_KEYBOARD | PU_MOUSEBUTTON1));
  const auto popups = os2::testing::popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].x, 7) << "recorded as given";
  EXPECT_EQ(popups[0].y, 9);
  const auto shown = os2::testing::shown_menus();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].menu, popup);
  EXPECT_EQ(shown[0].position.x, row.offset.x + 7);
  EXPECT_EQ(shown[0].position.y, row.offset.y + 9);
  EXPECT_EQ(shown[0].initial_item, 902);
}

INSTANTIATE_TEST_SUITE_P(Cases, PopupPositions, ::testing::ValuesIn(kPopupCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyMenus, APopupRefusedShowsNothing) {
  HWND owner = create(HWND_DESKTOP, 0);
  EXPECT_FALSE(WinPopupMenu(HWND_DESKTOP, owner, owner, 1, 2, 0, 0)) << "no menu";
  EXPECT_TRUE(os2::testing::shown_menus().empty());
}

}  // namespace
}  // namespace pm_test
