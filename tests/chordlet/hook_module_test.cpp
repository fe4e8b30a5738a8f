// The hook module chordlet.dll on its own: the receiver registration seen
// across processes, the key hook and the hang-up relay.
#include <gtest/gtest.h>
#include <os2/os2.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chdl/chdl.h>
#include <os2/desktop_identity.h>

#include <csignal>
#include <functional>
#include <string>

#include "hook/target_lock.h"
#include "support.h"

namespace {

using RegisterTarget = LONG (*)(HWND);
using InputHook = BOOL (*)(HAB, PQMSG, ULONG);

// The lock file of this process's desktop, as the module names it.
std::string LockPath() { return chordlet_hook::TargetLock().path(os2::desktop_identity()); }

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
    ::setenv("LIBPATH", CHORDLET_TEST_LIBPATH, 1);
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
  EXPECT_EQ(chordlet_test::ReadFile(LockPath()), std::to_string(::getpid()) + "\n");
}

TEST_F(HookModuleTest, AReceiverOfAnotherProcessRefusesUntilThatProcessDies) {
  pid_t child = HoldLockInChild(LockPath());
  EXPECT_NE(m_register(0x1234), 0);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(m_register(0x1234), 0);  // no stale lock
}

// The memory desktop is one per runtime folder, whatever DISPLAY says.
TEST_F(HookModuleTest, OtherRuntimeFoldersHaveTheirOwnReceiver) {
  pid_t child = HoldLockInChild(LockPath());
  ::setenv("DISPLAY", ":7", 1);
  EXPECT_NE(m_register(0x1234), 0);
  chordlet_test::TempDir otherSession;
  ::setenv("XDG_RUNTIME_DIR", otherSession.path().c_str(), 1);
  EXPECT_EQ(m_register(0x1234), 0);
  EXPECT_EQ(m_register(NULLHANDLE), 0);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(TargetLockName, PlainPartForPeopleAndAHashOfTheWholeIdentity) {
  using chordlet_hook::TargetLock;
  EXPECT_EQ(TargetLock::file_name_part("memory:/run/user/1000").substr(0, 22), "memory__run_user_1000-");
  // Texts that read the same once sanitised still get different names.
  EXPECT_NE(TargetLock::file_name_part("x11:a/b"), TargetLock::file_name_part("x11:a_b"));
  const std::string hostile = std::string("../../etc/passwd\n") + std::string(300, 'z');
  const std::string name = TargetLock::file_name_part(hostile);
  EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_"),
            std::string::npos);
  EXPECT_LE(name.size(), 64u);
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

  // Runs the message loop until `until` holds or the time is up.
  auto pump = [&](ULONG ms, const std::function<bool()>& until) {
    WinStartTimer(hab, client, 1, ms);
    QMSG qmsg{};
    while (!until() && WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
      if (qmsg.msg == WM_TIMER) break;
      WinDispatchMsg(hab, &qmsg);
    }
    WinStopTimer(hab, client, 1);
  };
  g_rereads = 0;
  ::raise(SIGHUP);
  pump(30000, [] { return g_rereads > 0; });  // only a fault waits this long
  EXPECT_EQ(g_rereads, 1);

  // Until the receiver re-reads (forgets and registers again), more
  // hang-ups ask for nothing more: a burst gives one re-read.
  for (int i = 0; i < 50; ++i) ::raise(SIGHUP);
  pump(300, [] { return false; });
  EXPECT_EQ(g_rereads, 1);
  EXPECT_EQ(m_register(NULLHANDLE), 0);
  ASSERT_EQ(m_register(frame), 0);
  for (int i = 0; i < 50; ++i) ::raise(SIGHUP);
  pump(30000, [] { return g_rereads > 1; });
  pump(300, [] { return false; });
  EXPECT_EQ(g_rereads, 2);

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
