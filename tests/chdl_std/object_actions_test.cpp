// OpenObject and Volume: the view and flag given to WinOpenObject, the box
// for unknown objects, the activation of the window an open added, the keys
// sent to the volume control, and real opens through an objects registry.
#include <os2/wp.h>

#include <algorithm>

#include "action_fixture.h"
#include "object_test_support.h"

namespace {

using chdl_test::ActionTest;
using chdl_test::add_entry;
using chdl_test::halves;
using chdl_test::Received;
using object_test::OpenerRecorder;
using object_test::ScopedEnv;
using object_test::TempDir;
using os2::testing::ShownBox;

constexpr ULONG kBoxStyle = 0x4030;
constexpr const char* kNoObjectCaption = "Open Object : can't get object handle";

class ObjectActionsTest : public ActionTest {
 protected:
  ObjectActionsTest() : m_objects_env("OS2_OBJECTS", m_dir / "objects.ini") {}

  static std::vector<std::vector<uintptr_t>> opened() {
    std::vector<std::vector<uintptr_t>> opens;
    for (const call_log::Call& call : call_log::calls("WinOpenObject")) opens.push_back(call.args);
    return opens;
  }
  static std::vector<std::vector<uintptr_t>> activated() {
    std::vector<std::vector<uintptr_t>> calls;
    for (const call_log::Call& call : call_log::calls("WinSetWindowPos")) calls.push_back(call.args);
    return calls;
  }
  static std::vector<uintptr_t> activation_of(HWND hwnd) { return {hwnd, HWND_TOP, 0, 0, 0, 0, 0x0084}; }

  TempDir m_dir;
  ScopedEnv m_objects_env;
};

// ---------------------------------------------------------------- OpenObject

TEST_F(ObjectActionsTest, ViewKeywordsAndOpenMode) {
  OpenerRecorder recorder;
  const std::string folder = m_dir.path().string();
  const HOBJECT object = WinQueryObject(folder.c_str());
  ASSERT_NE(object, NULLHANDLE);
  struct Case {
    std::vector<std::string> extra;  // after the object
    ULONG view;
    BOOL flag;
  };
  const std::vector<Case> cases = {
      {{}, OPEN_DEFAULT, TRUE},
      {{"HELP"}, 3, TRUE},
      {{"PALETTE"}, 121, TRUE},
      {{"PROMPTDLG"}, 5, TRUE},
      {{"RUNNING"}, 4, TRUE},
      {{"SETTINGS"}, 2, TRUE},
      {{"TREE"}, 101, TRUE},
      {{"CONTENTS"}, 1, TRUE},
      {{"DETAILS"}, 102, TRUE},
      {{"details"}, 102, TRUE},
      {{"DeTaIlS"}, 102, TRUE},
      {{"DEFAULT"}, OPEN_DEFAULT, TRUE},
      {{"unlisted"}, OPEN_DEFAULT, TRUE},
      {{""}, OPEN_DEFAULT, TRUE},
      {{"DETAILS "}, OPEN_DEFAULT, TRUE},
      {{"DETAILS", "NEWVIEW"}, 102, FALSE},
      {{"tree", "newview"}, 101, FALSE},
      {{"", "NewView"}, OPEN_DEFAULT, FALSE},
      {{"TREE", "other"}, 101, TRUE},
      {{"TREE", "NEWVIEWS"}, 101, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.extra));
    std::vector<std::string> args = {folder};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    call("OpenObject", args);
    EXPECT_EQ(opened(), (std::vector<std::vector<uintptr_t>>{{object, c.view, c.flag}}));
    EXPECT_TRUE(boxes().empty());
  }
  EXPECT_EQ(recorder.opens().size(), cases.size());
}

TEST_F(ObjectActionsTest, UnknownObjectShowsItsNameAndOpensNothing) {
  OpenerRecorder recorder;
  for (const std::string& name : {std::string("<NO_SUCH_OBJECT>"), m_dir / "absent", std::string("%s%n")}) {
    SCOPED_TRACE(name);
    os2::testing::clear_shown();
    call("OpenObject", {name, "DETAILS", "NEWVIEW"});
    EXPECT_EQ(boxes(), (std::vector<ShownBox>{{kNoObjectCaption, name, 27, kBoxStyle}}));
    EXPECT_TRUE(opened().empty());
    EXPECT_TRUE(activated().empty());
  }
  EXPECT_TRUE(recorder.opens().empty());
}

