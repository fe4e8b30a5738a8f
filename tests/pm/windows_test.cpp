// Creating and destroying windows, the window tree, texts, positions, states,
// focus and presentation parameters.
#include <cstring>

#include "pm_test_support.h"

namespace pm_test {
namespace {

using Windows = PmTest;

TEST_F(Windows, CreationSendsWmCreateWithTheCreateStruct) {
  CREATESTRUCT seen{};
  PVOID control_data = reinterpret_cast<PVOID>(0x1234);
  Recorder::instance().react([&](HWND, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT&) {
    if (msg == WM_CREATE && PVOIDFROMMP(mp1) == control_data) seen = *static_cast<CREATESTRUCT*>(PVOIDFROMMP(mp2));
    return false;
  });
  HWND owner = create(HWND_DESKTOP, 0);
  HWND window = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "Title", 0, 1, 2, 30, 40, owner, HWND_TOP, 77,
                                control_data, nullptr);
  ASSERT_NE(window, NULLHANDLE);
  EXPECT_EQ(seen.pCtlData, control_data) << "mp1 and the structure carry the control data";
  EXPECT_EQ(seen.id, 77u);
  EXPECT_EQ(seen.hwndOwner, owner);
  EXPECT_EQ(seen.hwndParent, HWND_DESKTOP);
  EXPECT_EQ(seen.x, 1);
  EXPECT_EQ(seen.y, 2);
  EXPECT_EQ(seen.cx, 30);
  EXPECT_EQ(seen.cy, 40);
  EXPECT_STREQ(seen.pszText, "Title");
  EXPECT_STREQ(seen.pszClass, kRecorderClass);
  expect_sequence(Recorder::instance().seen_by(window), {{WM_CREATE}}, "create");
}

TEST_F(Windows, RefusingWmCreateFailsTheCreation) {
  Recorder::instance().answer(WM_CREATE, MRFROMLONG(TRUE));
  HWND parent = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr,
                                nullptr);
  EXPECT_EQ(parent, NULLHANDLE);
  auto seen = Recorder::instance().take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].msg, static_cast<ULONG>(WM_DESTROY));
  EXPECT_FALSE(WinIsWindow(m_hab, seen[0].hwnd));
}

TEST_F(Windows, DestroyingDestroysTheChildrenFirst) {
  HWND parent = create(HWND_DESKTOP);
  HWND child = create(parent);
  HWND grandchild = create(child);
  Recorder::instance().clear();
  ASSERT_TRUE(WinDestroyWindow(parent));
  auto seen = Recorder::instance().take();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].hwnd, grandchild);
  EXPECT_EQ(seen[1].hwnd, child);
  EXPECT_EQ(seen[2].hwnd, parent);
  for (const Seen& entry : seen) EXPECT_EQ(entry.msg, static_cast<ULONG>(WM_DESTROY));
  EXPECT_FALSE(WinIsWindow(m_hab, child));
}

TEST_F(Windows, TheTreeAnswersQueries) {
  HWND owner = create(HWND_DESKTOP, 0);
  HWND parent = create(HWND_DESKTOP, 0, 1, 100, 50, owner);
  HWND first = create(parent, 0, 11);
  HWND second = create(parent, 0, 12);  // created on top
  EXPECT_EQ(WinWindowFromID(parent, 11), first);
  EXPECT_EQ(WinWindowFromID(parent, 12), second);
  EXPECT_EQ(WinWindowFromID(parent, 13), NULLHANDLE);
  EXPECT_EQ(WinQueryWindow(first, QW_PARENT), parent);
  EXPECT_EQ(WinQueryWindow(parent, QW_PARENT), HWND_DESKTOP);
  EXPECT_EQ(WinQueryWindow(parent, QW_OWNER), owner);
  EXPECT_EQ(WinQueryWindow(parent, QW_TOP), second);
  EXPECT_EQ(WinQueryWindow(parent, QW_BOTTOM), first);
  EXPECT_EQ(WinQueryWindow(second, QW_NEXT), first);
  EXPECT_EQ(WinQueryWindow(first, QW_PREV), second);
  EXPECT_EQ(WinQueryWindow(first, QW_NEXT), NULLHANDLE);
  EXPECT_EQ(WinQueryWindowUShort(first, QWS_ID), 11);
}

