// The hook module chordlet.dll on its own: the receiver registration seen
// across processes, the key hook and the hang-up relay.
#include <gtest/gtest.h>
#include <os2/os2.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chdl/chdl.h>

#include <csignal>
#include <string>

#include "support.h"

namespace {

using RegisterTarget = LONG (*)(HWND);
using InputHook = BOOL (*)(HAB, PQMSG, ULONG);

std::string LockPath(const std::string& dir) { return dir + "/chordlet.memory.nodisplay.lock"; }

// A child process that holds the lock file, as another chordlet would.
pid_t HoldLockInChild(const std::string& path) {
  int ready[2];
  EXPECT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    char ok = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? '1' : '0';
    ssize_t written = ::write(ready[1], &ok, 1);
    (void)written;
    ::pause();
    ::_exit(0);
  }
  char ok = 0;
  EXPECT_EQ(::read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, '1');
  ::close(ready[0]);
  ::close(ready[1]);
  return child;
}

// A client window that records what reaches it.
ULONG g_lastKeyEvent = 0;
int g_rereads = 0;
LONG g_reply = TRUE;

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_KEYEVENT) {
    g_lastKeyEvent = OS2_MP_ULONG(mp1);
    return MRFROMLONG(g_reply);
  }
  if (msg == WM_REREADCONFIG) {
    ++g_rereads;
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class HookModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LIBPATH", CHORDLET_BIN_DIR, 1);
    ::setenv("XDG_RUNTIME_DIR", m_dir.path().c_str(), 1);
    ::setenv("OS2_DESKTOP", "memory", 1);
    ::unsetenv("DISPLAY");
    char failed[256] = "";
    ASSERT_EQ(DosLoadModule(failed, sizeof failed, "chordlet.dll", &m_hmod), NO_ERROR) << failed;
    PFN address = nullptr;
    ASSERT_EQ(DosQueryProcAddr(m_hmod, 0, "chdlRegisterTarget", &address), NO_ERROR);
    m_register = reinterpret_cast<RegisterTarget>(reinterpret_cast<void*>(address));
    ASSERT_EQ(DosQueryProcAddr(m_hmod, 0, "chdlHook", &address), NO_ERROR);
    m_hook = reinterpret_cast<InputHook>(reinterpret_cast<void*>(address));
  }
  void TearDown() override {
    if (m_register != nullptr) m_register(NULLHANDLE);
    if (m_hmod != NULLHANDLE) DosFreeModule(m_hmod);
  }
  chordlet_test::TempDir m_dir;
  HMODULE m_hmod = NULLHANDLE;
  RegisterTarget m_register = nullptr;
  InputHook m_hook = nullptr;
};

TEST_F(HookModuleTest, OneReceiverPerProcess) {
  EXPECT_EQ(m_register(0x1234), 0);
  EXPECT_NE(m_register(0x5678), 0);
  EXPECT_EQ(m_register(NULLHANDLE), 0);
  EXPECT_EQ(m_register(0x5678), 0);
  EXPECT_EQ(chordlet_test::ReadFile(LockPath(m_dir.path())), std::to_string(::getpid()) + "\n");
}

TEST_F(HookModuleTest, AReceiverOfAnotherProcessRefusesUntilThatProcessDies) {
  pid_t child = HoldLockInChild(LockPath(m_dir.path()));
  EXPECT_NE(m_register(0x1234), 0);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(m_register(0x1234), 0);  // no stale lock
}

TEST_F(HookModuleTest, OtherDesktopsHaveTheirOwnReceiver) {
  pid_t child = HoldLockInChild(LockPath(m_dir.path()));
  ::setenv("DISPLAY", ":7", 1);
  EXPECT_EQ(m_register(0x1234), 0);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST_F(HookModuleTest, KeysGoToTheClientAndHangUpsBecomeReReads) {
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  ASSERT_NE(hmq, NULLHANDLE);
  ASSERT_TRUE(WinRegisterClass(hab, "HookTestClient", ClientProc, 0, 0));
  ULONG flags = FCF_TITLEBAR;
  HWND client = NULLHANDLE;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "HookTestClient", "Hook test", 0, NULLHANDLE, 0, &client);
  ASSERT_NE(frame, NULLHANDLE);
  ASSERT_EQ(m_register(frame), 0);

  QMSG key{};
  key.msg = WM_CHAR;
  key.mp1 = MPFROMLONG((32u << 24) | (1u << 16) | KC_SCANCODE | KC_KEYUP | KC_LONEKEY);
  g_reply = TRUE;
  EXPECT_EQ(m_hook(hab, &key, PM_REMOVE), TRUE);
  EXPECT_EQ(g_lastKeyEvent, (32u << 24) | (1u << 16) | KC_SCANCODE | KC_KEYUP | KC_LONEKEY);
  g_reply = FALSE;
  EXPECT_EQ(m_hook(hab, &key, PM_REMOVE), FALSE);
  QMSG other{};
  other.msg = WM_BUTTON1DOWN;
  g_lastKeyEvent = 0;
  EXPECT_EQ(m_hook(hab, &other, PM_REMOVE), FALSE);
  EXPECT_EQ(g_lastKeyEvent, 0u);

  g_rereads = 0;
  ::raise(SIGHUP);
  WinStartTimer(hab, client, 1, 30000);  // only a fault waits this long
  QMSG qmsg{};
  while (g_rereads == 0 && WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
    if (qmsg.msg == WM_TIMER) break;
    WinDispatchMsg(hab, &qmsg);
  }
  EXPECT_EQ(g_rereads, 1);

  // Forgotten: no more keys, and a hang-up no longer ends the process.
  EXPECT_EQ(m_register(NULLHANDLE), 0);
  g_lastKeyEvent = 0;
  EXPECT_EQ(m_hook(hab, &key, PM_REMOVE), FALSE);
  EXPECT_EQ(g_lastKeyEvent, 0u);
  ::raise(SIGHUP);
  WinDestroyWindow(frame);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}

}  // namespace
