// Messages between threads: sends that block while the waiting thread still
// answers, threads without queues, threads that end, hooks on the keyboard
// thread, and a program that ends while threads are inside the layer.
#include <os2/testing/memory_desktop.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>

#include "pm_test_support.h"

namespace pm_test {
namespace {

using namespace std::chrono_literals;

constexpr ULONG kAdd = WM_USER + 1;    // answers mp1 + mp2
constexpr ULONG kAskBack = WM_USER + 2;  // sends kAdd to the window in mp1 and answers its result + 1

bool react(HWND, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& result) {
  if (msg == kAdd) {
    result = MRFROMLONG(LONGFROMMP(mp1) + LONGFROMMP(mp2));
    return true;
  }
  if (msg == kAskBack) {
    result = MRFROMLONG(LONGFROMMR(WinSendMsg(HWNDFROMMP(mp1), kAdd, mp2, MPFROMLONG(1))) + 1);
    return true;
  }
  return false;
}

// A thread with its own queue and a recorder window, pumping until WM_QUIT
// or told to stop pumping.
class WindowThread {
 public:
  WindowThread() {
    m_thread = std::thread([this] { run(); });
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [&] { return m_window != NULLHANDLE; });
  }
  ~WindowThread() { stop(); }

  HWND window() const { return m_window; }
  std::thread::id id() const { return m_thread.get_id(); }
  void stop() {
    if (!m_thread.joinable()) return;
    WinPostQueueMsg(m_hmq, WM_QUIT, nullptr, nullptr);
    m_thread.join();
  }
  // Runs f on the thread instead of its loop; the thread then ends.
  void run_then_end(std::function<void()> f) {
    {
      std::lock_guard lock(m_mutex);
      m_instead = std::move(f);
    }
    WinPostQueueMsg(m_hmq, WM_USER + 99, nullptr, nullptr);
    m_thread.join();
  }

 private:
  void run() {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    HWND window = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr,
                                  nullptr);
    {
      std::lock_guard lock(m_mutex);
      m_hmq = hmq;
      m_window = window;
    }
    m_cv.notify_all();
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
      if (qmsg.msg == WM_USER + 99) {
        std::function<void()> instead;
        {
          std::lock_guard lock(m_mutex);
          instead = m_instead;
        }
        instead();
        return;  // ends without destroying anything
      }
      WinDispatchMsg(hab, &qmsg);
    }
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  }

  std::mutex m_mutex;
  std::condition_variable m_cv;
  HMQ m_hmq = NULLHANDLE;
  HWND m_window = NULLHANDLE;
  std::function<void()> m_instead;
  std::thread m_thread;
};

class Threads : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    Recorder::instance().react(react);
    m_window = create(HWND_DESKTOP, 0);
  }
  HWND m_window = NULLHANDLE;
};

TEST_F(Threads, ASendRunsOnTheWindowsThreadAndKnowsItCameFromAnother) {
  WindowThread other;
  EXPECT_EQ(LONGFROMMR(WinSendMsg(other.window(), kAdd, MPFROMLONG(40), MPFROMLONG(2))), 42);
  auto seen = Recorder::instance().seen_by(other.window());
  ASSERT_EQ(seen.back().msg, kAdd);
  EXPECT_EQ(seen.back().thread, other.id());
  EXPECT_TRUE(seen.back().foreign) << "WinInSendMsg";
}

TEST_F(Threads, SendsInBothDirectionsAtOnceDoNotDeadlock) {
  WindowThread other;
  constexpr int kRounds = 300;
  std::atomic<int> other_done{0};
  // The other thread sends to us from inside its window procedure while we
  // send to it.
  std::thread sender([&] {
    HAB hab = WinQueryAnchorBlock(HWND_DESKTOP);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    for (int i = 0; i < kRounds; ++i) {
      if (LONGFROMMR(WinSendMsg(m_window, kAdd, MPFROMLONG(i), MPFROMLONG(1))) == i + 1) ++other_done;
    }
    WinDestroyMsgQueue(hmq);
  });
  int done = 0;
  for (int i = 0; i < kRounds; ++i) {
    if (LONGFROMMR(WinSendMsg(other.window(), kAskBack, MPFROMHWND(m_window), MPFROMLONG(i))) == i + 2) ++done;
  }
  ASSERT_TRUE(pump_until(m_hab, [&] { return other_done.load() == kRounds; }));
  sender.join();
  EXPECT_EQ(done, kRounds);
  EXPECT_EQ(other_done.load(), kRounds);
}

TEST_F(Threads, TwoThreadsSendingToEachOtherAnswerWhileWaiting) {
  WindowThread first;
  WindowThread second;
  // first asks second, which asks back first while first waits in its send.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(first.window(), kAskBack, MPFROMHWND(second.window()), MPFROMLONG(5))), 7);
  std::thread crossing([&] {
    for (int i = 0; i < 100; ++i) WinSendMsg(second.window(), kAskBack, MPFROMHWND(first.window()), MPFROMLONG(i));
  });
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(LONGFROMMR(WinSendMsg(first.window(), kAskBack, MPFROMHWND(second.window()), MPFROMLONG(i))), i + 2);
  }
  crossing.join();
}

TEST_F(Threads, AThreadWithoutQueueMaySendAndPost) {
  std::atomic<LONG> answer{0};
  std::thread plain([&] {
    answer = LONGFROMMR(WinSendMsg(m_window, kAdd, MPFROMLONG(20), MPFROMLONG(22)));
    WinPostMsg(m_window, WM_USER + 5, nullptr, nullptr);
  });
  ASSERT_TRUE(pump_until(m_hab, [&] {
    auto seen = Recorder::instance().seen_by(m_window);
    return !seen.empty() && seen.back().msg == WM_USER + 5;
  }));
  plain.join();
  EXPECT_EQ(answer.load(), 42);
}

