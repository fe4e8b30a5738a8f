// What a program of the layer costs to start on the memory desktop: from
// exec to the end of a main that returns at once (startup_probe), and the
// shared objects mapped by then. The probe path can be given to measure
// another build:  startup_bench [--probe=<path>] [benchmark options]
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string g_probe = CHORDLET_STARTUP_PROBE;

// Runs the probe once on the memory desktop; its standard output, or empty
// on failure.
std::string run_probe() {
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> environment{"OS2_DESKTOP=memory", "OS2_KEYBOARD=", "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::array<char*, 2> argv{g_probe.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, g_probe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[64];
  for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return text;
}

void BM_StartToMain(benchmark::State& state) {
  std::string last;
  for (auto _ : state) {
    last = run_probe();
    if (last.empty()) {
      state.SkipWithError(("cannot run " + g_probe).c_str());
      return;
    }
  }
  state.counters["shared_objects"] = std::stod(last);
}
BENCHMARK(BM_StartToMain)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    constexpr const char* kProbeOption = "--probe=";
    if (std::strncmp(argv[i], kProbeOption, std::strlen(kProbeOption)) == 0) {
      g_probe = argv[i] + std::strlen(kProbeOption);
    } else {
      rest.push_back(argv[i]);
    }
  }
  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
