// Frames on a desktop that shows them: the memory desktop told to present
// frames, as a desktop on screen does. What each window keeps of its
// painting, the frame's picture, the changes reported, menus with owner-drawn
// items, and the frame's layout for such a desktop.
#include <os2/testing/memory_desktop.h>
#include <os2/testing/pm_testing.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>

#include "desktop/backend.h"
#include "pm_test_support.h"

namespace pm_test {
namespace {

using os2::desktop::FramePicture;
using os2::desktop::PaintOp;

constexpr ULONG kResources = 1;  // menu bar "~File" 110, "~Help" 113
// RGB colours.
constexpr LONG kWhite = 0xFFFFFF;
constexpr LONG kBlack = 0x000000;
constexpr LONG kRed = 0xFF0000;
constexpr LONG kBlue = 0x0000FF;

class Presented : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    os2::testing::set_presents_frames(true);
    os2::testing::clear_shown();
  }
  void TearDown() override {
    PmTest::TearDown();
    os2::testing::set_presents_frames(false);
    os2::testing::clear_shown();
  }
  HWND make_frame(ULONG flags, const char* title = "Frame", ULONG resources = kResources) {
    m_client = NULLHANDLE;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, kRecorderClass, title, 0, NULLHANDLE, resources, &m_client);
    EXPECT_NE(frame, NULLHANDLE);
    WinSetWindowPos(frame, HWND_TOP, 100, 200, 400, 300, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    pump();
    return frame;
  }
  static SWP pos(HWND hwnd) {
    SWP swp{};
    EXPECT_TRUE(WinQueryWindowPos(hwnd, &swp));
    return swp;
  }
  static std::vector<PaintOp> painting(HWND frame, HWND window) {
    for (const auto& painted : os2::pm::frame_picture(frame).windows) {
      if (painted.hwnd == window) return painted.ops;
    }
    return {};
  }
  static void fill(HWND hwnd, RECTL rect, LONG color) {
    HPS hps = WinGetPS(hwnd);
    WinFillRect(hps, &rect, color);
    WinReleasePS(hps);
  }
  static void text(HWND hwnd, RECTL rect, const char* string, ULONG flags = DT_LEFT) {
    HPS hps = WinGetPS(hwnd);
    WinDrawText(hps, -1, string, &rect, kBlack, kWhite, flags);
    WinReleasePS(hps);
  }
  static bool reported(HWND frame, bool destroyed) {
    const auto reports = os2::testing::frame_reports();
    return std::any_of(reports.begin(), reports.end(), [&](const os2::testing::FrameReport& report) {
      return report.frame == frame && report.destroyed == destroyed;
    });
  }

  HWND m_client = NULLHANDLE;
};

struct LayoutCase {
  const char* name;
  ULONG flags;
  LONG client_top;  // the client fills the frame below the menu row
};

const LayoutCase kLayoutCases[] = {
    {"program", FCF_SYSMENU | FCF_TITLEBAR | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_MENU | FCF_SIZEBORDER, 280},
    {"system_menu_only", FCF_SYSMENU | FCF_TITLEBAR | FCF_SIZEBORDER, 280},
    {"menu_only", FCF_MENU | FCF_TITLEBAR, 280},
    {"no_menus", FCF_TITLEBAR | FCF_SIZEBORDER | FCF_MINBUTTON, 300},
};

class PresentedLayout : public Presented, public ::testing::WithParamInterface<LayoutCase> {};

