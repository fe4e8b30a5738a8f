// Anchor blocks, queues, last errors and checked handles.
#include <os2/testing/pm_testing.h>

#include "pm_test_support.h"

namespace pm_test {
namespace {

using Handles = PmTest;

TEST_F(Handles, WinInitializeGivesTheThreadsOneAnchorBlock) {
  EXPECT_EQ(WinInitialize(0), m_hab);
  EXPECT_EQ(WinQueryAnchorBlock(HWND_DESKTOP), m_hab);
  HWND window = create(HWND_DESKTOP);
  EXPECT_EQ(WinQueryAnchorBlock(window), m_hab);
}

TEST_F(Handles, ASecondQueueOnTheThreadIsRefused) {
  EXPECT_EQ(WinCreateMsgQueue(m_hab, 0), NULLHANDLE);
  EXPECT_EQ(last_error(), error_id(PMERR_MSG_QUEUE_ALREADY_EXISTS));
  EXPECT_EQ(last_error(), 0u) << "reading the error resets it";
}

TEST_F(Handles, AFreedHandleIsNotHandedOutAgainSoon) {
  std::vector<HWND> earlier;
  for (int i = 0; i < 200; ++i) {
    HWND window = create(HWND_OBJECT);
    ASSERT_NE(window, NULLHANDLE);
    for (HWND old : earlier) ASSERT_NE(window, old);
    earlier.push_back(window);
    ASSERT_TRUE(WinDestroyWindow(window));
  }
}

// A handle of each kind made stale (or never made), one call that must
// refuse it, and the error it must record.
struct StaleCase {
  const char* name;
  std::function<ULONG(HAB hab)> make;  // the bad handle
  std::function<bool(ULONG handle)> call_fails;
  USHORT error;
};

HWND destroyed_window() {
  HWND window = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 1, 1, NULLHANDLE, HWND_TOP, 0, nullptr,
                                nullptr);
  WinDestroyWindow(window);
  return window;
}

const StaleCase kStaleCases[] = {
    {"destroyed_hwnd_send", [](HAB) { return destroyed_window(); },
     [](ULONG h) { return WinSendMsg(h, WM_USER, nullptr, nullptr) == nullptr; }, PMERR_INVALID_HWND},
    {"destroyed_hwnd_post", [](HAB) { return destroyed_window(); },
     [](ULONG h) { return !WinPostMsg(h, WM_USER, nullptr, nullptr); }, PMERR_INVALID_HWND},
    {"destroyed_hwnd_pos", [](HAB) { return destroyed_window(); },
     [](ULONG h) { SWP swp; return !WinQueryWindowPos(h, &swp); }, PMERR_INVALID_HWND},
    {"destroyed_hwnd_text", [](HAB) { return destroyed_window(); },
     [](ULONG h) { return !WinSetWindowText(h, "x"); }, PMERR_INVALID_HWND},
    {"destroyed_hwnd_destroy", [](HAB) { return destroyed_window(); },
     [](ULONG h) { return !WinDestroyWindow(h); }, PMERR_INVALID_HWND},
    // Another program's window on a desktop that has none (the memory one).
    {"foreign_hwnd_pos", [](HAB) { return 0x60000001u; },
     [](ULONG h) { SWP swp; return !WinQueryWindowPos(h, &swp); }, PMERR_INVALID_HWND},
    {"foreign_hwnd_post", [](HAB) { return 0x60000001u; },
     [](ULONG h) { return !WinPostMsg(h, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), nullptr); }, PMERR_INVALID_HWND},
    {"foreign_hwnd_send", [](HAB) { return 0x60000001u; },
     [](ULONG h) { return WinSendMsg(h, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), nullptr) == nullptr; },
     PMERR_INVALID_HWND},
    {"foreign_hwnd_class", [](HAB) { return 0x60000001u; },
     [](ULONG h) { char name[8] = "x"; return WinQueryClassName(h, sizeof name, name) == 0 && name[0] == '\0'; },
     PMERR_INVALID_HWND},
    {"foreign_hwnd_enum", [](HAB) { return 0x60000001u; },
     [](ULONG h) { return WinBeginEnumWindows(h) == NULLHANDLE; }, PMERR_INVALID_HWND},
    {"foreign_hwnd_focus", [](HAB) { return 0x60000001u; },
     [](ULONG h) { return !WinSetFocus(HWND_DESKTOP, h); }, PMERR_INVALID_HWND},
    {"foreign_hwnd_query_focus", [](HAB) { return 0x60000001u; },
     [](ULONG h) { return WinQueryFocus(h) == NULLHANDLE && !WinIsWindow(NULLHANDLE, h); }, PMERR_INVALID_HWND},
    {"made_up_hwnd", [](HAB) { return 0x12345678u; },
     [](ULONG h) { return WinQueryWindow(h, QW_PARENT) == NULLHANDLE; }, PMERR_INVALID_HWND},
    {"hab_as_hwnd", [](HAB hab) { return hab; },
     [](ULONG h) { char text[8]; return WinQueryWindowText(h, sizeof text, text) == 0; }, PMERR_INVALID_HWND},
    {"destroyed_hmq", [](HAB) {
       HMQ stale = NULLHANDLE;
       std::thread([&] {
         stale = WinCreateMsgQueue(WinQueryAnchorBlock(HWND_DESKTOP), 0);
         WinDestroyMsgQueue(stale);
       }).join();
       return stale;
     },
     [](ULONG h) { return !WinPostQueueMsg(h, WM_USER, nullptr, nullptr); }, PMERR_INVALID_HMQ},
    {"hwnd_as_hmq", [](HAB) { return destroyed_window(); },
     [](ULONG h) { return !WinDestroyMsgQueue(h); }, PMERR_INVALID_HMQ},
    {"terminated_hab", [](HAB) {
       HAB stale = NULLHANDLE;
       std::thread([&] {
         stale = WinInitialize(0);
         WinTerminate(stale);
       }).join();
       return stale;
     },
     [](ULONG h) { return WinCreateMsgQueue(h, 0) == NULLHANDLE; }, PMERR_INVALID_HAB},
    {"made_up_hab", [](HAB) { return 0x30010001u + 0x0FFFu; },
     [](ULONG h) { return !WinTerminate(h); }, PMERR_INVALID_HAB},
    {"ended_henum", [](HAB) {
       HENUM henum = WinBeginEnumWindows(HWND_DESKTOP);
       WinEndEnumWindows(henum);
       return henum;
     },
     [](ULONG h) { return WinGetNextWindow(h) == NULLHANDLE; }, PMERR_INVALID_HENUM},
    {"ended_henum_twice", [](HAB) {
       HENUM henum = WinBeginEnumWindows(HWND_DESKTOP);
       WinEndEnumWindows(henum);
       return henum;
     },
     [](ULONG h) { return !WinEndEnumWindows(h); }, PMERR_INVALID_HENUM},
    {"released_hps", [](HAB) {
       HPS hps = WinGetPS(HWND_DESKTOP);
       WinReleasePS(hps);
       return hps;
     },
     [](ULONG h) { RECTL r{0, 0, 1, 1}; return !WinFillRect(h, &r, 0); }, PMERR_INVALID_HPS},
    {"ended_paint_hps", [](HAB) {
       HPS hps = WinBeginPaint(HWND_DESKTOP, NULLHANDLE, nullptr);
       WinEndPaint(hps);
       return hps;
     },
     [](ULONG h) { RECTL r{0, 0, 1, 1}; return WinDrawText(h, -1, "x", &r, 0, 0, 0) == 0; }, PMERR_INVALID_HPS},
};

