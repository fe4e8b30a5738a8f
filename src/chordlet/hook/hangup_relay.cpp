#include "hangup_relay.h"

#include <chdl/chdl.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

namespace chordlet_hook {

namespace {
constexpr char kHangup = 'H';

sigset_t hangup_set() {
  sigset_t hangup;
  sigemptyset(&hangup);
  sigaddset(&hangup, SIGHUP);
  return hangup;
}
}  // namespace

std::atomic<int> HangupRelay::s_write_fd{-1};

void HangupRelay::on_signal(int /*signal_number*/) {
  const int saved = errno;
  const int fd = s_write_fd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    // Non-blocking: a full pipe already holds a pending hang-up.
    ssize_t written = ::write(fd, &kHangup, 1);
    (void)written;
  }
  errno = saved;
}

bool HangupRelay::start(HWND client) {
  stop();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  const sigset_t hangup = hangup_set();
  // Hang-ups held blocked (chordlet holds them in every thread) are read
  // here; without a descriptor only the handler remains.
  m_signal_fd = ::signalfd(-1, &hangup, SFD_CLOEXEC | SFD_NONBLOCK);
  m_read_fd = fds[0];
  m_write_fd = fds[1];
  m_stopping = false;
  // Threads that do not block SIGHUP meet the handler, which writes to the
  // relay's pipe; it goes in before the relay starts.
  s_write_fd.store(m_write_fd);
  struct sigaction action {};
  action.sa_handler = &HangupRelay::on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGHUP, &action, &m_previous);
  // The relay thread starts with SIGHUP blocked: it reads the descriptor and
  // is never interrupted.
  sigset_t previous_mask;
  ::pthread_sigmask(SIG_BLOCK, &hangup, &previous_mask);
  try {
    m_thread = std::thread(&HangupRelay::run, this, client);
  } catch (...) {
    ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
    ::sigaction(SIGHUP, &m_previous, nullptr);
    s_write_fd.store(-1);
    close_descriptors();
    return false;
  }
  ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
  m_running = true;
  return true;
}

void HangupRelay::stop() {
  if (!m_running) return;
  struct sigaction restored = m_previous;
  if (restored.sa_handler == SIG_DFL) restored.sa_handler = SIG_IGN;
  ::sigaction(SIGHUP, &restored, nullptr);
  s_write_fd.store(-1);
  m_stopping = true;
  // Woken by a byte rather than by closing the pipe: a handler may still be
  // writing into it until the relay thread has ended.
  const char wake = 'S';
  ssize_t written = ::write(m_write_fd, &wake, 1);
  (void)written;
  if (m_thread.joinable()) m_thread.join();
  close_descriptors();
  m_running = false;
}

void HangupRelay::close_descriptors() {
  for (int* fd : {&m_read_fd, &m_write_fd, &m_signal_fd}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void HangupRelay::run(HWND client) {
  // A hang-up that comes while no relay runs (in the middle of a re-read,
  // after the profile was read) stays pending where the program blocks
  // SIGHUP, and is read here by the next relay.
  if (m_signal_fd < 0) {
    // Without a descriptor the handler must reach this thread.
    const sigset_t hangup = hangup_set();
    ::pthread_sigmask(SIG_UNBLOCK, &hangup, nullptr);
  }
  bool posted = false;
  for (;;) {
    pollfd sources[2] = {{m_read_fd, POLLIN, 0}, {m_signal_fd, POLLIN, 0}};
    if (::poll(sources, m_signal_fd >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bool hangup = false;
    if (sources[0].revents != 0) {
      char bytes[64];
      const ssize_t got = ::read(m_read_fd, bytes, sizeof bytes);
      if (got <= 0 || m_stopping) return;
      hangup = true;
    }
    if (m_signal_fd >= 0 && sources[1].revents != 0) {
      signalfd_siginfo info[8];
      if (::read(m_signal_fd, info, sizeof info) > 0) hangup = true;
    }
    // One re-read answers every hang-up until it starts: the re-read
    // unregisters the receiver, which ends this relay; hang-ups after that
    // wait for the next relay.
    if (hangup && !posted) posted = WinPostMsg(client, WM_REREADCONFIG, 0, 0) != FALSE;
  }
}

}  // namespace chordlet_hook