TEST_F(ObjectActionsTest, WithoutArgumentsNothingHappens) {
  OpenerRecorder recorder;
  call("OpenObject", {});
  EXPECT_TRUE(opened().empty());
  EXPECT_TRUE(boxes().empty());
}

// The open adds a switch entry; the window whose handle sorts first among
// the changed positions is activated.
TEST_F(ObjectActionsTest, ActivatesTheWindowTheOpenAddedWhereTheSortedListsDiffer) {
  // The window system reuses handles, so order them after creating them.
  std::vector<HWND> windows;
  for (int i = 0; i < 5; ++i) windows.push_back(m_program.create(chdl_test::kRecordingClass));
  std::sort(windows.begin(), windows.end());
  const HWND early = windows.front();  // lowest handle
  const HWND late = windows.back();    // highest handle
  const std::vector<HWND> existing(windows.begin() + 1, windows.end() - 1);
  // Switch-list order is the reverse of handle order, so only sorting puts
  // the new window at a position the lists share.
  for (auto it = existing.rbegin(); it != existing.rend(); ++it) add_entry(*it, "Existing");

  struct Case {
    const char* name;
    HWND appears;  // NULLHANDLE: the open adds no window
    std::vector<std::vector<uintptr_t>> expected;
  };
  const std::vector<Case> cases = {
      {"window sorting before the others", early, {activation_of(early)}},
      {"window sorting after all others", late, {}},
      {"no new window", NULLHANDLE, {}},
  };
  const std::string folder = m_dir.path().string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HSWITCH added = NULLHANDLE;
    os2::testing::set_object_opener([&](const os2::testing::ObjectOpen&) {
      if (c.appears != NULLHANDLE) added = add_entry(c.appears, "Opened");
      return TRUE;
    });
    call("OpenObject", {folder});
    os2::testing::set_object_opener({});
    EXPECT_EQ(activated(), c.expected);
    if (added != NULLHANDLE) WinRemoveSwitchEntry(added);
  }
}

TEST_F(ObjectActionsTest, RegistryObjectStartsTheProgramWithItsArguments) {
  ScopedEnv record("ARGV_RECORD_FILE", m_dir / "runs.txt");
  object_test::write_registry(m_dir / "objects.ini",
                              {{"<MY_PROGRAM>", std::string(object_test::argv_recorder_path()) +
                                                    " --title \"My Program\" $HOME"}});
  call("OpenObject", {"<MY_PROGRAM>"});
  const auto runs = object_test::wait_for_runs(m_dir / "runs.txt", 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].argv,
            (std::vector<std::string>{object_test::argv_recorder_path(), "--title", "My Program", "$HOME"}));
  EXPECT_TRUE(boxes().empty());
}

TEST_F(ObjectActionsTest, PathsOfFoldersGoToXdgOpen) {
  ScopedEnv record("ARGV_RECORD_FILE", m_dir / "runs.txt");
  std::filesystem::create_directory(m_dir / "bin");
  std::filesystem::create_directory(m_dir / "My Folder");
  std::filesystem::create_symlink(object_test::argv_recorder_path(), m_dir / "bin/xdg-open");
  ScopedEnv path("PATH", m_dir / "bin");
  call("OpenObject", {m_dir / "My Folder", "CONTENTS"});
  const auto runs = object_test::wait_for_runs(m_dir / "runs.txt", 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].argv, (std::vector<std::string>{m_dir / "bin/xdg-open", m_dir / "My Folder"}));
}

// ---------------------------------------------------------------- Volume

class VolumeTest : public ObjectActionsTest {
 protected:
  // "Volume Control"
  //   panel
  //     "#68"   <- receives the keys
  //   "#68"
  void SetUp() override {
    ObjectActionsTest::SetUp();
    m_volume = m_program.create(chdl_test::kRecordingClass);
    const HWND panel = m_program.create("Panel", m_volume);
    m_keys = m_program.create("#68", panel);
    m_other_keys = m_program.create("#68", m_volume);
  }