TEST_F(Windows, ClassNamesAreTheRegisteredOrBuiltInNames) {
  struct Row {
    HWND hwnd;
    const char* name;
  };
  HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
  HWND menu = WinCreateWindow(HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
  const Row rows[] = {{create(HWND_DESKTOP), kRecorderClass}, {frame, "#1"}, {menu, "#4"}};
  for (const Row& row : rows) {
    char name[100] = "untouched";
    EXPECT_EQ(WinQueryClassName(row.hwnd, sizeof name, name), static_cast<LONG>(std::strlen(row.name)));
    EXPECT_STREQ(name, row.name);
  }
  char desktop[100] = "";
  EXPECT_GT(WinQueryClassName(HWND_DESKTOP, sizeof desktop, desktop), 0);
  char cut[3] = "xx";
  EXPECT_EQ(WinQueryClassName(rows[0].hwnd, sizeof cut, cut), 2);
  EXPECT_STREQ(cut, "Pm");
}

TEST_F(Windows, ClassesMustBeRegistered) {
  EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, "NoSuchClass", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr),
            NULLHANDLE);
  EXPECT_EQ(last_error(), error_id(PMERR_PARAMETER_OUT_OF_RANGE));
  EXPECT_FALSE(WinRegisterClass(m_hab, "#1", Recorder::window_proc, 0, 0)) << "built-in names are taken";
  EXPECT_FALSE(WinRegisterClass(NULLHANDLE, "Other", Recorder::window_proc, 0, 0));
  EXPECT_EQ(last_error(), error_id(PMERR_INVALID_HAB));
}

TEST_F(Windows, TextIsSetAndCutToTheBuffer) {
  HWND window = create(HWND_DESKTOP, 0);
  ASSERT_TRUE(WinSetWindowText(window, "Chordlet"));
  char text[64];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(WinQueryWindowText(window, sizeof text, text), 8);
  EXPECT_STREQ(text, "Chordlet");
  EXPECT_EQ(WinQueryWindowText(window, 5, text), 4);
  EXPECT_STREQ(text, "Chor");
}

// WinSetWindowPos from a window at (10, 20) sized 100 x 50 and shown.
struct PosCase {
  const char* name;
  std::vector<ULONG> calls;  // SWP_* of successive calls, with (1, 2, 30, 40)
  ULONG state;               // fl of WinQueryWindowPos
  LONG x, y, cx, cy;
};

const PosCase kPosCases[] = {
    {"size", {SWP_SIZE}, 0, 10, 20, 30, 40},
    {"move", {SWP_MOVE}, 0, 1, 2, 100, 50},
    {"hide", {SWP_HIDE}, SWP_HIDE, 10, 20, 100, 50},
    {"hide_show", {SWP_HIDE, SWP_SHOW}, 0, 10, 20, 100, 50},
    {"minimize", {SWP_MINIMIZE}, SWP_MINIMIZE, 10, 20, 40, 40},
    {"minimize_ignores_size", {SWP_MINIMIZE | SWP_SIZE}, SWP_MINIMIZE, 10, 20, 40, 40},
    {"minimize_restore", {SWP_MINIMIZE, SWP_RESTORE}, 0, 10, 20, 100, 50},
    {"maximize", {SWP_MAXIMIZE}, SWP_MAXIMIZE, 0, 0, 1024, 768},
    {"minimize_hidden", {SWP_MINIMIZE | SWP_HIDE}, SWP_MINIMIZE | SWP_HIDE, 10, 20, 40, 40},
};

class WindowPos : public PmTest, public ::testing::WithParamInterface<PosCase> {};

