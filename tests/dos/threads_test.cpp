// DosCreateThread (stack size, ids, flags), DosSleep, and the module
// registry used from many threads at once.
#include <os2/dos.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "test_support.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Collects what threads report and lets the test wait for them.
struct Inbox {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<size_t> stack_sizes;
  std::vector<ULONG> params;

  bool wait_for(size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return params.size() >= count; });
  }
};

// Threads are detached and may still be leaving the inbox's lock when a
// test ends, so the inbox lives for the whole process.
Inbox* const g_inbox = new Inbox;

void report_stack(ULONG param) {
  pthread_attr_t attr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  std::lock_guard lock(g_inbox->mutex);
  g_inbox->stack_sizes.push_back(size);
  g_inbox->params.push_back(param);
  g_inbox->changed.notify_all();
}

class ThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard lock(m_inbox.mutex);
    m_inbox.stack_sizes.clear();
    m_inbox.params.clear();
  }
  Inbox& m_inbox = *g_inbox;
};

TEST_F(ThreadsTest, StackSizeAskedForIsHonoured) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t reports = 0;
  for (ULONG asked : {ULONG{65535}, ULONG{200000}, ULONG{1u << 20}}) {
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(&tid, report_stack, asked, CREATE_READY, asked), NO_ERROR);
    ASSERT_TRUE(m_inbox.wait_for(++reports));
    std::lock_guard lock(m_inbox.mutex);
    size_t got = m_inbox.stack_sizes.back();
    EXPECT_GE(got, asked);
    if (!kSanitized) {
      EXPECT_LE(got, asked + 4 * page) << "asked " << asked;
    }
  }
}

TEST_F(ThreadsTest, TinyStackIsRaisedToTheSystemMinimum) {
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(&tid, report_stack, 1, STACK_COMMITTED, 1), NO_ERROR);
  ASSERT_TRUE(m_inbox.wait_for(1));
  EXPECT_GE(m_inbox.stack_sizes.back(), static_cast<size_t>(PTHREAD_STACK_MIN));
}

TEST_F(ThreadsTest, EveryThreadRunsWithItsParameterAndANewSmallId) {
  constexpr ULONG kThreads = 16;
  std::vector<TID> tids;
  for (ULONG i = 0; i < kThreads; ++i) {
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(&tid, report_stack, 1000 + i, CREATE_READY, 65535), NO_ERROR);
    tids.push_back(tid);
  }
  ASSERT_TRUE(m_inbox.wait_for(kThreads));
  std::lock_guard lock(m_inbox.mutex);
  std::multiset<ULONG> params(m_inbox.params.begin(), m_inbox.params.end());
  for (ULONG i = 0; i < kThreads; ++i) EXPECT_EQ(params.count(1000 + i), 1u) << i;
  for (size_t i = 0; i < tids.size(); ++i) {
    EXPECT_GT(tids[i], 1u) << "1 belongs to the main thread";
    EXPECT_LT(tids[i], 100000u);
    if (i > 0) {
      EXPECT_GT(tids[i], tids[i - 1]);
    }
  }
}

TEST(Threads, BadArgumentsAreRefused) {
  TID tid = 0xdeadbeef;
  EXPECT_EQ(DosCreateThread(nullptr, report_stack, 0, CREATE_READY, 65535), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosCreateThread(&tid, nullptr, 0, CREATE_READY, 65535), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosCreateThread(&tid, report_stack, 0, CREATE_SUSPENDED, 65535), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosCreateThread(&tid, report_stack, 0, 0x100, 65535), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(tid, 0xdeadbeefu);
}

TEST(Sleep, WaitsAtLeastTheTimeAsked) {
  for (ULONG ms : {ULONG{1}, ULONG{30}, ULONG{120}}) {
    auto start = Clock::now();
    EXPECT_EQ(DosSleep(ms), NO_ERROR);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(ms));
  }
}

// DosSleep(0) gives up the processor but never waits: a wait, however short,
// counts as a voluntary context switch of the thread; being made to give way
// to other threads, which takes as long as the machine is busy, does not.
TEST(Sleep, ZeroYieldsWithoutWaiting) {
  rusage before{};
  ASSERT_EQ(::getrusage(RUSAGE_THREAD, &before), 0);
  int failed = 0;
  for (int i = 0; i < 100; ++i) failed += DosSleep(0) != NO_ERROR ? 1 : 0;
  rusage after{};
  ASSERT_EQ(::getrusage(RUSAGE_THREAD, &after), 0);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(after.ru_nvcsw, before.ru_nvcsw);
}

TEST(ModulesAcrossThreads, ConcurrentLoadsAndFreesKeepCount) {
  dos_test::ScopedEnv libpath("LIBPATH", std::string(CHORDLET_TEST_LIBPATH));
  HMODULE keeper = NULLHANDLE;
  ASSERT_EQ(DosLoadModule(nullptr, 0, "chdl_record", &keeper), NO_ERROR);

  constexpr int kWorkers = 4;
  constexpr int kRounds = 200;
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        HMODULE handle = NULLHANDLE;
        PFN function = nullptr;
        if (DosLoadModule(nullptr, 0, round % 2 ? "CHDL_RECORD.DLL" : "chdl_record", &handle) != NO_ERROR ||
            handle != keeper || DosQueryProcAddr(handle, 0, "Slow", &function) != NO_ERROR ||
            DosFreeModule(handle) != NO_ERROR) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(DosFreeModule(keeper), NO_ERROR);
  EXPECT_EQ(DosFreeModule(keeper), ERROR_INVALID_HANDLE);
}

}  // namespace