// The desktop's window manager draws border, title and buttons; the frame
// holds one row with the system menu button and the menu bar, and the client.
TEST_P(PresentedLayout, PutsTheMenusInOneRowAboveTheClient) {
  const LayoutCase& row = GetParam();
  HWND frame = make_frame(row.flags);
  const bool system_menu = (row.flags & FCF_SYSMENU) != 0;
  if (system_menu) {
    const SWP button = pos(WinWindowFromID(frame, FID_SYSMENU));
    EXPECT_EQ(button.x, 0);
    EXPECT_EQ(button.y, 280);
    EXPECT_EQ(button.cx, 20);
    EXPECT_EQ(button.cy, 20);
  }
  if ((row.flags & FCF_MENU) != 0) {
    const SWP menu = pos(WinWindowFromID(frame, FID_MENU));
    EXPECT_EQ(menu.x, system_menu ? 20 : 0);
    EXPECT_EQ(menu.y, 280);
    EXPECT_EQ(menu.cx, system_menu ? 380 : 400);
    EXPECT_EQ(menu.cy, 20);
  }
  for (ULONG id : {FID_TITLEBAR, FID_MINMAX}) {
    if (HWND control = WinWindowFromID(frame, id)) {
      EXPECT_EQ(pos(control).cx, 0) << id;
      EXPECT_EQ(pos(control).cy, 0) << id;
    }
  }
  const SWP client = pos(m_client);
  EXPECT_EQ(client.x, 0);
  EXPECT_EQ(client.y, 0);
  EXPECT_EQ(client.cx, 400);
  EXPECT_EQ(client.cy, row.client_top);

  // Sizing lays the row out again.
  WinSetWindowPos(frame, NULLHANDLE, 0, 0, 300, 100, SWP_SIZE);
  EXPECT_EQ(pos(m_client).cx, 300);
  EXPECT_EQ(pos(m_client).cy, row.client_top - 200);
}

INSTANTIATE_TEST_SUITE_P(Cases, PresentedLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One drawing call of a case: a fill or a text over a rectangle of the
// 400 x 280 client.
struct Call {
  PaintOp::Kind kind;
  RECTL rect;
  ULONG flags = DT_LEFT;
};

struct KeepCase {
  const char* name;
  std::vector<Call> calls;
  std::vector<size_t> kept;  // indexes into calls, oldest first
};

constexpr RECTL kWhole{0, 0, 400, 280};
constexpr RECTL kBeyond{-10, -10, 1000, 1000};
constexpr RECTL kLeft{0, 0, 100, 280};
constexpr RECTL kRight{200, 0, 400, 280};
constexpr RECTL kInsideLeft{10, 10, 50, 50};
constexpr PaintOp::Kind kFill = PaintOp::Kind::fill;
constexpr PaintOp::Kind kText = PaintOp::Kind::text;

const KeepCase kKeepCases[] = {
    {"whole_fill_drops_earlier", {{kText, kLeft}, {kFill, kRight}, {kFill, kWhole}}, {2}},
    {"fill_beyond_the_window_drops_earlier", {{kText, kLeft}, {kFill, kBeyond}}, {1}},
    {"partial_fill_keeps_earlier", {{kFill, kWhole}, {kText, kLeft}, {kFill, kRight}}, {0, 1, 2}},
    {"fill_drops_what_it_covers_only", {{kText, kInsideLeft}, {kText, kRight}, {kFill, kLeft}}, {1, 2}},
    {"erasing_text_is_opaque", {{kFill, kLeft}, {kText, kWhole, DT_LEFT | DT_ERASERECT}}, {1}},
    {"plain_text_is_not", {{kFill, kLeft}, {kText, kWhole, DT_LEFT}}, {0, 1}},
    {"empty_fill_keeps_earlier", {{kText, kLeft}, {kFill, RECTL{5, 5, 5, 50}}}, {0, 1}},
};

class KeptPainting : public Presented, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(KeptPainting, DropsOnlyWhatAnOpaqueCallPaintsOver) {
  const KeepCase& row = GetParam();
  HWND frame = make_frame(FCF_SYSMENU);
  ASSERT_EQ(pos(m_client).cx, 400);
  ASSERT_EQ(pos(m_client).cy, 280);
  fill(m_client, kWhole, kWhite);  // what the client painted first
  for (size_t i = 0; i < row.calls.size(); ++i) {
    const Call& call = row.calls[i];
    if (call.kind == kFill) {
      fill(m_client, call.rect, static_cast<LONG>(i));
    } else {
      text(m_client, call.rect, std::to_string(i).c_str(), call.flags);
    }
  }
  std::vector<size_t> kept;
  for (const PaintOp& op : painting(frame, m_client)) {
    if (op.kind == kFill && op.color == kWhite) {
      kept.push_back(1000);  // the first fill
    } else {
      kept.push_back(op.kind == kFill ? static_cast<size_t>(op.color) : std::stoul(op.text));
    }
  }
  std::erase(kept, 1000);
  EXPECT_EQ(kept, row.kept);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeptPainting, ::testing::ValuesIn(kKeepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Presented, AWindowRepaintedAgainAndAgainStaysSmall) {
  HWND frame = make_frame(FCF_SYSMENU);
  // A background and the text on it, as a program's WM_PAINT draws them.
  Recorder::instance().react([](HWND hwnd, ULONG msg, MPARAM, MPARAM, MRESULT& result) {
    if (msg != WM_PAINT) return false;
    RECTL rect{0, 0, 400, 280};
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    WinFillRect(hps, &rect, kWhite);
    WinDrawText(hps, -1, "x", &rect, kBlack, kWhite, DT_CENTER);
    WinEndPaint(hps);
    result = nullptr;
    return true;
  });
  for (int i = 0; i < 10000; ++i) {
    WinInvalidateRect(m_client, nullptr, FALSE);
    pump();
  }
  EXPECT_EQ(painting(frame, m_client).size(), 2u);

  // Texts that never cover each other: the oldest go first.
  for (int i = 0; i < 10000; ++i) text(m_client, RECTL{i % 300, 10, i % 300 + 10, 20}, std::to_string(i).c_str());
  const auto ops = painting(frame, m_client);
  EXPECT_EQ(ops.size(), 512u);
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.back().text, "9999");
}

TEST_F(Presented, EachCallKeepsTheFontOfItsTime) {
  HWND frame = make_frame(FCF_SYSMENU);
  text(m_client, RECTL{0, 0, 50, 20}, "a");
  const char helv[] = "8.Helv";
  ASSERT_TRUE(WinSetPresParam(m_client, PP_FONTNAMESIZE, sizeof helv, const_cast<char*>(helv)));
  text(m_client, RECTL{0, 20, 50, 40}, "b");
  const char courier[] = "10.Courier";
  ASSERT_TRUE(WinSetPresParam(m_client, PP_FONTNAMESIZE, sizeof courier, const_cast<char*>(courier)));
  fill(m_client, RECTL{0, 40, 50, 60}, kRed);
  const auto ops = painting(frame, m_client);
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].font, "");
  EXPECT_EQ(ops[1].font, "8.Helv");
  EXPECT_EQ(ops[2].font, "10.Courier");
}

