#include "pm_test_support.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <utility>

namespace pm_test {
namespace {

const char* message_name(ULONG msg) {
  switch (msg) {
    case WM_CREATE: return "WM_CREATE";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_SHOW: return "WM_SHOW";
    case WM_MOVE: return "WM_MOVE";
    case WM_SIZE: return "WM_SIZE";
    case WM_ACTIVATE: return "WM_ACTIVATE";
    case WM_SETFOCUS: return "WM_SETFOCUS";
    case WM_COMMAND: return "WM_COMMAND";
    case WM_SYSCOMMAND: return "WM_SYSCOMMAND";
    case WM_HELP: return "WM_HELP";
    case WM_PAINT: return "WM_PAINT";
    case WM_TIMER: return "WM_TIMER";
    case WM_CLOSE: return "WM_CLOSE";
    case WM_QUIT: return "WM_QUIT";
    case WM_CONTROL: return "WM_CONTROL";
    case WM_DRAWITEM: return "WM_DRAWITEM";
    case WM_MEASUREITEM: return "WM_MEASUREITEM";
    case WM_CHAR: return "WM_CHAR";
    default: return nullptr;
  }
}

std::string describe(ULONG msg, MPARAM mp1, MPARAM mp2) {
  std::ostringstream out;
  if (const char* name = message_name(msg)) {
    out << name;
  } else {
    out << "0x" << std::hex << msg;
  }
  out << std::hex << " (" << OS2_MP_ULONG(mp1) << ", " << OS2_MP_ULONG(mp2) << ")";
  return out.str();
}

}  // namespace

Recorder& Recorder::instance() {
  static Recorder* recorder = new Recorder;
  return *recorder;
}

std::vector<Seen> Recorder::take() {
  std::lock_guard lock(m_mutex);
  return std::exchange(m_seen, {});
}

std::vector<Seen> Recorder::seen() {
  std::lock_guard lock(m_mutex);
  return m_seen;
}

std::vector<Seen> Recorder::seen_by(HWND hwnd) { return only(seen(), hwnd); }

void Recorder::clear() {
  std::lock_guard lock(m_mutex);
  m_seen.clear();
}

void Recorder::answer(ULONG msg, MRESULT result) {
  std::lock_guard lock(m_mutex);
  m_answers[msg] = result;
}

void Recorder::react(Reaction reaction) {
  std::lock_guard lock(m_mutex);
  m_reaction = std::move(reaction);
}

void Recorder::reset() {
  std::lock_guard lock(m_mutex);
  m_seen.clear();
  m_answers.clear();
  m_reaction = nullptr;
}

MRESULT Recorder::window_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Recorder& self = instance();
  Reaction reaction;
  std::optional<MRESULT> answer;
  {
    std::lock_guard lock(self.m_mutex);
    self.m_seen.push_back({hwnd, msg, mp1, mp2, WinInSendMsg(NULLHANDLE) != FALSE, std::this_thread::get_id()});
    reaction = self.m_reaction;
    if (auto found = self.m_answers.find(msg); found != self.m_answers.end()) answer = found->second;
  }
  MRESULT result = nullptr;
  if (reaction && reaction(hwnd, msg, mp1, mp2, result)) return result;
  if (answer) return *answer;
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::vector<Seen> only(const std::vector<Seen>& seen, HWND hwnd) {
  std::vector<Seen> result;
  for (const Seen& entry : seen) {
    if (entry.hwnd == hwnd) result.push_back(entry);
  }
  return result;
}

void expect_sequence(const std::vector<Seen>& seen, const std::vector<Expected>& expected,
                     const std::string& context) {
  std::ostringstream trace;
  trace << context << "\n  seen:";
  for (const Seen& entry : seen) trace << "\n    " << describe(entry.msg, entry.mp1, entry.mp2);
  trace << "\n  expected:";
  for (const Expected& row : expected) {
    trace << "\n    " << describe(row.msg, row.mp1, row.mp2) << ((row.flags & kOptional) != 0 ? " optional" : "");
  }
  size_t at = 0;
  for (const Expected& row : expected) {
    bool same = at < seen.size() && seen[at].msg == row.msg &&
                ((row.flags & kMp1) == 0 || seen[at].mp1 == row.mp1) &&
                ((row.flags & kMp2) == 0 || seen[at].mp2 == row.mp2);
    if (same) {
      ++at;
    } else if ((row.flags & kOptional) == 0) {
      ADD_FAILURE() << "missing or different " << describe(row.msg, row.mp1, row.mp2) << "\n" << trace.str();
      return;
    }
  }
  if (at != seen.size()) ADD_FAILURE() << "unexpected messages at the end\n" << trace.str();
}

void PmTest::SetUp() {
  // No real keyboard in the tests: an empty OS2_KEYBOARD names no device.
  ::setenv("OS2_KEYBOARD", "", 1);
  ::setenv("OS2_DESKTOP", "memory", 1);
  m_hab = WinInitialize(0);
  ASSERT_NE(m_hab, NULLHANDLE);
  m_hmq = WinCreateMsgQueue(m_hab, 0);
  ASSERT_NE(m_hmq, NULLHANDLE);
  ASSERT_TRUE(WinRegisterClass(m_hab, kRecorderClass, Recorder::window_proc, CS_SIZEREDRAW, 0));
  Recorder::instance().reset();
  WinGetLastError(m_hab);
}

void PmTest::TearDown() {
  Recorder::instance().reset();
  EXPECT_TRUE(WinDestroyMsgQueue(m_hmq));
  EXPECT_TRUE(WinTerminate(m_hab));
  Recorder::instance().reset();
}

std::vector<QMSG> PmTest::pump() {
  std::vector<QMSG> retrieved;
  QMSG qmsg;
  while (WinPeekMsg(m_hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE)) {
    retrieved.push_back(qmsg);
    WinDispatchMsg(m_hab, &qmsg);
  }
  return retrieved;
}

HWND PmTest::create(HWND parent, ULONG style, ULONG id, LONG cx, LONG cy, HWND owner) {
  return WinCreateWindow(parent, kRecorderClass, "", style, 0, 0, cx, cy, owner, HWND_TOP, id, nullptr, nullptr);
}

bool pump_until(HAB hab, const std::function<bool()>& pred, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  QMSG qmsg;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE)) {
      WinDispatchMsg(hab, &qmsg);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

}  // namespace pm_test
