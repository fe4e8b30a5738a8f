// DosCreateThread and DosSleep over POSIX threads.
//
// Threads are created detached and ready (CREATE_SUSPENDED is refused with
// ERROR_INVALID_PARAMETER: there is no call to resume a thread). The stack
// size asked for is honoured, rounded up to the system minimum and to whole
// pages; sanitizer builds multiply it because their instrumented frames are
// several times larger.
#include <os2/dos.h>

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

#include "dos/thread_id.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OS2_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OS2_SANITIZED_BUILD 1
#endif
#endif

namespace os2 {
namespace {

#ifdef OS2_SANITIZED_BUILD
constexpr size_t kStackFactor = 4;
#else
constexpr size_t kStackFactor = 1;
#endif

constexpr ULONG kKnownFlags = CREATE_SUSPENDED | STACK_COMMITTED;
constexpr TID kMainThreadTid = 1;

std::atomic<TID> g_next_tid{kMainThreadTid + 1};
thread_local TID t_tid = 0;

bool is_main_thread() { return ::getpid() == static_cast<pid_t>(::syscall(SYS_gettid)); }

size_t stack_size_for(ULONG requested) {
  size_t size = static_cast<size_t>(requested) * kStackFactor;
  size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
  if (size < minimum) size = minimum;
  size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return (size + page - 1) / page * page;
}

struct ThreadStart {
  PFNTHREAD function;
  ULONG param;
  TID tid;
};

void* run_thread(void* arg) {
  ThreadStart start = *static_cast<ThreadStart*>(arg);
  delete static_cast<ThreadStart*>(arg);
  t_tid = start.tid;
  start.function(start.param);
  return nullptr;
}

class ThreadAttributes {
 public:
  ThreadAttributes() { m_ok = ::pthread_attr_init(&m_attr) == 0; }
  ~ThreadAttributes() {
    if (m_ok) ::pthread_attr_destroy(&m_attr);
  }
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;

  bool configure(size_t stack_size) {
    return m_ok && ::pthread_attr_setstacksize(&m_attr, stack_size) == 0 &&
           ::pthread_attr_setdetachstate(&m_attr, PTHREAD_CREATE_DETACHED) == 0;
  }
  pthread_attr_t* get() { return &m_attr; }

 private:
  pthread_attr_t m_attr{};
  bool m_ok = false;
};

}  // namespace

TID current_tid() {
  if (t_tid == 0) t_tid = is_main_thread() ? kMainThreadTid : g_next_tid.fetch_add(1);
  return t_tid;
}

}  // namespace os2

APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG param, ULONG flag, ULONG cbStack) {
  if (ptid == nullptr || pfn == nullptr) return ERROR_INVALID_PARAMETER;
  if ((flag & ~os2::kKnownFlags) != 0 || (flag & CREATE_SUSPENDED) != 0) return ERROR_INVALID_PARAMETER;

  os2::ThreadAttributes attributes;
  if (!attributes.configure(os2::stack_size_for(cbStack))) return ERROR_NOT_ENOUGH_MEMORY;

  TID tid = os2::g_next_tid.fetch_add(1);
  auto* start = new os2::ThreadStart{pfn, param, tid};
  pthread_t thread;
  if (::pthread_create(&thread, attributes.get(), os2::run_thread, start) != 0) {
    delete start;
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  *ptid = tid;
  return NO_ERROR;
}

APIRET DosSleep(ULONG msec) {
  if (msec == 0) {
    ::sched_yield();
    return NO_ERROR;
  }
  timespec remaining{static_cast<time_t>(msec / 1000), static_cast<long>(msec % 1000) * 1000000L};
  while (::nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
  }
  return NO_ERROR;
}
