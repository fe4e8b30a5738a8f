#include "wp/detached_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace os2::wp {

namespace {

// Releases the spawn attributes on every way out.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&m_attributes);
    posix_spawn_file_actions_init(&m_actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&m_actions);
    posix_spawnattr_destroy(&m_attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  bool prepare() {
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    return posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                       POSIX_SPAWN_SETSIGDEF) == 0 &&
           posix_spawnattr_setsigmask(&m_attributes, &none) == 0 &&
           posix_spawnattr_setsigdefault(&m_attributes, &all) == 0 &&
           posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
           posix_spawn_file_actions_addclosefrom_np(&m_actions, 3) == 0;
  }

  const posix_spawnattr_t* attributes() const { return &m_attributes; }
  const posix_spawn_file_actions_t* actions() const { return &m_actions; }

 private:
  posix_spawnattr_t m_attributes;
  posix_spawn_file_actions_t m_actions;
};

// Waits for the program to end without reaping it: while it is a zombie its
// pid cannot be given to another process.
void wait_for_end(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
}

void reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::optional<pid_t> start_detached(const std::vector<std::string>& command,
                                    const std::function<void(pid_t)>& on_start,
                                    std::function<void(pid_t)> on_exit, int* spawn_error) {
  auto fail = [spawn_error](int error) -> std::optional<pid_t> {
    if (spawn_error != nullptr) *spawn_error = error;
    return std::nullopt;
  };
  if (command.empty()) return fail(EINVAL);
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  SpawnSetup setup;
  // The set-up calls fail only when memory runs out.
  if (!setup.prepare()) return fail(ENOMEM);
  pid_t pid = 0;
  // glibc's posix_spawn reports the child's exec failure as its result.
  if (const int error = ::posix_spawn(&pid, argv[0], setup.actions(), setup.attributes(), argv.data(), environ);
      error != 0) {
    return fail(error);
  }
  if (on_start) on_start(pid);
  std::thread([pid, on_exit = std::move(on_exit)] {
    // Tell the owner first, so nobody holds the pid once it can be reused.
    wait_for_end(pid);
    if (on_exit) on_exit(pid);
    reap(pid);
  }).detach();
  return pid;
}

}  // namespace os2::wp
