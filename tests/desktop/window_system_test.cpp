// The memory desktop together with the window system: keys from a FIFO reach
// an HK_INPUT hook, a switch to a program activates its frame, and SIGTERM
// closes the main frame so that the message loop ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <os2/pm.h>
#include <os2/testing/memory_desktop.h>
#include <os2/testing/pm_testing.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include "desktop_test_support.h"

namespace {

using desktop_test::eventually;
using desktop_test::ScopedVariable;
using desktop_test::TemporaryFolder;

std::mutex g_hook_mutex;
std::vector<QMSG> g_hooked;
std::vector<std::thread::id> g_hook_threads;

BOOL record_hook(HAB /*hab*/, PQMSG message, ULONG /*fs*/) {
  std::lock_guard lock(g_hook_mutex);
  g_hooked.push_back(*message);
  g_hook_threads.push_back(std::this_thread::get_id());
  return TRUE;  // swallowed: no window sees the keys
}

// WinSetHook takes the hook as a plain procedure address.
PFN hook_address() { return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(record_hook)); }

size_t hooked_count() {
  std::lock_guard lock(g_hook_mutex);
  return g_hooked.size();
}

void write_key(int fd, uint16_t code, int32_t value) {
  input_event events[2]{};
  events[0].type = EV_KEY;
  events[0].code = code;
  events[0].value = value;
  events[1].type = EV_SYN;
  ASSERT_EQ(::write(fd, events, sizeof events), static_cast<ssize_t>(sizeof events));
}

constexpr std::chrono::milliseconds kDefaultGrace{5000};

std::vector<int> hooked_scan_codes() {
  std::lock_guard lock(g_hook_mutex);
  std::vector<int> codes;
  for (const QMSG& message : g_hooked) codes.push_back(CHAR4FROMMP(message.mp1));
  return codes;
}

class WithWindowSystem : public testing::Test {
 protected:
  void SetUp() override {
    m_hab = WinInitialize(0);
    ASSERT_NE(m_hab, NULLHANDLE);
    m_hmq = WinCreateMsgQueue(m_hab, 0);
    ASSERT_NE(m_hmq, NULLHANDLE);
    os2::testing::reset_switch_list();
    os2::testing::reset_keyboard_state();
    std::lock_guard lock(g_hook_mutex);
    g_hooked.clear();
    g_hook_threads.clear();
  }
  void TearDown() override {
    os2::testing::set_keyboard_grace_period(kDefaultGrace);
    WinDestroyMsgQueue(m_hmq);
    WinTerminate(m_hab);
  }

  HAB m_hab = NULLHANDLE;
  HMQ m_hmq = NULLHANDLE;
};

TEST_F(WithWindowSystem, KeysFromAFifoReachTheSystemInputHook) {
  TemporaryFolder folder;
  const auto fifo = folder.path() / "keys";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ScopedVariable keyboard("OS2_KEYBOARD", fifo.string());

  EXPECT_FALSE(os2::testing::keyboard_started());
  ASSERT_TRUE(WinSetHook(m_hab, NULLHANDLE, HK_INPUT, hook_address(), 0));
  EXPECT_TRUE(os2::testing::keyboard_started());

  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  write_key(writer, 125, 1);  // left logo key
  write_key(writer, 125, 0);
  ::close(writer);
  ASSERT_TRUE(eventually([] { return hooked_count() == 2; }));
  {
    std::lock_guard lock(g_hook_mutex);
    EXPECT_EQ(g_hooked[0].msg, ULONG{WM_CHAR});
    EXPECT_EQ(LONGFROMMP(g_hooked[0].mp1), LONG{KC_SCANCODE | 1 << 16 | 126 << 24});
    EXPECT_EQ(ULONG(LONGFROMMP(g_hooked[1].mp1)),
              ULONG{KC_SCANCODE | KC_KEYUP | KC_PREVDOWN | KC_LONEKEY} | 1u << 16 | 126u << 24);
    EXPECT_NE(g_hook_threads[0], std::this_thread::get_id());  // the reader's thread
  }

  // Fed keys run the hook on the feeding thread.
  EXPECT_TRUE(os2::testing::feed_key_event(30, 1));
  {
    std::lock_guard lock(g_hook_mutex);
    ASSERT_EQ(g_hooked.size(), 3u);
    EXPECT_EQ(CHAR4FROMMP(g_hooked[2].mp1), 30);
    EXPECT_EQ(g_hook_threads[2], std::this_thread::get_id());
  }
  os2::testing::feed_key_event(30, 0);

  // Without a grace period the keyboard stops with the last release.
  os2::testing::set_keyboard_grace_period(std::chrono::milliseconds(0));
  ASSERT_TRUE(WinReleaseHook(m_hab, NULLHANDLE, HK_INPUT, hook_address(), 0));
  EXPECT_FALSE(os2::testing::keyboard_started());
  EXPECT_TRUE(eventually([] { return os2::testing::keyboard_reader_threads() == 0; }));
}

MRESULT client_procedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefWindowProc(hwnd, msg, mp1, mp2); }

HWND create_main_frame(HAB hab, const char* title) {
  static const bool registered = WinRegisterClass(hab, "DesktopTestClient", client_procedure, 0, 0) != FALSE;
  EXPECT_TRUE(registered);
  ULONG flags = FCF_TITLEBAR | FCF_TASKLIST;
  HWND client = NULLHANDLE;
  return WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "DesktopTestClient", title, 0, NULLHANDLE, 0, &client);
}

