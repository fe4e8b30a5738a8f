#include "action_harness.h"

#include <cstring>
#include <iomanip>
#include <set>

namespace chdl_test {

namespace {

constexpr const char* kSyncClass = "ChdlTestSync";
constexpr ULONG WM_RUN_WORK = WM_USER + 1;  // mp1: the work, mp2: its promise
constexpr ULONG WM_FLUSHED = WM_USER + 2;   // mp1: the promise to keep

struct Log {
  std::mutex mutex;
  std::vector<Received> messages;
};

Log& log() {
  static Log* instance = new Log;
  return *instance;
}

thread_local HAB program_hab = NULLHANDLE;

bool is_of_interest(ULONG msg) {
  switch (msg) {
    case WM_CONTEXTMENU:
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON2CLICK:
    case WM_CHAR:
    case WM_SYSCOMMAND:
    case WM_COMMAND:
      return true;
    default:
      return false;
  }
}

MRESULT recording_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (!is_of_interest(msg)) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  Received received{hwnd, msg, OS2_MP_ULONG(mp1), OS2_MP_ULONG(mp2), WinInSendMsg(program_hab) != FALSE};
  Log& l = log();
  std::lock_guard lock(l.mutex);
  l.messages.push_back(received);
  return nullptr;
}

MRESULT sync_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_RUN_WORK) {
    (*static_cast<const std::function<void()>*>(PVOIDFROMMP(mp1)))();
    static_cast<std::promise<void>*>(PVOIDFROMMP(mp2))->set_value();
    return nullptr;
  }
  if (msg == WM_FLUSHED) {
    static_cast<std::promise<void>*>(PVOIDFROMMP(mp1))->set_value();
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Received& r) {
  return out << "{hwnd 0x" << std::hex << r.hwnd << ", msg 0x" << r.msg << ", mp1 0x" << std::setw(8)
             << std::setfill('0') << r.mp1 << ", mp2 0x" << std::setw(8) << r.mp2 << std::dec << std::setfill(' ')
             << (r.sent ? ", sent}" : ", posted}");
}

std::vector<Received> received() {
  Log& l = log();
  std::lock_guard lock(l.mutex);
  return l.messages;
}

std::vector<Received> received_by(HWND hwnd) {
  std::vector<Received> selected;
  for (const Received& r : received()) {
    if (r.hwnd == hwnd) selected.push_back(r);
  }
  return selected;
}

void clear_received() {
  Log& l = log();
  std::lock_guard lock(l.mutex);
  l.messages.clear();
}

// ---------------------------------------------------------------- stand-in classes

std::string stand_in_class(const std::string& class_name) { return kStandInPrefix + class_name; }

std::string reported_class(const std::string& registered) {
  if (registered.rfind(kStandInPrefix, 0) == 0) return registered.substr(std::strlen(kStandInPrefix));
  return registered;
}

// ---------------------------------------------------------------- ProgramThread

ProgramThread::ProgramThread() {
  std::future<void> ready = m_ready.get_future();
  m_thread = std::thread([this] { main(); });
  ready.get();
}

ProgramThread::~ProgramThread() {
  WinPostMsg(m_sync, WM_QUIT, MPVOID, MPVOID);
  m_thread.join();
}

void ProgramThread::main() {
  m_hab = WinInitialize(0);
  m_hmq = WinCreateMsgQueue(m_hab, 0);
  program_hab = m_hab;
  WinRegisterClass(m_hab, kSyncClass, sync_proc, 0, 0);
  WinRegisterClass(m_hab, kRecordingClass, recording_proc, 0, 0);
  m_sync = WinCreateWindow(HWND_OBJECT, kSyncClass, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
  m_ready.set_value();
  QMSG qmsg{};
  while (WinGetMsg(m_hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(m_hab, &qmsg);
  // Children go with their parents; destroy only what still exists.
  for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
    if (WinIsWindow(m_hab, *it)) WinDestroyWindow(*it);
  }
  WinDestroyWindow(m_sync);
  WinDestroyMsgQueue(m_hmq);
  WinTerminate(m_hab);
}

void ProgramThread::run(const std::function<void()>& work) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  ASSERT_TRUE(WinPostMsg(m_sync, WM_RUN_WORK, MPFROMP(&work), MPFROMP(&done)));
  finished.get();
}

HWND ProgramThread::create(const std::string& class_name, HWND parent, LONG x, LONG y, LONG cx, LONG cy,
                           const std::string& text) {
  HWND hwnd = NULLHANDLE;
  run([&] {
    std::string registered = class_name;
    if (!WinRegisterClass(m_hab, registered.c_str(), recording_proc, 0, 0)) {
      registered = stand_in_class(class_name);
      WinRegisterClass(m_hab, registered.c_str(), recording_proc, 0, 0);
    }
    hwnd = WinCreateWindow(parent, registered.c_str(), text.c_str(), WS_VISIBLE, x, y, cx, cy, NULLHANDLE,
                           HWND_BOTTOM, 0, nullptr, nullptr);
    if (hwnd != NULLHANDLE) m_windows.push_back(hwnd);
  });
  EXPECT_NE(hwnd, NULLHANDLE) << "window of class " << class_name;
  return hwnd;
}

void ProgramThread::flush() {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  ASSERT_TRUE(WinPostMsg(m_sync, WM_FLUSHED, MPFROMP(&done), MPVOID));
  finished.get();
}

// ---------------------------------------------------------------- switch list

HSWITCH add_entry(HWND hwnd, const std::string& title, ULONG visibility, ULONG jump) {
  SWCNTRL control{};
  control.hwnd = hwnd;
  control.uchVisibility = visibility;
  control.fbJump = jump;
  control.bProgType = PROG_PM;
  std::memcpy(control.szSwtitle, title.data(), std::min(title.size(), sizeof control.szSwtitle - 1));
  const HSWITCH hswitch = WinAddSwitchEntry(&control);
  EXPECT_NE(hswitch, NULLHANDLE) << title;
  return hswitch;
}

// ---------------------------------------------------------------- action libraries

ActionLibrary::ActionLibrary(const std::string& file) {
  char failed[256] = {};
  const std::string path = std::string(CHORDLET_BIN_DIR) + "/" + file;
  const APIRET rc = DosLoadModule(failed, sizeof failed, path.c_str(), &m_module);
  EXPECT_EQ(rc, NO_ERROR) << path << " (" << failed << ")";
}

ActionLibrary::~ActionLibrary() {
  if (m_module != NULLHANDLE) DosFreeModule(m_module);
}

CHDL_ACTION ActionLibrary::entry(const std::string& name) const {
  PFN pfn = nullptr;
  EXPECT_EQ(DosQueryProcAddr(m_module, 0, name.c_str(), &pfn), NO_ERROR) << name;
  return reinterpret_cast<CHDL_ACTION>(reinterpret_cast<void*>(pfn));
}

void call_on_new_thread(CHDL_ACTION action, const std::vector<std::string>& args) {
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::thread([&] { action(static_cast<LONG>(args.size()), argv.data()); }).join();
}

void call_without_arguments(CHDL_ACTION action) {
  std::thread([&] { action(0, nullptr); }).join();
}

ActionLibrary& chdl_std() {
  static ActionLibrary* library = new ActionLibrary("chdl_std.so");
  return *library;
}

}  // namespace chdl_test
