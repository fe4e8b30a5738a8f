#include "desktop/memory/close_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <thread>

#include "desktop/backend.h"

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

void watch(int pipe_read, const std::function<bool()>& has_main_frames) {
  while (true) {
    unsigned char signals[16];
    const ssize_t got = ::read(pipe_read, signals, sizeof signals);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    for (ssize_t index = 0; index < got; ++index) {
      if (has_main_frames()) {
        os2::pm::post_close_to_main_frames();
      } else {
        std::signal(signals[index], SIG_DFL);
        std::raise(signals[index]);
      }
    }
  }
}

}  // namespace

void install_close_signals(std::function<bool()> has_main_frames) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  // The handler must never block on a full pipe.
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  g_signal_pipe_write = fds[1];
  try {
    std::thread(watch, fds[0], std::move(has_main_frames)).detach();
  } catch (const std::system_error&) {
    return;
  }
  for (const int signal_number : kCloseSignals) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_close_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace os2::desktop
