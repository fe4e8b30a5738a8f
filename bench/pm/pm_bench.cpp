// Window-system benchmarks: the cost of a send across threads, post
// throughput, and the CPU an idle message loop uses (it should be none: an
// idle queue waits on a condition variable).
#include <benchmark/benchmark.h>
#include <os2/pm.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

constexpr char kClass[] = "PmBench";
constexpr ULONG kEcho = WM_USER + 1;

// Messages the echo windows have handled.
std::atomic<long> g_handled{0};

MRESULT echo_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == kEcho) {
    g_handled.fetch_add(1, std::memory_order_relaxed);
    return MRFROMP(mp1);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A thread with a queue and a window, answering until WM_QUIT.
class Server {
 public:
  Server() {
    m_thread = std::thread([this] {
      HAB hab = WinInitialize(0);
      HMQ hmq = WinCreateMsgQueue(hab, 0);
      WinRegisterClass(hab, kClass, echo_proc, 0, 0);
      HWND window = WinCreateWindow(HWND_OBJECT, kClass, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
      {
        std::lock_guard lock(m_mutex);
        m_hmq = hmq;
        m_window = window;
      }
      m_cv.notify_all();
      QMSG qmsg;
      while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
      WinDestroyMsgQueue(hmq);
      WinTerminate(hab);
    });
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [&] { return m_window != NULLHANDLE; });
  }
  ~Server() {
    WinPostQueueMsg(m_hmq, WM_QUIT, nullptr, nullptr);
    m_thread.join();
  }
  HWND window() const { return m_window; }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  HMQ m_hmq = NULLHANDLE;
  HWND m_window = NULLHANDLE;
  std::thread m_thread;
};

void setup_environment() {
  ::setenv("OS2_KEYBOARD", "", 1);
  ::setenv("OS2_DESKTOP", "memory", 1);
}

// A send from a thread with a queue to a window of another thread and back.
void BM_CrossThreadSendRoundTrip(benchmark::State& state) {
  setup_environment();
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  {
    Server server;
    ULONG value = 0;
    for (auto _ : state) {
      MRESULT result = WinSendMsg(server.window(), kEcho, MPFROMLONG(++value), nullptr);
      benchmark::DoNotOptimize(result);
    }
  }
  WinDestroyMsgQueue(hmq);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CrossThreadSendRoundTrip)->UseRealTime();

// The same from a thread without a queue (the keyboard reader's case).
void BM_CrossThreadSendWithoutQueue(benchmark::State& state) {
  setup_environment();
  Server server;
  for (auto _ : state) benchmark::DoNotOptimize(WinSendMsg(server.window(), kEcho, MPFROMLONG(1), nullptr));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CrossThreadSendWithoutQueue)->UseRealTime();

// Posting to the own queue and taking the messages out again.
void BM_PostMsgThroughput(benchmark::State& state) {
  setup_environment();
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  WinRegisterClass(hab, kClass, echo_proc, 0, 0);
  HWND window = WinCreateWindow(HWND_OBJECT, kClass, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
  const int batch = static_cast<int>(state.range(0));
  QMSG qmsg;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) WinPostMsg(window, kEcho, MPFROMLONG(i), nullptr);
    while (WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE)) benchmark::DoNotOptimize(qmsg);
  }
  WinDestroyMsgQueue(hmq);
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PostMsgThroughput)->Arg(1000);

// Posting from one thread to a window whose thread runs a message loop.
void BM_PostMsgAcrossThreads(benchmark::State& state) {
  setup_environment();
  Server server;
  const int batch = static_cast<int>(state.range(0));
  for (auto _ : state) {
    long target = g_handled.load() + batch;
    for (int i = 0; i < batch; ++i) WinPostMsg(server.window(), kEcho, MPFROMLONG(i), nullptr);
    // Sent messages overtake posted ones, so the poster waits for the count.
    while (g_handled.load() < target) std::this_thread::yield();
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PostMsgAcrossThreads)->Arg(1000)->UseRealTime();

double thread_cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// An idle WinGetMsg for about two seconds: the CPU time of the waiting
// thread is reported as cpu_ms (expected: close to 0).
void BM_IdleMessageLoopCpu(benchmark::State& state) {
  setup_environment();
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    std::thread quitter([hmq] {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      WinPostQueueMsg(hmq, WM_QUIT, nullptr, nullptr);
    });
    auto start = std::chrono::steady_clock::now();
    double before = thread_cpu_ms();
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
    cpu += thread_cpu_ms() - before;
    wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    quitter.join();
  }
  WinDestroyMsgQueue(hmq);
  state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
  state.counters["wall_ms"] = wall / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleMessageLoopCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
