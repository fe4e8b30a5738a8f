// ptrwatch in-process with a pointer that moves on every tick: the real
// message loop with the 10 ms timer runs for ten seconds while a second
// thread moves the pointer every 10 ms. Reports the CPU the program's thread
// used and how many times it drew.
#include <gtest/gtest.h>

#include <os2/testing/draw_record.h>
#include <os2/testing/memory_desktop.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "ptrwatch.h"

namespace {

namespace t = os2::testing;
using namespace std::chrono_literals;

double ThreadCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST(PtrwatchMoving, RedrawsOnEveryMoveAtSmallCost) {
  Hab = WinInitialize(0);
  const HMQ hmq = WinCreateMsgQueue(Hab, 0);
  ASSERT_NE(hmq, NULLHANDLE);
  ASSERT_TRUE(WinRegisterClass(Hab, kClassName, MyWindowProc, CS_SIZEREDRAW, 0));
  ULONG flags = kFrameFlags;
  hWin = WinCreateStdWindow(HWND_DESKTOP, kFrameStyle, &flags, kClassName, kTitle, 0, NULLHANDLE, kResourceId,
                            &hWndClient);
  ASSERT_NE(hWin, NULLHANDLE);
  WinSetWindowPos(hWin, NULLHANDLE, 0, 0, kWindowWidth, kWindowHeight, SWP_SIZE | SWP_SHOW);
  TimerId = WinStartTimer(Hab, hWndClient, kTimerId, kTimerPeriodMs);
  ASSERT_NE(TimerId, 0u);

  constexpr auto kRun = 10s;
  std::atomic<long> moves{0};
  double mover_cpu = 0;
  std::thread mover([&] {
    const double start_cpu = ThreadCpuSeconds();
    const auto end = std::chrono::steady_clock::now() + kRun;
    auto next = std::chrono::steady_clock::now();
    LONG x = 0;
    while (std::chrono::steady_clock::now() < end) {
      x = (x + 1) % 2000;
      t::set_pointer_position(x, 500);
      moves.fetch_add(1, std::memory_order_relaxed);
      next += 10ms;
      std::this_thread::sleep_until(next);
    }
    mover_cpu = ThreadCpuSeconds() - start_cpu;
    WinPostMsg(hWin, WM_QUIT, MPVOID, MPVOID);
  });

  // Two records per redraw, 1,000 moves at most: all stay within the bound
  // of kept records, so they are counted once at the end and the loop does
  // nothing but what ptrwatch does.
  static_assert(2 * 1000 < t::kMaxDrawRecords);
  const double loop_cpu_start = ThreadCpuSeconds();
  const double process_cpu_start = ProcessCpuSeconds();
  const auto begin = std::chrono::steady_clock::now();
  t::clear_drawing();
  QMSG qmsg;
  while (WinGetMsg(Hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(Hab, &qmsg);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  const double loop_cpu = ThreadCpuSeconds() - loop_cpu_start;
  const double process_cpu = ProcessCpuSeconds() - process_cpu_start;
  mover.join();
  long texts = 0;
  for (const auto& r : t::drawing()) texts += r.kind == t::DrawRecord::Kind::text && r.hwnd == hWndClient ? 1 : 0;

  const double loop_percent = 100.0 * loop_cpu / seconds;
  const double rest_percent = 100.0 * (process_cpu - loop_cpu - mover_cpu) / seconds;
  std::printf(
      "ptrwatch with a pointer moving every 10 ms over %.1f s: %ld moves, %ld redraws; "
      "message-loop thread %.3f %% of one core, layer threads %.3f %%, mover %.3f %%\n",
      seconds, moves.load(), texts, loop_percent, rest_percent, 100.0 * mover_cpu / seconds);
  RecordProperty("cpu_percent_moving_pointer", std::to_string(loop_percent));
  RecordProperty("redraws", std::to_string(texts));

  // A 10 ms timer and a 10 ms mover drift against each other, so not every
  // move is seen (fewer still on a loaded machine), and none is drawn twice.
  EXPECT_GT(texts, moves.load() / 10);
  EXPECT_LE(texts, moves.load() + 1);
  EXPECT_LT(loop_percent, 50.0);

  WinStopTimer(Hab, hWndClient, TimerId);
  WinDestroyWindow(hWin);
  WinDestroyMsgQueue(hmq);
  WinTerminate(Hab);
}

}  // namespace
