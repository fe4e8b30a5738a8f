// DispatchKeyEvent over a list of 1,000 key macros: the time per key event
// and the heap allocations it makes (none expected when no action starts).
#include <benchmark/benchmark.h>
#include <os2/os2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bench_profile.h"
#include "dispatch.h"
#include "errorbox.h"
#include "keymacros.h"
#include "modifiers.h"
#include "plugins.h"
#include "profile.h"
#include "program.h"

// ---------------------------------------------------------------- allocation counting
// The replacements below pair malloc with free on purpose; GCC cannot tell
// once they are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<uint64_t> g_news{0};
std::atomic<uint64_t> g_mallocs{0};
}  // namespace

void* operator new(std::size_t size) {
  g_news.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  g_news.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t size) {
  g_mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  g_mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
  g_mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(block, size);
}
}
constexpr bool kMallocCounted = true;
#else
constexpr bool kMallocCounted = false;
#endif

namespace {
// Every operator new, and (outside sanitizer builds, which bring their own
// allocator) every malloc, calloc and realloc of the process, the layer's
// shared library included.
struct AllocationCounts {
  uint64_t news;
  uint64_t mallocs;
};
AllocationCounts CountAllocations() { return {g_news.load(), g_mallocs.load()}; }
}  // namespace

// ---------------------------------------------------------------- the list
namespace {

constexpr int kMacroCount = 1000;

LONG NoAction(LONG, char**) { return 0; }

ULONG FailOnBox(HWND, HWND, PCSZ text, PCSZ caption, ULONG, ULONG) {
  std::fprintf(stderr, "unexpected box: %s: %s\n", caption, text);
  std::abort();
}

void DropJob(ActionJob* job) { delete job; }

void LoadList() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  SetMessageBoxFunction(&FailOnBox);
  SetActionStarter(&DropJob);
  chordlet_bench::EnterTempDir();
  chordlet_bench::WriteMacroProfile("unused", "Unused", kMacroCount, "'argument'");
  PluginEntry plugin{};
  std::strcpy(plugin.name, "Act");
  plugin.entry = &NoAction;
  g_pluginTable.push_back(plugin);
  if (LoadModifiers() != 0 || LoadKeyMacros() != 0 || g_keyMacroList.size() != kMacroCount) std::abort();
  CloseProfile();
}

ULONG Event(UCHAR scan, USHORT flags) { return (static_cast<ULONG>(scan) << 24) | (1u << 16) | flags; }

// Runs the events round-robin and reports time and allocations per event.
void Run(benchmark::State& state, const std::vector<ULONG>& events, LONG onKeyPress) {
  LoadList();
  g_program.parameters.onKeyPress = onKeyPress;
  std::size_t next = 0;
  LONG matched = 0;
  const auto before = CountAllocations();
  for (auto _ : state) {
    LONG result = DispatchKeyEvent(events[next]);
    matched += result == 0;
    benchmark::DoNotOptimize(result);
    if (++next == events.size()) next = 0;
  }
  const auto after = CountAllocations();
  const double runs = static_cast<double>(state.iterations());
  state.counters["news_per_event"] = static_cast<double>(after.news - before.news) / runs;
  if (kMallocCounted) {
    state.counters["mallocs_per_event"] = static_cast<double>(after.mallocs - before.mallocs) / runs;
  }
  state.counters["matched_share"] = static_cast<double>(matched) / runs;
}

// Scan codes that no macro uses: the whole list is walked, scan codes only.
void BM_DispatchNoMacroForTheKey(benchmark::State& state) {
  std::vector<ULONG> events;
  for (UCHAR scan = 128; scan < 200; ++scan) {
    events.push_back(Event(scan, KC_SCANCODE));
    events.push_back(Event(scan, KC_SCANCODE | KC_KEYUP | KC_PREVDOWN | KC_LONEKEY));
  }
  Run(state, events, 0);
}
BENCHMARK(BM_DispatchNoMacroForTheKey);

// Alt held: every key has eight macros, none of which matches Alt alone, so
// the whole list is walked with eight modifier comparisons.
void BM_DispatchModifiersDoNotMatch(benchmark::State& state) {
  std::vector<ULONG> events;
  for (UCHAR scan = 1; scan < 126; ++scan) {
    events.push_back(Event(scan, KC_SCANCODE | KC_ALT));
    events.push_back(Event(scan, KC_SCANCODE | KC_ALT | KC_KEYUP | KC_PREVDOWN | KC_LONEKEY));
  }
  Run(state, events, 0);
}
BENCHMARK(BM_DispatchModifiersDoNotMatch);

// Plain keys that have a macro, pressed and released with another key
// joined (release mode): matched, but no action starts.
void BM_DispatchMatchWithoutAction(benchmark::State& state) {
  std::vector<ULONG> events;
  for (UCHAR scan = 1; scan < 126; ++scan) {
    events.push_back(Event(scan, KC_SCANCODE));
    events.push_back(Event(scan, KC_SCANCODE | KC_PREVDOWN));
    events.push_back(Event(scan, KC_SCANCODE | KC_KEYUP | KC_PREVDOWN));
  }
  Run(state, events, 0);
}
BENCHMARK(BM_DispatchMatchWithoutAction);

// Press mode, repeats of matched keys.
void BM_DispatchPressModeRepeats(benchmark::State& state) {
  std::vector<ULONG> events;
  for (UCHAR scan = 1; scan < 126; ++scan) events.push_back(Event(scan, KC_SCANCODE | KC_PREVDOWN));
  Run(state, events, 1);
}
BENCHMARK(BM_DispatchPressModeRepeats);

// Lone releases that start an action: the one ActionJob per event (the
// starter here drops it instead of starting a thread).
void BM_DispatchStartingAnAction(benchmark::State& state) {
  std::vector<ULONG> events;
  for (UCHAR scan = 1; scan < 126; ++scan) {
    events.push_back(Event(scan, KC_SCANCODE | KC_KEYUP | KC_PREVDOWN | KC_LONEKEY));
  }
  Run(state, events, 0);
}
BENCHMARK(BM_DispatchStartingAnAction);

}  // namespace

BENCHMARK_MAIN();