TEST_F(Threads, AWindowWhoseThreadEndedIsGone) {
  WindowThread other;
  HWND window = other.window();
  other.run_then_end([] {});
  EXPECT_FALSE(WinIsWindow(m_hab, window));
  last_error();
  EXPECT_EQ(WinSendMsg(window, kAdd, MPFROMLONG(1), MPFROMLONG(1)), nullptr);
  EXPECT_EQ(last_error(), error_id(PMERR_INVALID_HWND));
}

TEST_F(Threads, ASendPendingWhenTheThreadEndsFails) {
  WindowThread other;
  HWND window = other.window();
  std::atomic<bool> busy{false};
  std::atomic<bool> sending{false};
  std::thread ender([&] {
    other.run_then_end([&] {
      busy = true;  // no longer answering
      while (!sending) std::this_thread::sleep_for(1ms);
      std::this_thread::sleep_for(30ms);  // the send is queued by now
    });
  });
  while (!busy) std::this_thread::sleep_for(1ms);
  sending = true;
  last_error();
  EXPECT_EQ(WinSendMsg(window, kAdd, MPFROMLONG(1), MPFROMLONG(1)), nullptr);
  EXPECT_EQ(last_error(), error_id(PMERR_INVALID_HWND));
  ender.join();
}

TEST_F(Threads, QuitPostedFromAnotherThreadEndsTheLoop) {
  std::thread poster([&] {
    std::this_thread::sleep_for(20ms);
    WinPostQueueMsg(m_hmq, WM_QUIT, nullptr, nullptr);
  });
  QMSG qmsg;
  while (WinGetMsg(m_hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(m_hab, &qmsg);
  poster.join();
  EXPECT_EQ(qmsg.msg, static_cast<ULONG>(WM_QUIT));
}

TEST_F(Threads, DestroyingAnotherThreadsWindowRunsOnThatThread) {
  WindowThread other;
  HWND window = other.window();
  EXPECT_TRUE(WinDestroyWindow(window));
  EXPECT_FALSE(WinIsWindow(m_hab, window));
  auto seen = Recorder::instance().seen_by(window);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().msg, static_cast<ULONG>(WM_DESTROY));
  EXPECT_EQ(seen.back().thread, other.id());
}

TEST_F(Threads, EveryThreadHasAnAnchorBlockAndOneQueue) {
  std::thread([] {
    HAB hab = WinQueryAnchorBlock(HWND_DESKTOP);
    EXPECT_NE(hab, NULLHANDLE);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    EXPECT_NE(hmq, NULLHANDLE);
    EXPECT_EQ(WinCreateMsgQueue(hab, 0), NULLHANDLE);
    EXPECT_EQ(WinGetLastError(hab), error_id(PMERR_MSG_QUEUE_ALREADY_EXISTS));
    EXPECT_FALSE(WinDestroyMsgQueue(HMQ_CURRENT + 0)) << "HMQ_CURRENT names no queue to destroy";
    EXPECT_TRUE(WinDestroyMsgQueue(hmq));
  }).join();
}

// A hook on the keyboard thread that sends to the installer's window, as the
// program's hook module does; its release waits for the call under way.
std::atomic<bool> g_hook_entered{false};
std::atomic<bool> g_release_started{false};
std::atomic<bool> g_hook_finished{false};
HWND g_hook_target = NULLHANDLE;

BOOL sending_hook(HAB, PQMSG, ULONG) {
  g_hook_entered = true;
  while (!g_release_started) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(20ms);
  BOOL answer = LONGFROMMR(WinSendMsg(g_hook_target, kAdd, MPFROMLONG(1), MPFROMLONG(1))) == 2;
  g_hook_finished = true;
  return answer;
}

TEST_F(Threads, ReleasingAHookWaitsForItsRunningCall) {
  g_hook_target = m_window;
  g_hook_entered = false;
  g_release_started = false;
  g_hook_finished = false;
  PFN hook = reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(sending_hook));
  ASSERT_TRUE(WinSetHook(m_hab, NULLHANDLE, HK_INPUT, hook, NULLHANDLE));
  std::thread keyboard([] { os2::testing::feed_key_event(30, 1); });
  while (!g_hook_entered) std::this_thread::sleep_for(1ms);
  g_release_started = true;
  // The hook's send is answered while the release waits.
  EXPECT_TRUE(WinReleaseHook(m_hab, NULLHANDLE, HK_INPUT, hook, NULLHANDLE));
  EXPECT_TRUE(g_hook_finished);
  keyboard.join();
  auto seen = Recorder::instance().seen_by(m_window);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().msg, kAdd);
}

TEST(ProgramEnd, EndsCleanlyWhileOtherThreadsAreInsideTheLayer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("OS2_KEYBOARD", "", 1);
        HAB hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, kRecorderClass, Recorder::window_proc, 0, 0);
        HWND mine = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0,
                                    nullptr, nullptr);
        std::promise<HWND> waiting_window;
        std::thread([&] {  // waits in WinGetMsg
          HAB own = WinInitialize(0);
          WinCreateMsgQueue(own, 0);
          waiting_window.set_value(WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 0, 0, NULLHANDLE,
                                                   HWND_TOP, 0, nullptr, nullptr));
          QMSG qmsg;
          while (WinGetMsg(own, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(own, &qmsg);
        }).detach();
        HWND other = waiting_window.get_future().get();
        std::thread([mine] { WinSendMsg(mine, WM_USER, nullptr, nullptr); }).detach();  // never answered
        std::thread([other] {
          for (;;) WinPostMsg(other, WM_USER, nullptr, nullptr);
        }).detach();
        std::this_thread::sleep_for(50ms);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pm_test