TEST_P(WindowPos, KeepsStateAndRectangle) {
  const PosCase& row = GetParam();
  HWND window = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", WS_VISIBLE, 10, 20, 100, 50, NULLHANDLE, HWND_TOP,
                                0, nullptr, nullptr);
  for (ULONG fl : row.calls) ASSERT_TRUE(WinSetWindowPos(window, HWND_TOP, 1, 2, 30, 40, fl));
  SWP swp;
  ASSERT_TRUE(WinQueryWindowPos(window, &swp));
  EXPECT_EQ(swp.fl, row.state);
  EXPECT_EQ(swp.hwnd, window);
  EXPECT_EQ(swp.x, row.x);
  EXPECT_EQ(swp.y, row.y);
  EXPECT_EQ(swp.cx, row.cx);
  EXPECT_EQ(swp.cy, row.cy);
  RECTL rect;
  ASSERT_TRUE(WinQueryWindowRect(window, &rect));
  EXPECT_EQ(rect.xRight, row.cx);
  EXPECT_EQ(rect.yTop, row.cy);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowPos, ::testing::ValuesIn(kPosCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Windows, SizeAndVisibilityChangesAreAnnounced) {
  HWND window = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 0, nullptr,
                                nullptr);
  Recorder::instance().clear();
  WinSetWindowPos(window, NULLHANDLE, 0, 0, 30, 40, SWP_SIZE | SWP_SHOW);
  WinSetWindowPos(window, NULLHANDLE, 0, 0, 30, 40, SWP_SIZE);  // same size: nothing
  WinShowWindow(window, FALSE);
  expect_sequence(Recorder::instance().take(),
                  {{WM_SIZE, kMp1 | kMp2, MPFROM2SHORT(10, 10), MPFROM2SHORT(30, 40)},
                   {WM_SHOW, kMp1, MPFROMSHORT(TRUE)},
                   {WM_SHOW, kMp1, MPFROMSHORT(FALSE)}},
                  "size, show, hide");
  EXPECT_FALSE(WinIsWindowVisible(window));
}

TEST_F(Windows, ZOrderFollowsHwndTopBottomAndSiblings) {
  HWND parent = create(HWND_DESKTOP, 0);
  HWND a = create(parent, 0);
  HWND b = create(parent, 0);
  HWND c = create(parent, 0);  // order now c b a
  auto order = [&] {
    std::vector<HWND> list;
    for (HWND h = WinQueryWindow(parent, QW_TOP); h != NULLHANDLE; h = WinQueryWindow(h, QW_NEXT)) list.push_back(h);
    return list;
  };
  EXPECT_EQ(order(), (std::vector<HWND>{c, b, a}));
  WinSetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
  EXPECT_EQ(order(), (std::vector<HWND>{a, c, b}));
  WinSetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER);
  EXPECT_EQ(order(), (std::vector<HWND>{c, b, a}));
  WinSetWindowPos(c, b, 0, 0, 0, 0, SWP_ZORDER);
  EXPECT_EQ(order(), (std::vector<HWND>{b, c, a}));
  SWP swp;
  WinQueryWindowPos(c, &swp);
  EXPECT_EQ(swp.hwndInsertBehind, b);
}

TEST_F(Windows, FocusIsProcessWideAndAnnounced) {
  HWND first = create(HWND_DESKTOP);
  HWND second = create(HWND_DESKTOP);
  Recorder::instance().clear();
  ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, first));
  ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, second));
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), second);
  EXPECT_EQ(WinQueryFocus(first), second) << "any window may ask";
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), second);
  auto seen = Recorder::instance().take();
  expect_sequence(only(seen, first),
                  {{WM_ACTIVATE, kMp1, MPFROMSHORT(TRUE)},
                   {WM_SETFOCUS, kMp2, nullptr, MPFROMSHORT(TRUE)},
                   {WM_SETFOCUS, kMp1 | kMp2, MPFROMHWND(second), MPFROMSHORT(FALSE)},
                   {WM_ACTIVATE, kMp1, MPFROMSHORT(FALSE)}},
                  "first");
  EXPECT_EQ(WinQueryFocus(0x7777), NULLHANDLE);
  EXPECT_EQ(last_error(), error_id(PMERR_INVALID_HWND));
  WinDestroyWindow(second);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), NULLHANDLE);
}

TEST_F(Windows, PresentationParametersAreKeptPerWindow) {
  HWND window = create(HWND_DESKTOP);
  const char font[] = "8.Arial";
  ASSERT_TRUE(WinSetPresParam(window, PP_FONTNAMESIZE, 7, const_cast<char*>(font)));
  char buffer[32] = {};
  ULONG found = 0;
  EXPECT_EQ(WinQueryPresParam(window, PP_FOREGROUNDCOLOR, PP_FONTNAMESIZE, &found, sizeof buffer, buffer, 0), 7u);
  EXPECT_EQ(found, static_cast<ULONG>(PP_FONTNAMESIZE));
  EXPECT_STREQ(buffer, "8.Arial");
  char small[3] = {};
  EXPECT_EQ(WinQueryPresParam(window, PP_FONTNAMESIZE, 0, nullptr, 2, small, 0), 2u);
  EXPECT_EQ(WinQueryPresParam(create(HWND_DESKTOP), PP_FONTNAMESIZE, 0, nullptr, sizeof buffer, buffer, 0), 0u);
}

}  // namespace
}  // namespace pm_test
