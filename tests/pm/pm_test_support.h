// Shared pieces of the window-system tests: a recording window procedure and
// a comparison of what it saw with a table of expected messages.
#pragma once

#include <gtest/gtest.h>
#include <os2/pm.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pm_test {

// One message as a recording window procedure saw it.
struct Seen {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
  bool foreign;  // WinInSendMsg during the call
  std::thread::id thread;
};

// A row of an expected sequence. mp1/mp2 are compared when flagged.
enum : unsigned { kMsg = 0, kMp1 = 1, kMp2 = 2, kOptional = 4 };
struct Expected {
  ULONG msg;
  unsigned flags = kMsg;
  MPARAM mp1 = nullptr;
  MPARAM mp2 = nullptr;
};

// Everything the recording procedure of class kRecorderClass saw, across
// threads, plus per-message answers and an optional reaction.
class Recorder {
 public:
  static Recorder& instance();

  std::vector<Seen> take();  // and forget
  std::vector<Seen> seen();
  std::vector<Seen> seen_by(HWND hwnd);
  void clear();
  // What the procedure answers for msg instead of WinDefWindowProc.
  void answer(ULONG msg, MRESULT result);
  // Called for every message before the answer; a set result wins.
  using Reaction = std::function<bool(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& result)>;
  void react(Reaction reaction);
  void reset();  // log, answers and reaction

  static MRESULT window_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

 private:
  std::mutex m_mutex;
  std::vector<Seen> m_seen;
  std::map<ULONG, MRESULT> m_answers;
  Reaction m_reaction;
};

inline constexpr char kRecorderClass[] = "PmTestRecorder";

// Compares messages with a table, Wine style: rows in order, optional rows
// may be missing, nothing else may come in between or after.
void expect_sequence(const std::vector<Seen>& seen, const std::vector<Expected>& expected, const std::string& context);
std::vector<Seen> only(const std::vector<Seen>& seen, HWND hwnd);

// A thread with anchor block and queue; the recorder class registered; the
// queue (and so every window of the test) destroyed at the end.
class PmTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Dispatches everything waiting (sent, posted, paint, due timers); returns
  // the messages retrieved.
  std::vector<QMSG> pump();
  HWND create(HWND parent, ULONG style = WS_VISIBLE, ULONG id = 0, LONG cx = 100, LONG cy = 50,
              HWND owner = NULLHANDLE);
  ERRORID last_error() { return WinGetLastError(m_hab); }

  HAB m_hab = NULLHANDLE;
  HMQ m_hmq = NULLHANDLE;
};

inline ERRORID error_id(USHORT code) { return MAKEERRORID(SEVERITY_ERROR, code); }

// Pumps on the calling thread until pred() or the timeout (ms); true if pred
// held. Only a fault reaches the default timeout.
bool pump_until(HAB hab, const std::function<bool()>& pred, int timeout_ms = 30000);

}  // namespace pm_test
