// Clicks on a frame of this process on the x11 desktop, on a real display
// with openbox: the position a window gets with its button message is exact
// to the pixel, with PM's origin at the frame's bottom-left pixel.
//
// The process's desktop backend is made once, so one display serves the suite.
#include <gtest/gtest.h>
#include <os2/pm.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "own_windows.h"
#include "support/scoped_env.h"
#include "wait_for.h"
#include "wm_peers.h"
#include "x_session.h"
#include "xtest_injector.h"

namespace x11_test {
namespace {

constexpr char kClientClass[] = "EdgeRecorder";
constexpr char kTitle[] = "Pointer edges";
constexpr LONG kWidth = 240, kHeight = 160;

struct Click {
  ULONG msg;
  SHORT x, y;
};
std::vector<Click> g_clicks;

MRESULT record_clicks(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_BUTTON1DOWN || msg == WM_BUTTON2DOWN) {
    g_clicks.push_back({msg, static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))});
    return MRFROMLONG(TRUE);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class FramePointer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (XSession::missing_tools()) return;
    s_session = new XSession();
    s_display = new test_support::ScopedEnv("DISPLAY", s_session->display());
    s_desktop = new test_support::ScopedEnv("OS2_DESKTOP", "x11");
  }
  static void TearDownTestSuite() {
    delete s_desktop;
    delete s_display;
    delete s_session;
    s_session = nullptr;
  }
  void SetUp() override {
    if (const auto missing = XSession::missing_tools()) GTEST_SKIP() << *missing;
  }

  // Dispatches this thread's messages until a click has arrived (or the
  // deadline passes); returns the clicks seen.
  std::vector<Click> clicks_when_one_came(HAB hab) {
    wait_for([&] {
      QMSG qmsg{};
      while (WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &qmsg);
      return !g_clicks.empty();
    });
    return std::exchange(g_clicks, {});
  }

  static inline XSession* s_session = nullptr;
  static inline test_support::ScopedEnv* s_display = nullptr;
  static inline test_support::ScopedEnv* s_desktop = nullptr;
};

// A frame whose client covers it whole: a click on the X window's first and
// last rows and columns reaches the client at PM's first and last rows and
// columns (bottom row y = 0, top row y = height - 1).
TEST_F(FramePointer, ClicksOnTheEdgeRowsAndColumnsAreExact) {
  const HAB hab = WinInitialize(0);
  ASSERT_NE(hab, NULLHANDLE);
  const HMQ hmq = WinCreateMsgQueue(hab, 0);
  ASSERT_NE(hmq, NULLHANDLE);
  ASSERT_TRUE(WinRegisterClass(hab, kClientClass, record_clicks, 0, 0));
  ULONG flags = 0;  // no border, no title bar: the client is the whole frame
  HWND client = NULLHANDLE;
  const HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, kClientClass, kTitle, 0, NULLHANDLE, 0, &client);
  ASSERT_NE(frame, NULLHANDLE);
  ASSERT_NE(client, NULLHANDLE);
  ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 200, 300, kWidth, kHeight, SWP_MOVE | SWP_SIZE | SWP_SHOW));
  SWP inside{};
  ASSERT_TRUE(WinQueryWindowPos(client, &inside));
  ASSERT_EQ((std::vector<LONG>{inside.x, inside.y, inside.cx, inside.cy}), (std::vector<LONG>{0, 0, kWidth, kHeight}));

  const std::optional<WmWindow> window = wait_for_window_of(::getpid(), kTitle);
  ASSERT_TRUE(window) << "the frame is not on screen";
  std::optional<Geometry> at;
  ASSERT_TRUE(wait_for([&] {
    at = geometry(window->id);
    return at && at->width == kWidth && at->height == kHeight;
  }));

  XTestInjector injector(s_session->display());
  struct Case {
    const char* name;
    int x_column, x_row;  // in the X window, origin top left
    SHORT pm_x, pm_y;     // in the client, origin bottom left
  };
  const Case cases[] = {
      {"bottom row", 100, kHeight - 1, 100, 0},
      {"top row", 100, 0, 100, kHeight - 1},
      {"left column", 0, 40, 0, kHeight - 1 - 40},
      {"right column", kWidth - 1, 40, kWidth - 1, kHeight - 1 - 40},
      {"bottom-left pixel", 0, kHeight - 1, 0, 0},
      {"top-right pixel", kWidth - 1, 0, kWidth - 1, kHeight - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    injector.move(at->x + c.x_column, at->y + c.x_row);
    injector.button_press(3);
    injector.button_release(3);
    injector.sync();
    const std::vector<Click> clicks = clicks_when_one_came(hab);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].msg, ULONG{WM_BUTTON2DOWN});
    EXPECT_EQ(clicks[0].x, c.pm_x);
    EXPECT_EQ(clicks[0].y, c.pm_y);
  }

  WinDestroyWindow(frame);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}

}  // namespace
}  // namespace x11_test