TEST_F(Presented, TheFramesPictureHoldsPlaceTitleMenusAndPainting) {
  HWND frame = make_frame(FCF_SYSMENU | FCF_TITLEBAR | FCF_MENU | FCF_MINBUTTON, "Chordlet");
  HWND child = create(m_client, WS_VISIBLE, 1, 50, 30);
  WinSetWindowPos(child, HWND_TOP, 10, 20, 0, 0, SWP_MOVE);
  HWND hidden = create(m_client, 0, 2, 50, 30);
  pump();
  fill(m_client, RECTL{0, 0, 400, 280}, kWhite);
  fill(child, RECTL{0, 0, 50, 30}, kBlue);
  fill(hidden, RECTL{0, 0, 50, 30}, kRed);
  ASSERT_TRUE(WinSetWindowText(frame, "Chordlet - 3 keys"));

  FramePicture picture = os2::pm::frame_picture(frame);
  ASSERT_TRUE(picture.exists);
  EXPECT_EQ(picture.frame, frame);
  EXPECT_EQ(picture.create_flags & (FCF_SYSMENU | FCF_MENU), static_cast<ULONG>(FCF_SYSMENU | FCF_MENU));
  EXPECT_EQ(picture.title, "Chordlet - 3 keys");
  EXPECT_EQ(picture.x, 100);
  EXPECT_EQ(picture.y, 200);
  EXPECT_EQ(picture.cx, 400);
  EXPECT_EQ(picture.cy, 300);
  EXPECT_EQ(picture.state, 0u);
  EXPECT_EQ(picture.normal.x, 100);
  EXPECT_EQ(picture.normal.cy, 300);
  EXPECT_TRUE(picture.visible);

  EXPECT_EQ(picture.system_menu_rect.xLeft, 0);
  EXPECT_EQ(picture.system_menu_rect.yBottom, 280);
  EXPECT_EQ(picture.system_menu_rect.xRight, 20);
  EXPECT_EQ(picture.system_menu_rect.yTop, 300);
  MENUITEM item{};
  WinSendMsg(WinWindowFromID(frame, FID_SYSMENU), MM_QUERYITEM, MPFROM2SHORT(0x8007, FALSE), MPFROMP(&item));
  EXPECT_EQ(picture.system_menu, item.hwndSubMenu);
  EXPECT_NE(picture.system_menu, NULLHANDLE);

  HWND menu_bar = WinWindowFromID(frame, FID_MENU);
  EXPECT_EQ(picture.menu_bar, menu_bar);
  EXPECT_EQ(picture.menu_bar_rect.xLeft, 20);
  EXPECT_EQ(picture.menu_bar_rect.yBottom, 280);
  EXPECT_EQ(picture.menu_bar_rect.xRight, 400);
  ASSERT_EQ(picture.menu_bar_items.size(), 2u);
  EXPECT_EQ(picture.menu_bar_items[0].id, 110);
  EXPECT_EQ(picture.menu_bar_items[0].text, "~File");
  EXPECT_EQ(picture.menu_bar_items[1].text, "~Help");
  WinSendMsg(menu_bar, MM_QUERYITEM, MPFROM2SHORT(113, FALSE), MPFROMP(&item));
  EXPECT_EQ(picture.menu_bar_items[1].submenu, item.hwndSubMenu);
  EXPECT_GT(picture.menu_bar_items[0].width, 0);
  EXPECT_GT(picture.menu_bar_items[1].width, 0);

  // Visible windows that painted, parents first, in frame coordinates.
  ASSERT_EQ(picture.windows.size(), 2u);
  EXPECT_EQ(picture.windows[0].hwnd, m_client);
  EXPECT_EQ(picture.windows[0].rect.yTop, 280);
  EXPECT_EQ(picture.windows[0].rect.xRight, 400);
  EXPECT_EQ(picture.windows[1].hwnd, child);
  EXPECT_EQ(picture.windows[1].rect.xLeft, 10);
  EXPECT_EQ(picture.windows[1].rect.yBottom, 20);
  EXPECT_EQ(picture.windows[1].rect.xRight, 60);
  EXPECT_EQ(picture.windows[1].rect.yTop, 50);
  ASSERT_EQ(picture.windows[1].ops.size(), 1u);
  EXPECT_EQ(picture.windows[1].ops[0].color, kBlue);
  EXPECT_EQ(picture.windows[1].ops[0].rect.xRight, 50) << "in the child's own coordinates";

  // Minimised: the state and the normal rectangle to return to.
  WinSetWindowPos(frame, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE);
  picture = os2::pm::frame_picture(frame);
  EXPECT_EQ(picture.state, static_cast<ULONG>(SWP_MINIMIZE));
  EXPECT_EQ(picture.normal.x, 100);
  EXPECT_EQ(picture.normal.y, 200);
  EXPECT_EQ(picture.normal.cx, 400);
  EXPECT_EQ(picture.normal.cy, 300);

  WinDestroyWindow(frame);
  EXPECT_FALSE(os2::pm::frame_picture(frame).exists);
  const auto reports = os2::testing::frame_reports();
  const auto last = std::find_if(reports.rbegin(), reports.rend(),
                                 [&](const os2::testing::FrameReport& report) { return report.frame == frame; });
  ASSERT_NE(last, reports.rend());
  EXPECT_TRUE(last->destroyed) << "no change is reported after the frame went";
  EXPECT_FALSE(os2::pm::frame_picture(m_client).exists) << "a client is no frame";
}

