// Turns SIGHUP into WM_REREADCONFIG for the receiver's client window. A
// small thread posts the message, so the window system is never called from
// a signal handler. The relay thread keeps SIGHUP blocked and reads it from a
// signal descriptor; a thread of the program that does not block it meets a
// handler that only writes a byte to the relay's pipe. A program that keeps
// SIGHUP blocked everywhere (chordlet does from its start) holds hang-ups
// while no relay runs, from its start and during each re-read, and gets one
// re-read for them when the next relay starts. A relay posts
// WM_REREADCONFIG once: the receiver's re-read unregisters it (ending the
// relay) and registers again (starting the next), so a burst of hang-ups
// gives one re-read, not one each.
#pragma once

#include <os2/os2.h>

#include <signal.h>

#include <atomic>
#include <thread>

namespace chordlet_hook {

class HangupRelay {
 public:
  HangupRelay() = default;
  ~HangupRelay() { stop(); }
  HangupRelay(const HangupRelay&) = delete;
  HangupRelay& operator=(const HangupRelay&) = delete;

  bool start(HWND client);
  // Removes the handler. A hang-up that arrives afterwards, in the middle of
  // a re-read or at the end, never ends the process: it is held where the
  // program keeps SIGHUP blocked (for the next relay), or ignored.
  void stop();

 private:
  static void on_signal(int signal_number);
  void run(HWND client);
  void close_descriptors();

  static std::atomic<int> s_write_fd;
  int m_read_fd = -1;
  int m_write_fd = -1;
  int m_signal_fd = -1;
  std::atomic<bool> m_stopping{false};
  std::thread m_thread;
  struct sigaction m_previous {};
  bool m_running = false;
};

}  // namespace chordlet_hook
