// The menu window class: every menu message, pull-down search, owner-drawn
// items, menus from resources and pop-ups.
#include <os2/testing/draw_record.h>
#include <os2/testing/pm_testing.h>

#include <cstring>

#include "pm_test_support.h"

namespace pm_test {
namespace {

constexpr ULONG kPopupMenu = 100;

class Menus : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    m_owner = create(HWND_DESKTOP, 0);
    m_menu = new_menu(77);
    m_pulldown = new_menu(20);
    insert(m_menu, MIT_END, MIS_TEXT, 0, 10, "~One");
    insert(m_menu, MIT_END, MIS_TEXT | MIS_SUBMENU, 0, 20, "~Two", m_pulldown);
    insert(m_pulldown, MIT_END, MIS_TEXT, MIA_CHECKED, 21, "Inner");
    Recorder::instance().clear();
  }
  HWND new_menu(ULONG id) {
    return WinCreateWindow(HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, m_owner, HWND_TOP, id, nullptr, nullptr);
  }
  static LONG insert(HWND menu, SHORT position, USHORT style, USHORT attribute, USHORT id, const char* text,
                     HWND submenu = NULLHANDLE) {
    MENUITEM item{position, style, attribute, id, submenu, 0};
    return LONGFROMMR(WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&item), MPFROMP(const_cast<char*>(text))));
  }
  static LONG send(HWND menu, ULONG msg, MPARAM mp1, MPARAM mp2 = nullptr) {
    return LONGFROMMR(WinSendMsg(menu, msg, mp1, mp2));
  }
  std::vector<USHORT> ids(HWND menu) {
    std::vector<USHORT> list;
    LONG count = send(menu, MM_QUERYITEMCOUNT, nullptr);
    for (LONG i = 0; i < count; ++i) list.push_back(static_cast<USHORT>(send(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(i))));
    return list;
  }

  HWND m_owner = NULLHANDLE;
  HWND m_menu = NULLHANDLE;
  HWND m_pulldown = NULLHANDLE;
};

TEST_F(Menus, InsertPlacesItemsAndReturnsTheirPosition) {
  EXPECT_EQ(insert(m_menu, 0, MIS_TEXT, 0, 5, "First"), 0);
  EXPECT_EQ(insert(m_menu, 2, MIS_TEXT, 0, 6, "Middle"), 2);
  EXPECT_EQ(insert(m_menu, MIT_END, MIS_SEPARATOR, 0, 7, nullptr), 4);
  EXPECT_EQ(insert(m_menu, 99, MIS_TEXT, 0, 8, "Beyond"), 5) << "past the end appends";
  EXPECT_EQ(ids(m_menu), (std::vector<USHORT>{5, 10, 6, 20, 7, 8}));
  EXPECT_EQ(send(m_menu, MM_QUERYITEMCOUNT, nullptr), 6);
  EXPECT_EQ(send(m_menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(6)), MIT_ERROR);
  EXPECT_EQ(send(m_menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(-1)), MIT_ERROR);
  EXPECT_EQ(insert(m_menu, MIT_END, MIS_TEXT | MIS_SUBMENU, 0, 9, "Bad", 0x1234), MIT_ERROR)
      << "a pull-down must be a menu window";
}

TEST_F(Menus, QueryItemSearchesPullDownsOnlyWhenAsked) {
  MENUITEM item;
  std::memset(&item, 0xEF, sizeof item);
  EXPECT_FALSE(send(m_menu, MM_QUERYITEM, MPFROM2SHORT(21, FALSE), MPFROMP(&item)));
  EXPECT_EQ(item.id, 0xEFEF) << "left untouched";
  EXPECT_TRUE(send(m_menu, MM_QUERYITEM, MPFROM2SHORT(21, TRUE), MPFROMP(&item)));
  EXPECT_EQ(item.iPosition, 0) << "position within its own pull-down";
  EXPECT_EQ(item.afStyle, MIS_TEXT);
  EXPECT_EQ(item.afAttribute, MIA_CHECKED);
  EXPECT_EQ(item.id, 21);
  EXPECT_EQ(item.hwndSubMenu, NULLHANDLE);
  EXPECT_TRUE(send(m_menu, MM_QUERYITEM, MPFROM2SHORT(20, FALSE), MPFROMP(&item)));
  EXPECT_EQ(item.iPosition, 1);
  EXPECT_EQ(item.hwndSubMenu, m_pulldown);
}