TEST_F(Presented, ActivationsCountTheProgramsRequestsOnly) {
  HWND frame = make_frame(FCF_SYSMENU);
  HWND other = make_frame(FCF_SYSMENU);
  const FramePicture before = os2::pm::frame_picture(frame);
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_ACTIVATE | SWP_ZORDER);
  FramePicture after = os2::pm::frame_picture(frame);
  EXPECT_EQ(after.activations, before.activations + 1);
  EXPECT_TRUE(after.active);
  os2::pm::frame_activated_by_user(other, true);
  os2::pm::frame_activated_by_user(frame, true);
  after = os2::pm::frame_picture(frame);
  EXPECT_EQ(after.activations, before.activations + 1) << "the user's activation is not the program's";
  EXPECT_TRUE(after.active);
  EXPECT_FALSE(os2::pm::frame_picture(other).active);
}

struct ChangeCase {
  const char* name;
  std::function<void(HWND frame, HWND client)> change;
};

const ChangeCase kChangeCases[] = {
    {"move", [](HWND frame, HWND) { WinSetWindowPos(frame, NULLHANDLE, 5, 5, 0, 0, SWP_MOVE); }},
    {"size", [](HWND frame, HWND) { WinSetWindowPos(frame, NULLHANDLE, 0, 0, 200, 100, SWP_SIZE); }},
    {"hide", [](HWND frame, HWND) { WinShowWindow(frame, FALSE); }},
    {"minimise", [](HWND frame, HWND) { WinSetWindowPos(frame, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE); }},
    {"title", [](HWND frame, HWND) { WinSetWindowText(frame, "New title"); }},
    {"menu_bar_item_attribute",
     [](HWND frame, HWND) {
       WinSendMsg(WinWindowFromID(frame, FID_MENU), MM_SETITEMATTR, MPFROM2SHORT(113, FALSE),
                  MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
     }},
    {"menu_bar_item_text",
     [](HWND frame, HWND) {
       WinSendMsg(WinWindowFromID(frame, FID_MENU), MM_SETITEMTEXT, MPFROMSHORT(110),
                  MPFROMP(const_cast<char*>("~Datei")));
     }},
    {"menu_bar_item_inserted",
     [](HWND frame, HWND) {
       MENUITEM item{MIT_END, MIS_TEXT, 0, 120, NULLHANDLE, 0};
       WinSendMsg(WinWindowFromID(frame, FID_MENU), MM_INSERTITEM, MPFROMP(&item), MPFROMP(const_cast<char*>("~Go")));
     }},
    {"menu_bar_item_deleted",
     [](HWND frame, HWND) { WinSendMsg(WinWindowFromID(frame, FID_MENU), MM_DELETEITEM, MPFROM2SHORT(113, FALSE), nullptr); }},
    {"child_destroyed", [](HWND, HWND client) { WinDestroyWindow(WinWindowFromID(client, 9)); }},
    {"client_painted",
     [](HWND, HWND client) {
       HPS hps = WinBeginPaint(client, NULLHANDLE, nullptr);
       RECTL rect{0, 0, 10, 10};
       WinFillRect(hps, &rect, kRed);
       WinEndPaint(hps);
     }},
};

class FrameChanges : public Presented, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(FrameChanges, AreReportedToTheDesktop) {
  HWND frame = make_frame(FCF_SYSMENU | FCF_TITLEBAR | FCF_MENU);
  ASSERT_NE(create(m_client, WS_VISIBLE, 9, 10, 10), NULLHANDLE);
  const std::uint64_t generation = os2::pm::frame_picture(frame).generation;
  os2::testing::clear_shown();
  GetParam().change(frame, m_client);
  EXPECT_TRUE(reported(frame, false));
  EXPECT_GT(os2::pm::frame_picture(frame).generation, generation);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameChanges, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Presented, TheKeyboardOpensMenusWhereTheDesktopWould) {
  HWND frame = make_frame(FCF_SYSMENU | FCF_TITLEBAR | FCF_MENU);
  const FramePicture picture = os2::pm::frame_picture(frame);
  ASSERT_EQ(picture.menu_bar_items.size(), 2u);
  os2::testing::clear_shown();
  WinPostMsg(m_client, WM_CHAR, MPFROMSH2CH(KC_ALT | KC_VIRTUALKEY | KC_CHAR, 1, 0), MPFROM2SHORT(' ', VK_SPACE));
  WinPostMsg(m_client, WM_CHAR, MPFROMSH2CH(KC_ALT | KC_CHAR, 1, 0), MPFROM2SHORT('h', 0));
  pump();
  const auto shown = os2::testing::shown_menus();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].menu, picture.system_menu);
  EXPECT_EQ(shown[0].position.x, 100);
  EXPECT_EQ(shown[0].position.y, 200 + 280 - 1);
  EXPECT_EQ(shown[1].menu, picture.menu_bar_items[1].submenu);
  EXPECT_EQ(shown[1].position.x, 100 + 20 + picture.menu_bar_items[0].width);
  EXPECT_EQ(shown[1].position.y, 200 + 280 - 1);
}

