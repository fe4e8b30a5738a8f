// The stage for action tests: "programs" with windows on threads of their
// own, a log of the messages their windows receive, switch-list entries, and
// the action libraries called the way chordlet calls them (on a fresh thread
// without a message queue).
#pragma once

#include <chdl/chdl.h>
#include <gtest/gtest.h>
#include <os2/dos.h>
#include <os2/pm.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace chdl_test {

// A message as a window procedure received it; mp1 and mp2 as their 32 bits.
struct Received {
  HWND hwnd = NULLHANDLE;
  ULONG msg = 0;
  ULONG mp1 = 0;
  ULONG mp2 = 0;
  bool sent = false;  // WinInSendMsg: sent from another thread, not posted

  bool operator==(const Received&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Received& received);

// Builds the expected mp halves as the tables give them.
constexpr ULONG halves(USHORT low, USHORT high) { return static_cast<ULONG>(low) | (static_cast<ULONG>(high) << 16); }

// Every message of interest that a recording window received, in order.
std::vector<Received> received();
std::vector<Received> received_by(HWND hwnd);
void clear_received();

// The class of every recording window; tests register more class names
// ("Shield", "#68", ...) with the same procedure.
inline constexpr const char* kRecordingClass = "ChdlTestWindow";

// The window system keeps names beginning with '#' for its built-in classes,
// but the volume control's keys go to a window of class "#68". Such a class is
// registered under a stand-in name, and the test's WinQueryClassName (in
// call_log.cpp) reports the name the test asked for.
inline constexpr const char* kStandInPrefix = "chdl-test-class:";
std::string stand_in_class(const std::string& class_name);
std::string reported_class(const std::string& registered);

// A program: one thread with its own anchor block, message queue and message
// loop, owning the windows created through it.
class ProgramThread {
 public:
  ProgramThread();
  ~ProgramThread();
  ProgramThread(const ProgramThread&) = delete;
  ProgramThread& operator=(const ProgramThread&) = delete;

  // Runs work on the program's thread and waits for it.
  void run(const std::function<void()>& work);
  // A recording window of the class (registered on first use).
  HWND create(const std::string& class_name, HWND parent = HWND_DESKTOP, LONG x = 0, LONG y = 0, LONG cx = 100,
              LONG cy = 100, const std::string& text = "");
  // Returns once every message posted to the program's windows before the
  // call has been handled.
  void flush();

 private:
  void main();

  std::thread m_thread;
  HAB m_hab = NULLHANDLE;
  HMQ m_hmq = NULLHANDLE;
  HWND m_sync = NULLHANDLE;
  std::vector<HWND> m_windows;
  std::promise<void> m_ready;
};

// Adds a switch-list entry for the window.
HSWITCH add_entry(HWND hwnd, const std::string& title, ULONG visibility = SWL_VISIBLE, ULONG jump = SWL_JUMPABLE);

// An action library loaded from build/bin for the whole test program.
class ActionLibrary {
 public:
  explicit ActionLibrary(const std::string& file);
  ~ActionLibrary();
  ActionLibrary(const ActionLibrary&) = delete;
  ActionLibrary& operator=(const ActionLibrary&) = delete;

  HMODULE handle() const { return m_module; }
  // The entry point by name (fails the test when missing).
  CHDL_ACTION entry(const std::string& name) const;

 private:
  HMODULE m_module = NULLHANDLE;
};

// Calls the action on a new thread without a message queue, as chordlet's
// action threads do; argv is followed by a null pointer.
void call_on_new_thread(CHDL_ACTION action, const std::vector<std::string>& args);
// The same with argc 0 and a null argv.
void call_without_arguments(CHDL_ACTION action);

// Shared by every test of the program: loaded once, never freed.
ActionLibrary& chdl_std();

}  // namespace chdl_test
