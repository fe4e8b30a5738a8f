// findProgram and postToClassWindow, compiled into the test from the sources
// of chdl_std.
#include <gtest/gtest.h>
#include <os2/testing/memory_desktop.h>
#include <os2/testing/pm_testing.h>

#include "action_harness.h"
#include "findprogram.h"
#include "posttoclasswindow.h"

namespace {

using chdl_test::add_entry;
using chdl_test::halves;
using chdl_test::ProgramThread;
using chdl_test::Received;

constexpr ULONG kUntouched = 0xDEADBEEF;

class FindProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { os2::testing::reset_switch_list(); }
  ProgramThread m_program;
};

TEST_F(FindProgramTest, FirstEntryWhoseTitleBeginsWithTheText) {
  struct Entry {
    const char* title;
    ULONG visibility;
    ULONG jump;
  };
  const std::vector<Entry> entries = {
      {"Desktop", SWL_VISIBLE, SWL_JUMPABLE},
      {"Desktop - Tree View", SWL_VISIBLE, SWL_JUMPABLE},
      {"Hidden Tool", SWL_INVISIBLE, SWL_NOTJUMPABLE},
      {"Desk", SWL_VISIBLE, SWL_JUMPABLE},
      {"WarpCenter", SWL_VISIBLE, SWL_JUMPABLE},
  };
  std::vector<HWND> windows;
  std::vector<HSWITCH> handles;
  for (const Entry& e : entries) {
    windows.push_back(m_program.create(chdl_test::kRecordingClass));
    handles.push_back(add_entry(windows.back(), e.title, e.visibility, e.jump));
  }
  struct Case {
    const char* title;
    int index;  // -1: none
  };
  const std::vector<Case> cases = {
      {"Desk", 0},          {"Desktop", 0},        {"Desktop - T", 1},   {"desk", -1},
      {"", 0},              {"Hidden", 2},         {"WarpCenter", 4},    {"WarpCenterX", -1},
      {"Desktop - Tree View!", -1}, {"esk", -1},   {"DESKTOP", -1},
  };
  const HAB hab = WinQueryAnchorBlock(HWND_DESKTOP);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    HSWITCH hswitch = kUntouched;
    HWND hwnd = kUntouched;
    const LONG rc = findProgram(c.title, &hswitch, &hwnd, hab);
    if (c.index < 0) {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(hswitch, kUntouched);
      EXPECT_EQ(hwnd, kUntouched);
    } else {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(hswitch, handles[static_cast<size_t>(c.index)]);
      EXPECT_EQ(hwnd, windows[static_cast<size_t>(c.index)]);
    }
  }
}

TEST_F(FindProgramTest, EmptySwitchListFindsNothing) {
  HSWITCH hswitch = kUntouched;
  HWND hwnd = kUntouched;
  EXPECT_EQ(findProgram("", &hswitch, &hwnd, WinQueryAnchorBlock(HWND_DESKTOP)), -1);
  EXPECT_EQ(hswitch, kUntouched);
  EXPECT_EQ(hwnd, kUntouched);
}

TEST_F(FindProgramTest, LongestTitleMatchesOnlyInFull) {
  const std::string longest(MAXNAMEL, 'x');  // the longest title the switch list keeps
  const HWND hwnd = m_program.create(chdl_test::kRecordingClass);
  const HSWITCH handle = add_entry(hwnd, longest);
  HSWITCH hswitch = kUntouched;
  HWND found = kUntouched;
  EXPECT_EQ(findProgram(longest.c_str(), &hswitch, &found, WinQueryAnchorBlock(HWND_DESKTOP)), 0);
  EXPECT_EQ(hswitch, handle);
  const std::string longer = longest + "x";
  hswitch = kUntouched;
  EXPECT_EQ(findProgram(longer.c_str(), &hswitch, &found, WinQueryAnchorBlock(HWND_DESKTOP)), -1);
  EXPECT_EQ(hswitch, kUntouched);
}

// ---------------------------------------------------------------- postToClassWindow

class PostToClassWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { chdl_test::clear_received(); }
  void TearDown() override { EXPECT_EQ(os2::testing::open_enumerations(), 0u); }

  // start ("Other")
  //   first ("Other")
  //     nested ("sHiElD")
  //   second ("Shield")
  void build() {
    m_start = m_program.create("Other");
    m_first = m_program.create("Other", m_start);
    m_nested = m_program.create("sHiElD", m_first);
    m_second = m_program.create("Shield", m_start);
    ASSERT_EQ(children(m_start), (std::vector<HWND>{m_first, m_second})) << "first is topmost";
  }

  static std::vector<HWND> children(HWND parent) {
    std::vector<HWND> result;
    const HENUM henum = WinBeginEnumWindows(parent);
    for (HWND child = WinGetNextWindow(henum); child != NULLHANDLE; child = WinGetNextWindow(henum)) {
      result.push_back(child);
    }
    WinEndEnumWindows(henum);
    return result;
  }

  ProgramThread m_program;
  HWND m_start = NULLHANDLE, m_first = NULLHANDLE, m_nested = NULLHANDLE, m_second = NULLHANDLE;
};

TEST_F(PostToClassWindowTest, PostsToTheFirstWindowOfTheClassDepthFirst) {
  build();
  struct Case {
    const char* class_name;
    HWND* start;
    LONG result;
    HWND* target;  // null: nothing posted
  };
  const std::vector<Case> cases = {
      {"Shield", &m_start, 0, &m_nested},   // a subtree before the next sibling; case ignored
      {"SHIELD", &m_second, 0, &m_second},  // the start window itself
      {"other", &m_start, 0, &m_start},     // the start window, its children not visited
      {"Shiel", &m_start, 1, nullptr},      // whole names only
      {"Shields", &m_start, 1, nullptr},
      {"Missing", &m_first, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.class_name);
    chdl_test::clear_received();
    EXPECT_EQ(postToClassWindow(WM_CHAR, MPFROM2SHORT(1, 2), MPFROM2SHORT(3, 4), *c.start, c.class_name), c.result);
    m_program.flush();
    std::vector<Received> expected;
    if (c.target != nullptr) expected.push_back({*c.target, WM_CHAR, halves(1, 2), halves(3, 4), false});
    EXPECT_EQ(chdl_test::received(), expected);
    EXPECT_EQ(os2::testing::open_enumerations(), 0u);
  }
}

}  // namespace
