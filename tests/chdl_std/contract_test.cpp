// The entry-point contract of every action of chdl_std: a null argv with argc
// 0, a thread that already owns a queue, the queue gone after the call, and
// concurrent calls sharing one argument array.
#include <atomic>
#include <cstring>

#include "action_fixture.h"
#include "object_test_support.h"

namespace {

using chdl_test::ActionTest;
using chdl_test::add_entry;

const std::vector<const char*> kActions = {"SwitchTo",       "WindowList", "DesktopMenu", "ContextMenu",
                                           "WarpCenterMenu", "OpenObject", "Volume",      "MinimizeAll"};

class ContractTest : public ActionTest {
 protected:
  ContractTest() : m_objects_env("OS2_OBJECTS", m_dir / "objects.ini") {}

  void add_desktop() {
    m_desktop = m_program.create(chdl_test::kRecordingClass);
    add_entry(m_desktop, "Desktop");
  }

  object_test::TempDir m_dir;
  object_test::ScopedEnv m_objects_env;
  HWND m_desktop = NULLHANDLE;
};

TEST_F(ContractTest, ArgcZeroWithNullArgvIsSafeForEveryAction) {
  add_desktop();
  for (const char* name : kActions) {
    SCOPED_TRACE(name);
    call_log::clear();
    chdl_test::call_without_arguments(chdl_test::chdl_std().entry(name));
    m_program.flush();
    if (std::strcmp(name, "SwitchTo") != 0) expect_queue_kept();
    expect_enumerations_ended();
  }
}

// On its own thread (as chordlet calls it) the queue is created for the call
// and gone afterwards: the thread can create one again.
TEST_F(ContractTest, QueueIsGoneAfterTheCall) {
  add_desktop();
  for (const char* name : kActions) {
    SCOPED_TRACE(name);
    const CHDL_ACTION action = chdl_test::chdl_std().entry(name);
    std::thread([&] {
      char title[] = "Desktop";
      char* argv[] = {title, nullptr};
      action(1, argv);
      const HMQ hmq = WinCreateMsgQueue(WinQueryAnchorBlock(HWND_DESKTOP), 0);
      EXPECT_NE(hmq, NULLHANDLE) << "the action left a queue behind";
      if (hmq != NULLHANDLE) WinDestroyMsgQueue(hmq);
    }).join();
  }
}

TEST_F(ContractTest, QueueOfTheCallingThreadIsLeftAlone) {
  add_desktop();
  for (const char* name : kActions) {
    SCOPED_TRACE(name);
    const CHDL_ACTION action = chdl_test::chdl_std().entry(name);
    call_log::clear();
    std::thread([&] {
      const HAB hab = WinInitialize(0);
      const HMQ hmq = WinCreateMsgQueue(hab, 0);
      ASSERT_NE(hmq, NULLHANDLE);
      char title[] = "Desktop";
      char* argv[] = {title, nullptr};
      action(1, argv);
      // Still this thread's queue: posting to it works and a second one is refused.
      EXPECT_TRUE(WinPostQueueMsg(hmq, WM_USER, MPVOID, MPVOID));
      QMSG qmsg{};
      bool delivered = false;
      while (WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE)) delivered = delivered || qmsg.msg == WM_USER;
      EXPECT_TRUE(delivered);
      EXPECT_EQ(WinCreateMsgQueue(hab, 0), NULLHANDLE);
      EXPECT_TRUE(WinDestroyMsgQueue(hmq));
      WinTerminate(hab);
    }).join();
    m_program.flush();
    EXPECT_TRUE(call_log::calls("WinDestroyMsgQueue").empty());
    for (const call_log::Call& create : call_log::calls("WinCreateMsgQueue")) EXPECT_EQ(create.result, 0u);
  }
}

TEST_F(ContractTest, ConcurrentCallsShareOneArgumentArray) {
  add_desktop();
  const HWND notes = m_program.create(chdl_test::kRecordingClass);
  add_entry(notes, "Notes");
  char first[] = "Desktop";
  char second[] = "WarpCenter";
  char* argv[] = {first, second, nullptr};
  char* const original[] = {first, second, nullptr};
  for (const char* name : {"MinimizeAll", "SwitchTo", "DesktopMenu", "OpenObject"}) {
    SCOPED_TRACE(name);
    const CHDL_ACTION action = chdl_test::chdl_std().entry(name);
    std::atomic<int> finished = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([&] {
        action(2, argv);
        ++finished;
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(finished, 4);
    EXPECT_EQ(std::memcmp(argv, original, sizeof argv), 0);
    EXPECT_STREQ(first, "Desktop");
    EXPECT_STREQ(second, "WarpCenter");
  }
  m_program.flush();
  // MinimizeAll spared "Desktop" each time and minimised "Notes" each time.
  size_t minimised = 0;
  for (const chdl_test::Received& r : chdl_test::received()) {
    if (r.msg == WM_SYSCOMMAND) {
      EXPECT_EQ(r.hwnd, notes);
      ++minimised;
    }
  }
  EXPECT_EQ(minimised, 4u);
}

}  // namespace
