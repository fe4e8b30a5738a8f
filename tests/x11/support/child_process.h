// Programs started by the x11 tests: a child process with a chosen
// environment that is always stopped and reaped, and a one-shot command whose
// output is read in full (wmctrl, xprop, ...).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace x11_test {

// Variables to set (a value) or remove (nullopt) on top of this process's
// environment.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

struct SpawnOptions {
  EnvChanges env;
  std::string working_dir;  // empty: this process's
  std::string stdout_file;  // empty: /dev/null
  std::string stderr_file;  // empty: /dev/null
  // A file descriptor of this process that the child keeps under the same
  // number (e.g. Xvfb's -displayfd); -1: none.
  int inherit_fd = -1;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  // Starts argv[0] (searched in PATH when it has no slash). Throws on failure
  // to fork; a program that cannot be executed exits with 127.
  ChildProcess(const std::vector<std::string>& argv, const SpawnOptions& options = {});
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return m_pid; }
  bool started() const { return m_pid > 0; }
  // True while the process has not ended (reaps it when it has).
  bool running();
  // Waits for the end; the exit code (128 + signal for a signal), or nullopt
  // when the time ran out (the process is left running).
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
  // Sends the signal, waits up to timeout, then SIGKILL; always reaps.
  // Returns the exit code as wait_for_exit does (-1 if it had to be killed).
  int stop(int signal_number, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void signal(int signal_number);
  // The exit code once ended (after running() returned false).
  std::optional<int> exit_code() const { return m_exit_code; }

 private:
  pid_t m_pid = -1;
  std::optional<int> m_exit_code;
};

struct CommandResult {
  int exit_code = -1;  // -1: did not end in time (killed)
  std::string out;
  std::string err;
};

// Runs a command to its end and collects its output. A command that has not
// ended when the timeout runs out is killed.
CommandResult run_command(const std::vector<std::string>& argv, const EnvChanges& env = {},
                          std::chrono::milliseconds timeout = std::chrono::seconds(30));

// True when the program is found in PATH (or, with a slash, is executable).
bool program_exists(const std::string& name);

}  // namespace x11_test