struct AttrCase {
  const char* name;
  USHORT id;
  BOOL include_submenus;
  USHORT mask;
  USHORT value;
  BOOL set;            // MM_SETITEMATTR's answer
  USHORT after;        // MM_QUERYITEMATTR of all bits, with submenus
};

const AttrCase kAttrCases[] = {
    {"check", 10, FALSE, MIA_CHECKED, MIA_CHECKED, TRUE, MIA_CHECKED},
    {"uncheck_in_pulldown", 21, TRUE, MIA_CHECKED, 0, TRUE, 0},
    {"pulldown_not_searched", 21, FALSE, MIA_CHECKED, 0, FALSE, MIA_CHECKED},
    {"mask_limits", 21, TRUE, MIA_DISABLED, MIA_DISABLED | MIA_FRAMED, TRUE, MIA_CHECKED | MIA_DISABLED},
    {"no_such_item", 99, TRUE, MIA_CHECKED, MIA_CHECKED, FALSE, 0},
};

class ItemAttributes : public Menus, public ::testing::WithParamInterface<AttrCase> {};

TEST_P(ItemAttributes, AreSetUnderTheMask) {
  const AttrCase& row = GetParam();
  EXPECT_EQ(send(m_menu, MM_SETITEMATTR, MPFROM2SHORT(row.id, row.include_submenus), MPFROM2SHORT(row.mask, row.value)),
            static_cast<LONG>(row.set));
  EXPECT_EQ(send(m_menu, MM_QUERYITEMATTR, MPFROM2SHORT(row.id, TRUE), MPFROMSHORT(0xFFFF)), row.after);
  EXPECT_EQ(send(m_menu, MM_QUERYITEMATTR, MPFROM2SHORT(row.id, TRUE), MPFROMSHORT(MIA_NODISMISS)), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ItemAttributes, ::testing::ValuesIn(kAttrCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Menus, DeleteReturnsItemsLeftAndTakesThePullDownAlong) {
  EXPECT_EQ(send(m_menu, MM_DELETEITEM, MPFROM2SHORT(21, FALSE)), 2) << "not searched: nothing deleted";
  EXPECT_EQ(send(m_menu, MM_DELETEITEM, MPFROM2SHORT(21, TRUE)), 0) << "items left in the pull-down";
  EXPECT_EQ(send(m_menu, MM_DELETEITEM, MPFROM2SHORT(20, FALSE)), 1);
  EXPECT_FALSE(WinIsWindow(m_hab, m_pulldown));
  EXPECT_EQ(ids(m_menu), (std::vector<USHORT>{10}));
}

TEST_F(Menus, ItemTextsAreCopiedAndCut) {
  char text[] = "Changing";
  insert(m_menu, MIT_END, MIS_TEXT, 0, 30, text);
  text[0] = 'X';
  char buffer[32];
  EXPECT_EQ(send(m_menu, MM_QUERYITEMTEXT, MPFROM2SHORT(30, sizeof buffer), MPFROMP(buffer)), 8);
  EXPECT_STREQ(buffer, "Changing");
  EXPECT_TRUE(send(m_menu, MM_SETITEMTEXT, MPFROM2SHORT(21, TRUE), MPFROMP(const_cast<char*>("Renamed"))));
  EXPECT_EQ(send(m_menu, MM_QUERYITEMTEXT, MPFROM2SHORT(21, 4), MPFROMP(buffer)), 3);
  EXPECT_STREQ(buffer, "Ren");
  EXPECT_FALSE(send(m_menu, MM_SETITEMTEXT, MPFROM2SHORT(21, FALSE), MPFROMP(const_cast<char*>("x"))));
}

TEST_F(Menus, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
  Recorder::instance().react([](HWND, ULONG msg, MPARAM, MPARAM mp2, MRESULT& result) {
    auto* item = static_cast<OWNERITEM*>(PVOIDFROMMP(mp2));
    if (msg == WM_MEASUREITEM) {
      item->rclItem.xRight = 120;
      result = MRFROMLONG(30);  // the height as answer
      return true;
    }
    if (msg == WM_DRAWITEM) {
      WinFillRect(item->hps, &item->rclItem, SYSCLR_MENU);
      result = MRFROMLONG(item->idItem == 41 ? TRUE : FALSE);
      return true;
    }
    return false;
  });
  EXPECT_EQ(insert(m_pulldown, 0, MIS_OWNERDRAW, MIA_CHECKED, 41, nullptr), 0);
  EXPECT_EQ(insert(m_pulldown, MIT_END, MIS_OWNERDRAW, 0, 42, nullptr), 2);
  auto seen = Recorder::instance().take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].msg, static_cast<ULONG>(WM_MEASUREITEM));
  EXPECT_EQ(seen[0].hwnd, m_owner);
  EXPECT_EQ(SHORT1FROMMP(seen[0].mp1), 20) << "the menu's id";
  SWP pos;
  WinQueryWindowPos(m_pulldown, &pos);
  EXPECT_EQ(pos.cx, 120);
  EXPECT_EQ(pos.cy, 30 + 20 + 30) << "two measured items and one text item";

  os2::testing::clear_drawing();
  EXPECT_EQ(os2::testing::open_menu(m_pulldown), 1) << "the owner drew one of two";
  seen = Recorder::instance().take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].msg, static_cast<ULONG>(WM_DRAWITEM));
  auto drawing = os2::testing::drawing();
  ASSERT_EQ(drawing.size(), 2u);
  EXPECT_EQ(drawing[0].hwnd, m_pulldown);
  EXPECT_EQ(drawing[0].rect.yTop, 80);
  EXPECT_EQ(drawing[0].rect.yBottom, 50);
  EXPECT_EQ(drawing[1].rect.yTop, 30);
  EXPECT_EQ(drawing[1].rect.yBottom, 0);
  EXPECT_EQ(os2::testing::open_menu(m_owner), -1) << "no menu";
}

