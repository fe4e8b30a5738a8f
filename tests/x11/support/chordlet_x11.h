// The built chordlet run as a process on a test's display (OS2_DESKTOP=x11):
// its profile written with prfedit from text, the calls of the test action
// library chdl_record read back, and a fence that tells when every action
// started by earlier keys has finished, so a test can also check that an
// action did not run.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "x_session.h"
#include "xtest_injector.h"

namespace x11_test {

// One line of chdl_record's file: entry, thread id, arguments.
struct ActionCall {
  std::string entry;
  pid_t thread = 0;
  std::vector<std::string> args;
  std::string text() const;  // "Entry(arg, arg)"
};

class ChordletX11 {
 public:
  // The key that the profile binds to Record('probe'); tests leave it alone.
  static constexpr uint8_t kProbeKeycode = keycode::kF12;

  // profile: prfedit's text form. A line "F12 = \"Record('probe')\"" in
  // [KEYS] and "Record = \"chdl_record, Record\"" in [PLUGINS] are added.
  ChordletX11(XSession& session, const std::string& profile);
  ~ChordletX11();
  ChordletX11(const ChordletX11&) = delete;
  ChordletX11& operator=(const ChordletX11&) = delete;

  // Starts chordlet and waits until it runs actions for injected keys.
  // False (with the reason in errors()) when it ended or never reacted.
  bool start();
  // Another chordlet in the same folder and environment (a second copy),
  // not waited for; its event log, standard output and error are the files
  // named name + ".events.log", ".stdout.txt", ".stderr.txt".
  ChildProcess spawn_another(const std::string& name) const;
  // Every Record (and other chdl_record) call so far, probes left out.
  std::vector<ActionCall> calls() const;
  std::vector<std::string> call_texts() const;
  // Waits until at least count calls (probes left out) were recorded.
  bool wait_for_calls(size_t count) const;
  // Injects the probe key until its action has run, then waits until every
  // action thread has ended: all actions of keys injected before are in calls().
  bool fence();
  // SIGTERM; the exit code (-1: had to be killed).
  int stop();
  // Waits for an end the program chose itself; the exit code, or nullopt
  // when it still runs after the time. start() may then run it again with
  // the profile as it left it.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout) { return m_process.wait_for_exit(timeout); }

  pid_t pid() const { return m_process.pid(); }
  // Standard error and output, and how the program ended if it did.
  std::string errors();
  std::string file(const std::string& name) const { return m_dir + "/" + name; }
  XTestInjector& injector() { return m_injector; }

 private:
  ChildProcess spawn(const std::string& events, const std::string& out, const std::string& err) const;
  std::vector<ActionCall> all_calls() const;
  int thread_count() const;
  bool thread_alive(pid_t thread) const;
  bool probe_and_settle();

  XSession& m_session;
  std::string m_dir;
  ChildProcess m_process;
  XTestInjector m_injector;
  int m_idle_threads = 0;
  size_t m_probes_seen = 0;
};

}  // namespace x11_test
