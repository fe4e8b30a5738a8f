// From a key record written to the keyboard FIFO of a running chordlet to
// the entry point of the bound action: chdl_stamp's Stamp writes the
// monotonic clock as it starts, the benchmark compares it with the time of
// the write. Press mode, so one record fires the action.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/input.h>
#include <os2/os2.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_profile.h"

namespace {

constexpr uint16_t kEvF1 = 59;
constexpr int kSamples = 400;

int64_t Now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void WriteKey(int fd, uint16_t code, int32_t value) {
  input_event events[2]{};
  events[0].type = EV_KEY;
  events[0].code = code;
  events[0].value = value;
  events[1].type = EV_SYN;
  events[1].code = SYN_REPORT;
  if (::write(fd, events, sizeof events) != static_cast<ssize_t>(sizeof events)) std::abort();
}

void BM_KeyRecordToActionEntry(benchmark::State& state) {
  const std::string dir = chordlet_bench::EnterTempDir();
  chordlet_bench::WriteMacroProfile("chdl_stamp", "Stamp", 8, "");
  HINI hini = PrfOpenProfile(NULLHANDLE, "chordlet.ini");
  LONG on = 1;
  PrfWriteProfileData(hini, "PARAMETERS", "ONKEYPRESS", &on, sizeof on);
  PrfWriteProfileString(hini, "KEYS", "F1", "Act()");
  PrfCloseProfile(hini);
  const std::string keyboard = dir + "/keyboard";
  const std::string stamps = dir + "/stamps";
  ::mkfifo(keyboard.c_str(), 0600);
  ::mkfifo(stamps.c_str(), 0600);
  const int stampFd = ::open(stamps.c_str(), O_RDWR | O_CLOEXEC);  // never blocks, never ends

  const std::string program = std::string(CHORDLET_BIN_DIR) + "/chordlet";
  std::vector<std::string> environment = {std::string("LIBPATH=") + CHORDLET_BENCH_LIBPATH, "OS2_DESKTOP=memory",
                                          "OS2_KEYBOARD=" + keyboard, "OS2_EVENTLOG=" + dir + "/events.log",
                                          "CHDL_STAMP_FIFO=" + stamps, "XDG_RUNTIME_DIR=" + dir};
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    ::execve(program.c_str(), argv, envp.data());
    ::_exit(127);
  }
  int keys = -1;
  for (int tries = 0; tries < 2000 && keys < 0; ++tries) {
    keys = ::open(keyboard.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (keys < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (keys < 0) {
    state.SkipWithError("chordlet did not start");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return;
  }
  ::fcntl(keys, F_SETFL, 0);

  std::vector<double> microseconds;
  for (auto _ : state) {
    const int64_t written = Now();
    WriteKey(keys, kEvF1, 1);
    pollfd ready{stampFd, POLLIN, 0};
    int64_t stamp = 0;
    if (::poll(&ready, 1, 2000) != 1 || ::read(stampFd, &stamp, sizeof stamp) != sizeof stamp) {
      state.SkipWithError("no stamp");
      break;
    }
    const double elapsed = static_cast<double>(stamp - written) / 1000.0;
    microseconds.push_back(elapsed);
    state.SetIterationTime(elapsed / 1e6);
    WriteKey(keys, kEvF1, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
  ::close(keys);
  ::close(stampFd);
  if (microseconds.empty()) return;
  std::sort(microseconds.begin(), microseconds.end());
  state.counters["median_us"] = microseconds[microseconds.size() / 2];
  state.counters["p90_us"] = microseconds[microseconds.size() * 9 / 10];
  state.counters["max_us"] = microseconds.back();
}
BENCHMARK(BM_KeyRecordToActionEntry)->UseManualTime()->Iterations(kSamples)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
