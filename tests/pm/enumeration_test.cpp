// Window enumeration: immediate children in z-order, topmost first.
#include <os2/testing/pm_testing.h>

#include "pm_test_support.h"

namespace pm_test {
namespace {

using Enumeration = PmTest;

std::vector<HWND> enumerate(HENUM henum) {
  std::vector<HWND> list;
  for (HWND hwnd = WinGetNextWindow(henum); hwnd != NULLHANDLE; hwnd = WinGetNextWindow(henum)) list.push_back(hwnd);
  return list;
}

TEST_F(Enumeration, ChildrenComeTopmostFirstThenNullThenAgain) {
  HWND parent = create(HWND_DESKTOP, 0);
  HWND a = create(parent, 0);
  HWND b = create(parent, 0);
  HWND grandchild = create(a, 0);
  size_t open = os2::testing::open_enumerations();
  HENUM henum = WinBeginEnumWindows(parent);
  ASSERT_NE(henum, NULLHANDLE);
  EXPECT_EQ(os2::testing::open_enumerations(), open + 1);
  WinSetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);  // after the snapshot
  HWND c = create(parent, 0);
  EXPECT_EQ(enumerate(henum), (std::vector<HWND>{b, a})) << "the snapshot, without grandchildren";
  EXPECT_EQ(enumerate(henum), (std::vector<HWND>{b, a})) << "it starts over";
  ASSERT_TRUE(WinEndEnumWindows(henum));
  EXPECT_EQ(os2::testing::open_enumerations(), open);
  henum = WinBeginEnumWindows(parent);
  EXPECT_EQ(enumerate(henum), (std::vector<HWND>{c, a, b}));
  WinEndEnumWindows(henum);
  (void)grandchild;
}

TEST_F(Enumeration, TheDesktopListsTopLevelWindows) {
  HWND bottom = create(HWND_DESKTOP, 0);
  HWND top = create(HWND_DESKTOP, 0);
  HWND child = create(top, 0);
  HENUM henum = WinBeginEnumWindows(HWND_DESKTOP);
  std::vector<HWND> list = enumerate(henum);
  WinEndEnumWindows(henum);
  auto at = [&](HWND hwnd) { return std::find(list.begin(), list.end(), hwnd) - list.begin(); };
  EXPECT_LT(at(top), at(bottom));
  EXPECT_EQ(at(child), static_cast<std::ptrdiff_t>(list.size()));
}

TEST_F(Enumeration, WindowsDestroyedMeanwhileStayInTheSnapshot) {
  HWND parent = create(HWND_DESKTOP, 0);
  HWND child = create(parent, 0);
  HENUM henum = WinBeginEnumWindows(parent);
  WinDestroyWindow(child);
  EXPECT_EQ(WinGetNextWindow(henum), child);
  EXPECT_FALSE(WinIsWindow(m_hab, child));
  WinEndEnumWindows(henum);
}

}  // namespace
}  // namespace pm_test
