// ptrwatch as a process: the CPU that a still pointer costs over ten seconds.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <fstream>

#include "process_support.h"

namespace {

using namespace probe_test;

// User plus system CPU time of a process, in clock ticks (/proc/<pid>/stat,
// fields 14 and 15).
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name may hold blanks; the fields after it are plain.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int index = 3; rest >> field; ++index) {
    if (index == 14) utime = std::stol(field);
    if (index == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return utime + stime;
}

double ThreadCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The pointer of the memory desktop stands still, so every tick costs only
// the comparison. The goal is under 0.5 % of one core; the bound here is
// loose enough for sanitizer builds and still catches a busy loop or a
// redraw on every tick.
TEST(PtrwatchCpu, StillPointerCostsAlmostNoCpu) {
  Child child("ptrwatch", {});
  ASSERT_NE(child.wait_for_output_line(8s).find('\n'), std::string::npos) << child.err();
  std::this_thread::sleep_for(500ms);  // past start-up

  // For comparison, the cost of merely waking every 10 ms on this machine:
  // a thread that does nothing else, measured over the same ten seconds.
  std::atomic<bool> stop{false};
  double sleeper_cpu = 0;
  std::thread sleeper([&] {
    const double start = ThreadCpuSeconds();
    while (!stop.load()) std::this_thread::sleep_for(10ms);
    sleeper_cpu = ThreadCpuSeconds() - start;
  });

  const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
  const long before = CpuTicks(child.pid());
  const auto begin = Clock::now();
  std::this_thread::sleep_for(10s);
  const long after = CpuTicks(child.pid());
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  stop = true;
  sleeper.join();
  ASSERT_GE(before, 0);
  ASSERT_GE(after, before);

  const double percent = 100.0 * static_cast<double>(after - before) / static_cast<double>(ticks_per_second) / seconds;
  RecordProperty("cpu_percent_still_pointer", std::to_string(percent));
  std::printf(
      "ptrwatch CPU with a still pointer: %.3f %% of one core over %.1f s "
      "(a bare 10 ms sleep loop here: %.3f %%)\n",
      percent, seconds, 100.0 * sleeper_cpu / seconds);
  EXPECT_LT(percent, 5.0);

  child.signal(SIGTERM);
  const auto code = child.wait(5s);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0) << child.err();
}

}  // namespace