// A program replacing its hook: the keyboard stays open (a FIFO writer never
// sees it closed), and keys typed while no hook is installed reach the next
// hook, in order, before any later key.
TEST_F(WithWindowSystem, KeysTypedWhileTheHookIsReplacedReachTheNextHookInOrder) {
  TemporaryFolder folder;
  const auto fifo = folder.path() / "keys";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ScopedVariable keyboard("OS2_KEYBOARD", fifo.string());
  os2::testing::set_keyboard_grace_period(std::chrono::seconds(60));
  const HWND frame = create_main_frame(m_hab, "Focus");
  WinSetFocus(HWND_DESKTOP, frame);

  ASSERT_TRUE(WinSetHook(m_hab, NULLHANDLE, HK_INPUT, hook_address(), 0));
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  write_key(writer, 2, 1);  // scan code 2
  write_key(writer, 2, 0);
  ASSERT_TRUE(eventually([] { return hooked_count() == 2; }));

  ASSERT_TRUE(WinReleaseHook(m_hab, NULLHANDLE, HK_INPUT, hook_address(), 0));
  EXPECT_TRUE(os2::testing::keyboard_started());
  EXPECT_EQ(os2::testing::keyboard_reader_threads(), 1);
  for (const uint16_t code : {30, 31}) {  // scan codes 30, 31
    EXPECT_TRUE(os2::testing::feed_key_event(code, 1));
    EXPECT_TRUE(os2::testing::feed_key_event(code, 0));
  }
  EXPECT_EQ(hooked_count(), 2u) << "held, not handed to anyone";
  QMSG posted{};
  EXPECT_FALSE(WinPeekMsg(m_hab, &posted, NULLHANDLE, WM_CHAR, WM_CHAR, PM_REMOVE)) << "nor to the focus window";

  ASSERT_TRUE(WinSetHook(m_hab, NULLHANDLE, HK_INPUT, hook_address(), 0));
  ASSERT_TRUE(eventually([] { return hooked_count() == 6; }));
  write_key(writer, 32, 1);  // through the same FIFO, never closed: scan code 32
  ASSERT_TRUE(eventually([] { return hooked_count() == 7; }));
  EXPECT_EQ(hooked_scan_codes(), (std::vector<int>{2, 2, 30, 30, 31, 31, 32}));
  write_key(writer, 32, 0);
  ASSERT_TRUE(eventually([] { return hooked_count() == 8; }));
  ::close(writer);

  os2::testing::set_keyboard_grace_period(std::chrono::milliseconds(0));
  ASSERT_TRUE(WinReleaseHook(m_hab, NULLHANDLE, HK_INPUT, hook_address(), 0));
  EXPECT_FALSE(os2::testing::keyboard_started());
  WinDestroyWindow(frame);
}

// When no hook comes back within the grace period, reading stops and the
// held keys are dropped: the next hook sees only what comes after.
TEST_F(WithWindowSystem, HeldKeysGoWhenNoHookComesBackInTime) {
  ScopedVariable keyboard("OS2_KEYBOARD", "");
  os2::testing::set_keyboard_grace_period(std::chrono::milliseconds(50));
  ASSERT_TRUE(WinSetHook(m_hab, NULLHANDLE, HK_INPUT, hook_address(), 0));
  ASSERT_TRUE(WinReleaseHook(m_hab, NULLHANDLE, HK_INPUT, hook_address(), 0));
  EXPECT_TRUE(os2::testing::feed_key_event(30, 1));
  EXPECT_TRUE(os2::testing::feed_key_event(30, 0));
  ASSERT_TRUE(eventually([] { return !os2::testing::keyboard_started(); }));
  ASSERT_TRUE(WinSetHook(m_hab, NULLHANDLE, HK_INPUT, hook_address(), 0));
  EXPECT_TRUE(os2::testing::feed_key_event(31, 1));
  EXPECT_EQ(hooked_scan_codes(), (std::vector<int>{31}));
  os2::testing::feed_key_event(31, 0);
  os2::testing::set_keyboard_grace_period(std::chrono::milliseconds(0));
  ASSERT_TRUE(WinReleaseHook(m_hab, NULLHANDLE, HK_INPUT, hook_address(), 0));
}

TEST_F(WithWindowSystem, SwitchingToAProgramActivatesItsFrame) {
  const HWND first = create_main_frame(m_hab, "First");
  const HWND second = create_main_frame(m_hab, "Second");
  ASSERT_NE(first, NULLHANDLE);
  ASSERT_NE(second, NULLHANDLE);
  ASSERT_TRUE(WinSetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE));
  ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), second);
  const HSWITCH entry = WinQuerySwitchHandle(first, 0);
  ASSERT_NE(entry, NULLHANDLE);
  EXPECT_EQ(WinSwitchToProgram(entry), 0u);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), first);
  WinDestroyWindow(first);
  WinDestroyWindow(second);
}

TEST_F(WithWindowSystem, TerminationSignalEndsTheMessageLoop) {
  const HWND frame = create_main_frame(m_hab, "Daemon");
  ASSERT_NE(frame, NULLHANDLE);
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  // WM_CLOSE arrives; the default procedure answers it with WM_QUIT.
  QMSG message{};
  bool closed = false;
  const ULONG watchdog = WinStartTimer(m_hab, NULLHANDLE, 1, 30000);  // only a fault waits this long
  while (WinGetMsg(m_hab, &message, NULLHANDLE, 0, 0)) {
    if (message.msg == WM_CLOSE && message.hwnd == frame) closed = true;
    if (message.msg == WM_TIMER) break;
    WinDispatchMsg(m_hab, &message);
  }
  WinStopTimer(m_hab, NULLHANDLE, watchdog);
  EXPECT_TRUE(closed);
  EXPECT_EQ(message.msg, ULONG{WM_QUIT});
  WinDestroyWindow(frame);
}

}  // namespace
