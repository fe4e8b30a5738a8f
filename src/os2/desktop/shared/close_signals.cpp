#include "desktop/shared/close_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <thread>

namespace os2::desktop {
namespace {

constexpr std::array<int, 2> kCloseSignals{SIGTERM, SIGINT};

// Written by the handler; set before any handler is installed.
int g_signal_pipe_write = -1;

extern "C" void on_close_signal(int signal_number) {
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(signal_number);
  [[maybe_unused]] const ssize_t written = ::write(g_signal_pipe_write, &byte, 1);
  errno = saved_errno;
}

// Delivers the signal on this thread, where it is otherwise blocked: its
// default action, or a handler the program put in after ours.
void deliver_here(int signal_number) {
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  std::raise(signal_number);
  ::pthread_sigmask(SIG_BLOCK, &just_this, nullptr);
}

void act_on(int signal_number, const std::function<bool()>& close_program) {
  // The program may have changed the disposition since the install.
  struct sigaction current {};
  if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  if (current.sa_handler != on_close_signal) {
    deliver_here(signal_number);
  } else if (!close_program()) {
    std::signal(signal_number, SIG_DFL);
    deliver_here(signal_number);
  }
}

// Signals arrive as bytes from the handler (on a thread that does not block
// them) or, held blocked everywhere else, from the signal descriptor.
void watch(int pipe_read, int signal_fd, const std::function<bool()>& close_program) {
  while (true) {
    pollfd sources[2] = {{pipe_read, POLLIN, 0}, {signal_fd, POLLIN, 0}};
    if (::poll(sources, signal_fd >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (sources[0].revents != 0) {
      unsigned char signals[16];
      const ssize_t got = ::read(pipe_read, signals, sizeof signals);
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return;
      for (ssize_t index = 0; index < got; ++index) act_on(signals[index], close_program);
    }
    if (signal_fd >= 0 && sources[1].revents != 0) {
      signalfd_siginfo info{};
      if (::read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        act_on(static_cast<int>(info.ssi_signo), close_program);
      }
    }
  }
}

}  // namespace

void install_close_signals(std::function<bool()> close_program) {
  // A signal the process ignores stays ignored.
  sigset_t close_set;
  sigemptyset(&close_set);
  for (const int signal_number : kCloseSignals) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
      sigaddset(&close_set, signal_number);
    }
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  // The handler must never block on a full pipe.
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  g_signal_pipe_write = fds[1];
  // A signal sent to the process goes to any thread that does not block it:
  // it could interrupt any of them, or meet one that is just being started.
  // This thread, and every thread it starts from now on (the watcher too),
  // holds them blocked, and the watcher reads them from a signal descriptor.
  // Threads that existed before keep their mask and reach the handler.
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &close_set, &previous);
  const int signal_fd = ::signalfd(-1, &close_set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signal_fd < 0) ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  try {
    std::thread(watch, fds[0], signal_fd, std::move(close_program)).detach();
  } catch (const std::system_error&) {
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (signal_fd >= 0) ::close(signal_fd);
    return;
  }
  for (const int signal_number : kCloseSignals) {
    if (!sigismember(&close_set, signal_number)) continue;
    struct sigaction action {};
    action.sa_handler = on_close_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace os2::desktop
