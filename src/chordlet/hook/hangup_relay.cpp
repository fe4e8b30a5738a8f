#include "hangup_relay.h"

#include <chdl/chdl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace chordlet_hook {

namespace {
constexpr char kHangup = 'H';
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
  m_read_fd = fds[0];
  m_write_fd = fds[1];
  m_stopping = false;
  // The handler goes in before the thread that unblocks the signal starts.
  s_write_fd.store(m_write_fd);
  struct sigaction action {};
  action.sa_handler = &HangupRelay::on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGHUP, &action, &m_previous);
  try {
    m_thread = std::thread(&HangupRelay::run, this, client);
  } catch (...) {
    ::sigaction(SIGHUP, &m_previous, nullptr);
    s_write_fd.store(-1);
    ::close(m_read_fd);
    ::close(m_write_fd);
    m_read_fd = m_write_fd = -1;
    return false;
  }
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
  ::close(m_write_fd);
  ::close(m_read_fd);
  m_read_fd = m_write_fd = -1;
  m_running = false;
}

void HangupRelay::run(HWND client) {
  // A program that holds SIGHUP blocked (chordlet does from its start) has
  // it delivered here, and only here; one held meanwhile arrives now. No
  // other thread unblocks it, so one that comes while no relay runs (in the
  // middle of a re-read, after the profile was read) stays pending in the
  // kernel for the next relay instead of meeting the ignoring disposition.
  sigset_t hangup;
  sigemptyset(&hangup);
  sigaddset(&hangup, SIGHUP);
  ::pthread_sigmask(SIG_UNBLOCK, &hangup, nullptr);
  char bytes[64];
  bool posted = false;
  for (;;) {
    ssize_t got = ::read(m_read_fd, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || m_stopping) return;
    // One re-read answers every hang-up until it starts: the re-read
    // unregisters the receiver, which ends this relay; hang-ups after that
    // wait for the next relay.
    if (!posted) posted = WinPostMsg(client, WM_REREADCONFIG, 0, 0) != FALSE;
  }
}

}  // namespace chordlet_hook