TEST_F(Menus, PopupFromResourcesPostsTheChosenCommandToItsOwner) {
  HWND frame = create(HWND_DESKTOP, 0);
  HWND client = create(frame, 0, FID_CLIENT);
  HWND popup = WinLoadMenu(client, NULLHANDLE, kPopupMenu);
  ASSERT_NE(popup, NULLHANDLE);
  EXPECT_EQ(WinQueryWindow(popup, QW_OWNER), client);
  EXPECT_EQ(WinQueryWindow(popup, QW_PARENT), HWND_OBJECT);
  EXPECT_EQ(ids(popup), (std::vector<USHORT>{901, 902, 0xFFFF, 903}));
  EXPECT_FALSE(WinIsWindowVisible(popup));

  os2::testing::clear_records();
  ASSERT_TRUE(WinPopupMenu(frame, frame, popup, 12, 34, 0, PU_MOUSEBUTTON1 | PU_KEYBOARD));
  auto popups = os2::testing::popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].menu, popup);
  EXPECT_EQ(popups[0].owner, frame);
  EXPECT_EQ(popups[0].x, 12);
  EXPECT_EQ(popups[0].y, 34);
  EXPECT_EQ(popups[0].flags, static_cast<ULONG>(PU_MOUSEBUTTON1 | PU_KEYBOARD));

  Recorder::instance().clear();
  EXPECT_TRUE(os2::testing::select_menu_item(popup, 902));
  EXPECT_FALSE(os2::testing::select_menu_item(popup, 903)) << "disabled";
  EXPECT_FALSE(os2::testing::select_menu_item(popup, 0xFFFF)) << "separator";
  EXPECT_FALSE(os2::testing::select_menu_item(popup, 904)) << "no such item";
  pump();
  expect_sequence(Recorder::instance().take(),
                  {{WM_COMMAND, kMp1 | kMp2, MPFROMSHORT(902), MPFROM2SHORT(CMDSRC_MENU, FALSE)}}, "owner");
  EXPECT_EQ(WinLoadMenu(client, NULLHANDLE, 4321), NULLHANDLE);
  EXPECT_EQ(last_error(), error_id(PMERR_RESOURCE_NOT_FOUND));
  EXPECT_FALSE(WinPopupMenu(frame, frame, client, 0, 0, 0, 0)) << "not a menu";
}

}  // namespace
}  // namespace pm_test
