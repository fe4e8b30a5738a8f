// SIGTERM and SIGINT close the program's main frames through the window
// system; a process without such a frame ends as the signal says.
#include <gtest/gtest.h>
#include <os2/pm.h>
#include <os2/testing/memory_desktop.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <thread>

#include "desktop_test_support.h"

namespace {

class CloseSignals : public testing::Test {
 protected:
  static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  void SetUp() override { os2::testing::reset_switch_list(); }
};

#ifdef DESKTOP_TEST_PM_STAND_IN
// With the window system, desktop_window_system_test closes a real frame.
HSWITCH add_main_frame(HWND frame) {
  SWCNTRL swctl{};
  swctl.hwnd = frame;
  std::strcpy(swctl.szSwtitle, "Main");
  return WinAddSwitchEntry(&swctl);
}

TEST_F(CloseSignals, PostCloseToTheMainFrames) {
  desktop_test::forget_up_calls();
  add_main_frame(0x1234);
  for (const int signal_number : {SIGTERM, SIGINT}) {
    const int before = desktop_test::close_posts();
    ASSERT_EQ(::kill(::getpid(), signal_number), 0);
    EXPECT_TRUE(desktop_test::eventually([&] { return desktop_test::close_posts() == before + 1; })) << signal_number;
  }
}
#endif

TEST_F(CloseSignals, WithoutMainFrameTheSignalEndsTheProcess) {
  EXPECT_EXIT(
      {
        WinQuerySwitchList(NULLHANDLE, nullptr, 0);  // the desktop is there
        ::kill(::getpid(), SIGTERM);
        std::this_thread::sleep_for(std::chrono::seconds(60));  // ended long before
        std::exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
}

TEST_F(CloseSignals, AnIgnoredSignalStaysIgnored) {
  EXPECT_EXIT(
      {
        std::signal(SIGINT, SIG_IGN);
        WinQuerySwitchList(NULLHANDLE, nullptr, 0);
        ::kill(::getpid(), SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::exit(7);
      },
      testing::ExitedWithCode(7), "");
}

// The desktop's threads hold the signals blocked and read them; a handler
// the program puts in afterwards still runs.
TEST_F(CloseSignals, AHandlerOfTheProgramPutInLaterStillRuns) {
  EXPECT_EXIT(
      {
        WinQuerySwitchList(NULLHANDLE, nullptr, 0);
        std::signal(SIGTERM, [](int) { ::_exit(5); });
        ::kill(::getpid(), SIGTERM);
        std::this_thread::sleep_for(std::chrono::seconds(60));  // ended long before
        std::exit(0);
      },
      testing::ExitedWithCode(5), "");
}

}  // namespace