class StaleHandle : public PmTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleHandle, IsRefusedWithThePlatformError) {
  const StaleCase& row = GetParam();
  ULONG handle = row.make(m_hab);
  last_error();
  EXPECT_TRUE(row.call_fails(handle));
  EXPECT_EQ(last_error(), error_id(row.error));
}

INSTANTIATE_TEST_SUITE_P(EachKind, StaleHandle, ::testing::ValuesIn(kStaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Handles, DestroyingTheQueueDestroysItsWindows) {
  HWND parent = create(HWND_DESKTOP);
  HWND child = create(parent);
  HMQ hmq = m_hmq;
  ASSERT_TRUE(WinDestroyMsgQueue(hmq));
  EXPECT_FALSE(WinIsWindow(m_hab, parent));
  EXPECT_FALSE(WinIsWindow(m_hab, child));
  auto seen = Recorder::instance().take();
  expect_sequence(only(seen, child), {{WM_CREATE}, {WM_DESTROY}}, "child");
  expect_sequence(only(seen, parent), {{WM_CREATE}, {WM_DESTROY}}, "parent");
  m_hmq = WinCreateMsgQueue(m_hab, 0);
  ASSERT_NE(m_hmq, NULLHANDLE);
  EXPECT_NE(m_hmq, hmq);
}

}  // namespace
}  // namespace pm_test
