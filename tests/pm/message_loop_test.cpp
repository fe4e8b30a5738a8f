// The message loop on one thread: posting order, filters, WM_QUIT, timers,
// WM_PAINT, the default window procedure.
#include <chrono>

#include "pm_test_support.h"

namespace pm_test {
namespace {

using MessageLoop = PmTest;
using namespace std::chrono_literals;

TEST_F(MessageLoop, PostedMessagesComeInOrderAndQuitEndsTheLoop) {
  HWND window = create(HWND_DESKTOP, 0);
  Recorder::instance().clear();
  ASSERT_TRUE(WinPostMsg(window, WM_USER + 1, MPFROMLONG(1), MPFROMLONG(2)));
  ASSERT_TRUE(WinPostMsg(window, WM_USER + 2, nullptr, nullptr));
  ASSERT_TRUE(WinPostMsg(window, WM_QUIT, MPFROMLONG(7), nullptr));
  QMSG qmsg;
  int loops = 0;
  while (WinGetMsg(m_hab, &qmsg, NULLHANDLE, 0, 0)) {
    WinDispatchMsg(m_hab, &qmsg);
    ++loops;
  }
  EXPECT_EQ(loops, 2);
  EXPECT_EQ(qmsg.msg, static_cast<ULONG>(WM_QUIT)) << "the QMSG of WM_QUIT is filled";
  EXPECT_EQ(qmsg.hwnd, window);
  EXPECT_EQ(LONGFROMMP(qmsg.mp1), 7);
  expect_sequence(Recorder::instance().take(),
                  {{WM_USER + 1, kMp1 | kMp2, MPFROMLONG(1), MPFROMLONG(2)}, {WM_USER + 2}}, "posted");
}

TEST_F(MessageLoop, PostWithoutWindowGoesToTheCallersQueue) {
  ASSERT_TRUE(WinPostMsg(NULLHANDLE, WM_USER, nullptr, nullptr));
  QMSG qmsg;
  ASSERT_TRUE(WinPeekMsg(m_hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE));
  EXPECT_EQ(qmsg.hwnd, NULLHANDLE);
  EXPECT_EQ(qmsg.msg, static_cast<ULONG>(WM_USER));
  ASSERT_TRUE(WinPostQueueMsg(m_hmq, WM_USER + 1, nullptr, nullptr));
  ASSERT_TRUE(WinPeekMsg(m_hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE));
  EXPECT_EQ(qmsg.msg, static_cast<ULONG>(WM_USER + 1));
}

struct FilterCase {
  const char* name;
  bool by_child;  // filter on the parent, message for its child
  ULONG first;
  ULONG last;
  std::vector<ULONG> expected;  // of WM_USER+1, +2, +3 posted to the child and WM_USER+4 to another window
};

const FilterCase kFilterCases[] = {
    {"none", false, 0, 0, {WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4}},
    {"range", false, WM_USER + 2, WM_USER + 3, {WM_USER + 2, WM_USER + 3}},
    {"outside_range", false, WM_USER + 3, WM_USER + 1, {WM_USER + 1, WM_USER + 3, WM_USER + 4}},
    {"window_and_children", true, 0, 0, {WM_USER + 1, WM_USER + 2, WM_USER + 3}},
    {"window_and_range", true, WM_USER + 2, WM_USER + 4, {WM_USER + 2, WM_USER + 3}},
};

class Filters : public PmTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(Filters, SelectWhatIsRetrieved) {
  const FilterCase& row = GetParam();
  HWND parent = create(HWND_DESKTOP, 0);
  HWND child = create(parent, 0);
  HWND other = create(HWND_DESKTOP, 0);
  for (ULONG msg : {WM_USER + 1, WM_USER + 2, WM_USER + 3}) WinPostMsg(child, msg, nullptr, nullptr);
  WinPostMsg(other, WM_USER + 4, nullptr, nullptr);
  std::vector<ULONG> got;
  QMSG qmsg;
  while (WinPeekMsg(m_hab, &qmsg, row.by_child ? parent : NULLHANDLE, row.first, row.last, PM_REMOVE)) {
    got.push_back(qmsg.msg);
  }
  EXPECT_EQ(got, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Filters, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageLoop, PeekWithoutRemoveLeavesTheMessage) {
  WinPostMsg(NULLHANDLE, WM_USER, nullptr, nullptr);
  QMSG qmsg;
  ASSERT_TRUE(WinPeekMsg(m_hab, &qmsg, NULLHANDLE, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(WinPeekMsg(m_hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE));
  EXPECT_EQ(qmsg.msg, static_cast<ULONG>(WM_USER));
  EXPECT_FALSE(WinPeekMsg(m_hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE));
}

TEST_F(MessageLoop, TimersTickThroughGetMsgUntilStopped) {
  HWND window = create(HWND_DESKTOP, 0);
  ASSERT_EQ(WinStartTimer(m_hab, window, 5, 10), 5u);
  auto start = std::chrono::steady_clock::now();
  QMSG qmsg;
  for (int tick = 0; tick < 3; ++tick) {
    ASSERT_TRUE(WinGetMsg(m_hab, &qmsg, NULLHANDLE, 0, 0));
    EXPECT_EQ(qmsg.msg, static_cast<ULONG>(WM_TIMER));
    EXPECT_EQ(qmsg.hwnd, window);
    EXPECT_EQ(SHORT1FROMMP(qmsg.mp1), 5);
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
  EXPECT_TRUE(WinStopTimer(m_hab, window, 5));
  EXPECT_FALSE(WinStopTimer(m_hab, window, 5)) << "no longer running";
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(WinPeekMsg(m_hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE));
}

TEST_F(MessageLoop, TimerWithoutWindowGetsItsOwnId) {
  ULONG id = WinStartTimer(m_hab, NULLHANDLE, 0, 5);
  ASSERT_NE(id, 0u);
  QMSG qmsg;
  ASSERT_TRUE(WinGetMsg(m_hab, &qmsg, NULLHANDLE, WM_TIMER, WM_TIMER));
  EXPECT_EQ(qmsg.hwnd, NULLHANDLE);
  EXPECT_EQ(SHORT1FROMMP(qmsg.mp1), id);
  EXPECT_TRUE(WinStopTimer(m_hab, NULLHANDLE, id));
}

TEST_F(MessageLoop, DestroyingTheWindowStopsItsTimers) {
  HWND window = create(HWND_DESKTOP, 0);
  WinStartTimer(m_hab, window, 1, 1);
  WinDestroyWindow(window);
  std::this_thread::sleep_for(10ms);
  QMSG qmsg;
  EXPECT_FALSE(WinPeekMsg(m_hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE));
}

TEST_F(MessageLoop, QuitPostedFromATimerEndsAWaitingLoop) {
  HWND window = create(HWND_DESKTOP, 0);
  int ticks = 0;
  Recorder::instance().react([&](HWND hwnd, ULONG msg, MPARAM, MPARAM, MRESULT&) {
    if (msg == WM_TIMER && ++ticks == 3) WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
    return false;
  });
  WinStartTimer(m_hab, window, 9, 5);
  QMSG qmsg;
  while (WinGetMsg(m_hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(m_hab, &qmsg);
  EXPECT_EQ(ticks, 3);
}

TEST_F(MessageLoop, PaintComesForVisibleInvalidWindowsAfterPostedMessages) {
  HWND shown = create(HWND_DESKTOP, WS_VISIBLE);
  HWND hidden = create(HWND_DESKTOP, 0);
  RECTL area{1, 2, 3, 4};
  WinInvalidateRect(hidden, &area, FALSE);
  WinPostMsg(shown, WM_USER, nullptr, nullptr);
  std::vector<QMSG> retrieved = pump();
  ASSERT_EQ(retrieved.size(), 2u);
  EXPECT_EQ(retrieved[0].msg, static_cast<ULONG>(WM_USER));
  EXPECT_EQ(retrieved[1].msg, static_cast<ULONG>(WM_PAINT));
  EXPECT_EQ(retrieved[1].hwnd, shown);
  // The recorder lets WinDefWindowProc validate; the window is painted once.
  EXPECT_TRUE(pump().empty());
  WinShowWindow(hidden, TRUE);
  retrieved = pump();
  ASSERT_EQ(retrieved.size(), 1u);
  EXPECT_EQ(retrieved[0].hwnd, hidden);
}

TEST_F(MessageLoop, AnUnvalidatedWindowIsPaintedAgain) {
  HWND window = create(HWND_DESKTOP, WS_VISIBLE);
  Recorder::instance().answer(WM_PAINT, nullptr);  // answers without WinBeginPaint
  QMSG qmsg;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(WinPeekMsg(m_hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE));
    EXPECT_EQ(qmsg.msg, static_cast<ULONG>(WM_PAINT));
    WinDispatchMsg(m_hab, &qmsg);
  }
  WinEndPaint(WinBeginPaint(window, NULLHANDLE, nullptr));
  EXPECT_FALSE(WinPeekMsg(m_hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE));
}

TEST_F(MessageLoop, DefaultCloseQuitsAndSameThreadSendIsACall) {
  HWND window = create(HWND_DESKTOP, 0);
  Recorder::instance().answer(WM_USER, MRFROMLONG(42));
  EXPECT_EQ(LONGFROMMR(WinSendMsg(window, WM_USER, nullptr, nullptr)), 42);
  EXPECT_FALSE(Recorder::instance().seen_by(window).back().foreign);
  WinSendMsg(window, WM_CLOSE, nullptr, nullptr);
  QMSG qmsg;
  EXPECT_FALSE(WinGetMsg(m_hab, &qmsg, NULLHANDLE, 0, 0));
  EXPECT_EQ(qmsg.msg, static_cast<ULONG>(WM_QUIT));
}

TEST_F(MessageLoop, WithoutQueueThereIsNoLoop) {
  std::thread([] {
    HAB hab = WinQueryAnchorBlock(HWND_DESKTOP);
    QMSG qmsg;
    EXPECT_FALSE(WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE));
    EXPECT_EQ(WinGetLastError(hab), error_id(PMERR_NO_MSG_QUEUE));
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr,
                              nullptr),
              NULLHANDLE);
    EXPECT_EQ(WinGetLastError(hab), error_id(PMERR_NO_MSG_QUEUE));
  }).join();
}

}  // namespace
}  // namespace pm_test