  static std::vector<Received> keys(HWND hwnd, bool up) {
    const ULONG scan = up ? 0x64 : 0x4B;
    const ULONG press = 0x1006 | (1u << 16) | (scan << 24);
    const ULONG release = 0x1146 | (1u << 16) | (scan << 24);
    const ULONG mp2 = up ? halves(0x4DE0, VK_RIGHT) : halves(0x4B00, VK_LEFT);
    return {{hwnd, WM_CHAR, press, mp2, false}, {hwnd, WM_CHAR, release, mp2, false}};
  }

  HWND m_volume = NULLHANDLE;
  HWND m_keys = NULLHANDLE;
  HWND m_other_keys = NULLHANDLE;
};

TEST_F(VolumeTest, ArrowKeysGoToTheFirst68Window) {
  add_entry(m_volume, "Volume Control");
  struct Case {
    std::vector<std::string> args;
    bool up;
  };
  const std::vector<Case> cases = {
      {{"UP"}, true},      {{"up"}, true},      {{"Up", "extra"}, true}, {{"DOWN"}, false},
      {{"sideways"}, false}, {{""}, false},      {{"upward"}, false},     {{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    chdl_test::clear_received();
    call("Volume", c.args);
    EXPECT_EQ(chdl_test::received(), keys(m_keys, c.up));
    EXPECT_TRUE(opened().empty());
    EXPECT_TRUE(boxes().empty());
  }
}

TEST_F(VolumeTest, OpensTheVolumeObjectWhenTheWindowIsNotThere) {
  object_test::write_registry(m_dir / "objects.ini", {{"<MMPM2_MMVOLUME>", object_test::argv_recorder_path()}});
  const HOBJECT volume = WinQueryObject("<MMPM2_MMVOLUME>");
  ASSERT_NE(volume, NULLHANDLE);
  std::vector<os2::testing::ObjectOpen> opens;
  os2::testing::set_object_opener([&](const os2::testing::ObjectOpen& open) {
    opens.push_back(open);
    add_entry(m_volume, "Volume");
    return TRUE;
  });
  call("Volume", {"up"});
  os2::testing::set_object_opener({});
  EXPECT_EQ(opened(), (std::vector<std::vector<uintptr_t>>{{volume, OPEN_DEFAULT, TRUE}}));
  EXPECT_EQ(opens.size(), 1u);
  EXPECT_EQ(chdl_test::received(), keys(m_keys, true));
  // OpenObject ran on Volume's thread: its queue attempt failed and it left
  // Volume's queue alone.
  const auto queues = call_log::calls("WinCreateMsgQueue");
  ASSERT_EQ(queues.size(), 2u);
  EXPECT_NE(queues[0].result, 0u);
  EXPECT_EQ(queues[1].result, 0u);
}

TEST_F(VolumeTest, NoKeysWhenTheOpenedWindowIsNotYetListed) {
  object_test::write_registry(m_dir / "objects.ini", {{"<MMPM2_MMVOLUME>", object_test::argv_recorder_path()}});
  OpenerRecorder recorder;  // opens, but no window appears
  call("Volume", {"up"});
  EXPECT_EQ(recorder.opens().size(), 1u);
  EXPECT_TRUE(chdl_test::received().empty());
  // The window has come up meanwhile: the next call finds it and opens nothing.
  add_entry(m_volume, "Volume");
  call("Volume", {"down"});
  EXPECT_EQ(recorder.opens().size(), 1u);
  EXPECT_EQ(chdl_test::received(), keys(m_keys, false));
}

TEST_F(VolumeTest, UnknownVolumeObjectIsReportedByOpenObject) {
  call("Volume", {"up"});
  EXPECT_EQ(boxes(), (std::vector<ShownBox>{{kNoObjectCaption, "<MMPM2_MMVOLUME>", 27, kBoxStyle}}));
  EXPECT_TRUE(chdl_test::received().empty());
}

TEST_F(VolumeTest, KeysGoNowhereWithout68Window) {
  const HWND bare = m_program.create(chdl_test::kRecordingClass);
  add_entry(bare, "Volume");
  call("Volume", {"up"});
  EXPECT_TRUE(chdl_test::received().empty());
}

}  // namespace
