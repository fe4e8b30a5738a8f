// What ptrwatch's 10 ms timer costs: build/bench/ptrwatch_bench
//
// StillPointer runs the built program on the memory desktop, whose pointer
// never moves, so every tick costs only the comparison; the goal is under
// 0.5 % of one core. For scale it also reports what a bare thread waking
// every 10 ms costs here.
//
// MovingPointer runs the window in-process with the real message loop while
// a second thread moves the pointer every 10 ms: the CPU of the loop thread,
// of the layer's other threads and of the mover, and how many moves were
// drawn (a 10 ms timer and a 10 ms mover drift against each other, so not
// every move is seen; none may be drawn twice).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <os2/testing/draw_record.h>
#include <os2/testing/memory_desktop.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ptrwatch.h"

extern char** environ;

namespace {

namespace t = os2::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kRun = 10s;

double Seconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double CpuSeconds(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  return Seconds(usage);
}

// User plus system CPU time of a process in seconds (/proc/<pid>/stat,
// fields 14 and 15); negative once it cannot be read.
double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  try {
    stat.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return -1;  // the process ended while being read
  }
  // The command name may hold blanks; the fields after it are plain.
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return -1;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  long ticks = 0;
  for (int index = 3; rest >> field && index <= 15; ++index) {
    if (index == 14 || index == 15) ticks += std::stol(field);
  }
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// ptrwatch started in a scratch folder on the memory desktop.
class PtrwatchProcess {
 public:
  PtrwatchProcess() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ptrwatch-bench.XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) m_dir = pattern;
    const std::string program = std::string(CHORDLET_BIN_DIR) + "/ptrwatch";
    std::vector<std::string> environment = {"OS2_DESKTOP=memory", "OS2_EVENTLOG=" + m_dir + "/events.jsonl"};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      if (text.rfind("OS2_", 0) != 0) environment.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~PtrwatchProcess() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      ::waitpid(m_pid, nullptr, 0);
    }
    std::error_code ignored;
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
  }
  PtrwatchProcess(const PtrwatchProcess&) = delete;
  PtrwatchProcess& operator=(const PtrwatchProcess&) = delete;

  pid_t pid() const { return m_pid; }

  // True once its report line is written, that is once it has started.
  bool wait_until_started() const {
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline) {
      std::ifstream in(output());
      std::string line;
      if (std::getline(in, line) && !in.eof()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

 private:
  std::string output() const { return m_dir + "/stdout.txt"; }

  std::string m_dir;
  pid_t m_pid = -1;
};

void BM_StillPointer(benchmark::State& state) {
  for (auto _ : state) {
    PtrwatchProcess ptrwatch;
    if (ptrwatch.pid() <= 0 || !ptrwatch.wait_until_started()) {
      state.SkipWithError("ptrwatch did not start");
      return;
    }
    std::this_thread::sleep_for(500ms);  // past start-up

    // A thread that does nothing but wake every 10 ms, over the same time.
    std::atomic<bool> stop{false};
    double sleeper_cpu = 0;
    std::thread sleeper([&] {
      const double start = CpuSeconds(RUSAGE_THREAD);
      while (!stop.load()) std::this_thread::sleep_for(10ms);
      sleeper_cpu = CpuSeconds(RUSAGE_THREAD) - start;
    });

    const double before = ProcessCpuSeconds(ptrwatch.pid());
    const auto begin = Clock::now();
    std::this_thread::sleep_for(kRun);
    const double after = ProcessCpuSeconds(ptrwatch.pid());
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    stop = true;
    sleeper.join();
    if (before < 0 || after < before) {
      state.SkipWithError("ptrwatch ended early");
      return;
    }
    state.counters["cpu_percent"] = 100.0 * (after - before) / seconds;
    state.counters["sleep_loop_percent"] = 100.0 * sleeper_cpu / seconds;
  }
}
BENCHMARK(BM_StillPointer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_MovingPointer(benchmark::State& state) {
  for (auto _ : state) {
    Hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(Hab, 0);
    WinRegisterClass(Hab, kClassName, MyWindowProc, CS_SIZEREDRAW, 0);
    ULONG flags = kFrameFlags;
    hWin = WinCreateStdWindow(HWND_DESKTOP, kFrameStyle, &flags, kClassName, kTitle, 0, NULLHANDLE, kResourceId,
                              &hWndClient);
    if (hmq == NULLHANDLE || hWin == NULLHANDLE) {
      state.SkipWithError("no ptrwatch window");
      return;
    }
    WinSetWindowPos(hWin, NULLHANDLE, 0, 0, kWindowWidth, kWindowHeight, SWP_SIZE | SWP_SHOW);
    TimerId = WinStartTimer(Hab, hWndClient, kTimerId, kTimerPeriodMs);

    std::atomic<long> moves{0};
    double mover_cpu = 0;
    std::thread mover([&] {
      const double start_cpu = CpuSeconds(RUSAGE_THREAD);
      const auto end = Clock::now() + kRun;
      auto next = Clock::now();
      LONG x = 0;
      while (Clock::now() < end) {
        x = (x + 1) % 2000;
        t::set_pointer_position(x, 500);
        moves.fetch_add(1, std::memory_order_relaxed);
        next += 10ms;
        std::this_thread::sleep_until(next);
      }
      mover_cpu = CpuSeconds(RUSAGE_THREAD) - start_cpu;
      WinPostMsg(hWin, WM_QUIT, MPVOID, MPVOID);
    });

    // Two records per redraw, 1,000 moves at most: all stay within the bound
    // of kept records, so they are counted once at the end and the loop does
    // nothing but what ptrwatch does.
    static_assert(2 * 1000 < t::kMaxDrawRecords);
    const double loop_cpu_start = CpuSeconds(RUSAGE_THREAD);
    const double process_cpu_start = CpuSeconds(RUSAGE_SELF);
    const auto begin = Clock::now();
    t::clear_drawing();
    QMSG qmsg;
    while (WinGetMsg(Hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(Hab, &qmsg);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    const double loop_cpu = CpuSeconds(RUSAGE_THREAD) - loop_cpu_start;
    const double process_cpu = CpuSeconds(RUSAGE_SELF) - process_cpu_start;
    mover.join();
    long redraws = 0;
    for (const auto& r : t::drawing()) redraws += r.kind == t::DrawRecord::Kind::text && r.hwnd == hWndClient ? 1 : 0;

    state.counters["moves"] = static_cast<double>(moves.load());
    state.counters["redraws"] = static_cast<double>(redraws);
    state.counters["loop_cpu_percent"] = 100.0 * loop_cpu / seconds;
    state.counters["layer_cpu_percent"] = 100.0 * (process_cpu - loop_cpu - mover_cpu) / seconds;
    state.counters["mover_cpu_percent"] = 100.0 * mover_cpu / seconds;
    if (redraws > moves.load() + 1) state.SkipWithError("a move was drawn twice");

    WinStopTimer(Hab, hWndClient, TimerId);
    WinDestroyWindow(hWin);
    WinDestroyMsgQueue(hmq);
    WinTerminate(Hab);
  }
}
BENCHMARK(BM_MovingPointer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
