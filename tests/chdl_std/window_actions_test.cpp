// SwitchTo, WindowList and MinimizeAll against a switch list of recording
// windows owned by a program thread.
#include <cstring>
#include <string>

#include "action_fixture.h"

namespace {

using chdl_test::ActionTest;
using chdl_test::add_entry;
using chdl_test::halves;
using chdl_test::Received;

class WindowActionsTest : public ActionTest {
 protected:
  // Entries in switch-list order; titles overlap on purpose.
  void add(const std::string& title, ULONG visibility = SWL_VISIBLE, ULONG jump = SWL_JUMPABLE) {
    m_windows.push_back(m_program.create(chdl_test::kRecordingClass));
    m_handles.push_back(add_entry(m_windows.back(), title, visibility, jump));
  }

  std::vector<HWND> m_windows;
  std::vector<HSWITCH> m_handles;
};

TEST_F(WindowActionsTest, SwitchToBringsUpTheFirstEntryBeginningWithTheTitle) {
  add("Desktop");
  add("Desktop - Tree View");
  add("Hidden Program", SWL_INVISIBLE, SWL_NOTJUMPABLE);
  add("WarpCenter");
  add("Desk");
  struct Case {
    std::vector<std::string> args;
    int index;  // -1: no switch
  };
  const std::vector<Case> cases = {
      {{"Desk"}, 0},
      {{"desk"}, -1},
      {{""}, 0},
      {{"Desktop - T"}, 1},
      {{"Hidden"}, 2},
      {{"WarpCenter and more"}, -1},
      {{"Desk", "WarpCenter"}, 0},  // only the first argument counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    call("SwitchTo", c.args);
    std::vector<uintptr_t> expected;
    if (c.index >= 0) expected.push_back(m_handles[static_cast<size_t>(c.index)]);
    EXPECT_EQ(switched_to(), expected);
    EXPECT_TRUE(chdl_test::received().empty());
    EXPECT_TRUE(boxes().empty());
  }
}

TEST_F(WindowActionsTest, SwitchToWithoutArgumentsDoesNothingAtAll) {
  add("Desktop");
  call_log::clear();
  chdl_test::call_without_arguments(chdl_test::chdl_std().entry("SwitchTo"));
  EXPECT_TRUE(call_log::calls().empty()) << "no anchor block, queue or switch";
  EXPECT_TRUE(boxes().empty());
}

TEST_F(WindowActionsTest, WindowListSwitchesToTheFirstEntry) {
  add("Window List", SWL_INVISIBLE);
  add("Desktop");
  call("WindowList", {});
  EXPECT_EQ(switched_to(), std::vector<uintptr_t>{m_handles[0]});
  call("WindowList", {"ignored"});
  EXPECT_EQ(switched_to(), std::vector<uintptr_t>{m_handles[0]});
}

TEST_F(WindowActionsTest, WindowListWithEmptySwitchListDoesNothing) {
  call("WindowList", {});
  EXPECT_TRUE(switched_to().empty());
  EXPECT_TRUE(boxes().empty());
}

TEST_F(WindowActionsTest, MinimizeAllSendsMinimiseToEveryWindowNotSpared) {
  add("Desktop");                       // 0
  add("WarpCenter");                    // 1
  add("Minimised");                     // 2
  add("Hidden");                        // 3
  add("Not in Window List", SWL_INVISIBLE, SWL_NOTJUMPABLE);  // 4: counts like any other
  add("Gone");                          // 5: its window no longer exists
  add("Unqueryable");                   // 6: its position cannot be queried
  add("Full");                          // 7: its title fills the field, no NUL
  call_log::set_unqueryable_window(m_windows[6]);
  const std::string fullTitle(sizeof(SWCNTRL{}.szSwtitle), 'F');
  call_log::set_switch_entry_rewrite([&](SWENTRY& entry) {
    if (entry.swctl.hwnd != m_windows[7]) return;
    std::memcpy(entry.swctl.szSwtitle, fullTitle.data(), fullTitle.size());
    entry.swctl.bProgType = 0x46464646;  // more title-like bytes right behind the field
  });
  m_program.run([&] {
    WinSetWindowPos(m_windows[2], NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE);
    WinShowWindow(m_windows[3], FALSE);
    WinDestroyWindow(m_windows[5]);
  });
  struct Case {
    std::vector<std::string> args;
    std::vector<size_t> minimised;
  };
  const std::vector<Case> cases = {
      {{}, {0, 1, 4, 7}},
      {{"DESKTOP"}, {1, 4, 7}},
      {{"Desk"}, {0, 1, 4, 7}},
      {{"Desktop "}, {0, 1, 4, 7}},
      {{"warpcenter", "desktop"}, {4, 7}},
      {{"x", "NOT IN WINDOW LIST"}, {0, 1, 7}},
      {{"Minimised", "Hidden"}, {0, 1, 4, 7}},
      {{fullTitle}, {0, 1, 4}},
      {{fullTitle + "F"}, {0, 1, 4, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    chdl_test::clear_received();
    call("MinimizeAll", c.args);
    std::vector<Received> expected;
    for (size_t i : c.minimised) expected.push_back({m_windows[i], WM_SYSCOMMAND, SC_MINIMIZE, halves(0, 0), true});
    EXPECT_EQ(chdl_test::received(), expected);
    EXPECT_TRUE(boxes().empty());
  }
}

TEST_F(WindowActionsTest, MinimizeAllWithEmptySwitchListDoesNothing) {
  call("MinimizeAll", {});
  EXPECT_TRUE(chdl_test::received().empty());
}

}  // namespace