TEST_F(Presented, OwnerDrawnMenuItemsComeBackAsDrawnAsWideAsTheMenu) {
  HWND owner = create(HWND_DESKTOP, 0);
  HWND menu = WinCreateWindow(HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, owner, HWND_TOP, 20, nullptr, nullptr);
  Recorder::instance().react([](HWND, ULONG msg, MPARAM, MPARAM mp2, MRESULT& result) {
    auto* item = static_cast<OWNERITEM*>(PVOIDFROMMP(mp2));
    if (msg == WM_MEASUREITEM) {
      item->rclItem.xRight = 30;
      result = MRFROMLONG(25);
      return true;
    }
    if (msg == WM_DRAWITEM) {
      RECTL box = item->rclItem;
      WinFillRect(item->hps, &box, SYSCLR_MENU);
      WinDrawText(item->hps, 8, "Chordlet", &box, SYSCLR_WINDOWSTATICTEXT, SYSCLR_MENU, DT_CENTER | DT_VCENTER);
      result = MRFROMLONG(TRUE);
      return true;
    }
    return false;
  });
  MENUITEM title{MIT_END, MIS_OWNERDRAW | MIS_STATIC, 0, 332, NULLHANDLE, 0};
  WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&title), MPFROMP(const_cast<char*>("")));
  MENUITEM plain{MIT_END, MIS_TEXT, MIA_CHECKED, 40, NULLHANDLE, 0};
  WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&plain), MPFROMP(const_cast<char*>("A rather long item text")));
  const SWP size = pos(menu);
  ASSERT_GT(size.cx, 30) << "the text item is the wider";

  for (int opening = 0; opening < 2; ++opening) {
    const os2::desktop::MenuPicture picture = os2::pm::menu_picture(menu);
    ASSERT_TRUE(picture.exists);
    EXPECT_EQ(picture.owner, owner);
    ASSERT_EQ(picture.items.size(), 2u);
    const auto& drawn = picture.items[0];
    EXPECT_EQ(drawn.id, 332);
    EXPECT_EQ(drawn.height, 25);
    ASSERT_EQ(drawn.drawing.size(), 2u) << "opening " << opening;
    EXPECT_EQ(drawn.drawing[0].rect.xLeft, 0);
    EXPECT_EQ(drawn.drawing[0].rect.yBottom, 0) << "in item coordinates";
    EXPECT_EQ(drawn.drawing[0].rect.xRight, size.cx) << "as wide as the menu";
    EXPECT_EQ(drawn.drawing[0].rect.yTop, 25);
    EXPECT_EQ(drawn.drawing[1].text, "Chordlet");
    EXPECT_EQ(picture.items[1].text, "A rather long item text");
    EXPECT_EQ(picture.items[1].attribute, MIA_CHECKED);
    EXPECT_TRUE(picture.items[1].drawing.empty());
  }
  EXPECT_FALSE(os2::pm::menu_picture(owner).exists) << "no menu";

  // The desktop reads the menu on a thread of its own while the owner's
  // thread goes on with its messages.
  auto read = std::async(std::launch::async, [menu] { return os2::pm::menu_picture(menu); });
  ASSERT_TRUE(pump_until(m_hab, [&] { return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  const os2::desktop::MenuPicture picture = read.get();
  ASSERT_EQ(picture.items.size(), 2u);
  ASSERT_EQ(picture.items[0].drawing.size(), 2u);
  EXPECT_EQ(picture.items[0].drawing[1].text, "Chordlet");
}

}  // namespace
}  // namespace pm_test
