#include "child_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "wait_for.h"

extern char** environ;

namespace x11_test {

namespace {

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// This process's environment with the changes applied, as "NAME=value".
std::vector<std::string> environment_with(const EnvChanges& changes) {
  std::vector<std::string> result;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    std::string entry = *variable;
    const std::string name = entry.substr(0, entry.find('='));
    if (changes.count(name) == 0) result.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (value) result.push_back(name + "=" + *value);
  }
  return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Everything the child needs is prepared before fork: after it only
// async-signal-safe calls are made (the tests run threads).
pid_t spawn(const std::vector<std::string>& argv_in, const SpawnOptions& options, int out_fd, int err_fd) {
  if (argv_in.empty()) throw std::invalid_argument("spawn: empty command");
  std::vector<std::string> argv = argv_in;
  std::vector<std::string> env = environment_with(options.env);
  std::vector<char*> argv_pointers = pointers(argv);
  std::vector<char*> env_pointers = pointers(env);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid != 0) return pid;

  ::setpgid(0, 0);  // signals to the test's own group do not reach the child
  if (!options.working_dir.empty() && ::chdir(options.working_dir.c_str()) != 0) ::_exit(126);
  int in = ::open("/dev/null", O_RDONLY);
  if (in >= 0) ::dup2(in, 0);
  int out = out_fd >= 0 ? out_fd
                        : (options.stdout_file.empty() ? ::open("/dev/null", O_WRONLY)
                                                       : ::open(options.stdout_file.c_str(),
                                                                O_WRONLY | O_CREAT | O_TRUNC, 0644));
  int err = err_fd >= 0 ? err_fd
                        : (options.stderr_file.empty() ? ::open("/dev/null", O_WRONLY)
                                                       : ::open(options.stderr_file.c_str(),
                                                                O_WRONLY | O_CREAT | O_TRUNC, 0644));
  if (out >= 0) ::dup2(out, 1);
  if (err >= 0) ::dup2(err, 2);
  // Only 0-2 (and the one asked for) reach the program: a pipe of the test
  // left open in a server would keep the test's reads from ever ending.
  ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
  if (options.inherit_fd >= 0) {
    int flags = ::fcntl(options.inherit_fd, F_GETFD);
    if (flags >= 0) ::fcntl(options.inherit_fd, F_SETFD, flags & ~FD_CLOEXEC);
  }
  // Signal dispositions of the test (e.g. SIGPIPE ignored) are not inherited.
  ::signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // execvpe looks in the PATH of the environment in place: make it the child's.
  ::environ = env_pointers.data();
  ::execvpe(argv_pointers[0], argv_pointers.data(), env_pointers.data());
  ::_exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const SpawnOptions& options)
    : m_pid(spawn(argv, options, -1, -1)) {}

ChildProcess::~ChildProcess() {
  if (m_pid > 0) stop(SIGKILL, std::chrono::seconds(10));
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : m_pid(other.m_pid), m_exit_code(other.m_exit_code) {
  other.m_pid = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (m_pid > 0) stop(SIGKILL, std::chrono::seconds(10));
    m_pid = other.m_pid;
    m_exit_code = other.m_exit_code;
    other.m_pid = -1;
  }
  return *this;
}

bool ChildProcess::running() {
  if (m_pid <= 0) return false;
  int status = 0;
  const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
  if (done == m_pid) {
    m_exit_code = exit_code_of(status);
    m_pid = -1;
    return false;
  }
  return done == 0;
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  if (!wait_for([this] { return !running(); }, timeout)) return std::nullopt;
  return m_exit_code;
}

void ChildProcess::signal(int signal_number) {
  if (m_pid > 0) ::kill(m_pid, signal_number);
}

int ChildProcess::stop(int signal_number, std::chrono::milliseconds timeout) {
  if (m_pid <= 0) return m_exit_code.value_or(-1);
  ::kill(m_pid, signal_number);
  if (auto code = wait_for_exit(timeout)) return *code;
  ::kill(m_pid, SIGKILL);
  int status = 0;
  ::waitpid(m_pid, &status, 0);
  m_pid = -1;
  m_exit_code = -1;
  return -1;
}

CommandResult run_command(const std::vector<std::string>& argv, const EnvChanges& env,
                          std::chrono::milliseconds timeout) {
  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    throw std::system_error(errno, std::generic_category(), "pipe");
  }
  SpawnOptions options;
  options.env = env;
  {
    // The pipes' write ends go to the child as its stdout and stderr.
    pid_t pid = spawn(argv, options, out_pipe[1], err_pipe[1]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    CommandResult result;
    const auto end = std::chrono::steady_clock::now() + timeout;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    bool timed_out = false;
    while (open_count > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        timed_out = true;
        break;
      }
      int ready = ::poll(fds, 2, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[4096];
        ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) {
          sinks[i]->append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          ::close(fds[i].fd);
          fds[i].fd = -1;
          --open_count;
        }
      }
    }
    for (pollfd& fd : fds) {
      if (fd.fd >= 0) ::close(fd.fd);
    }
    if (timed_out) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exit_code = timed_out ? -1 : exit_code_of(status);
    return result;
  }
}

bool program_exists(const std::string& name) {
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0;
  const char* path = ::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    if (folder.empty()) folder = ".";
    if (::access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace x11_test
