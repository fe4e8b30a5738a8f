// SwitchToVirtualDesktop: the command posted to the recorded folder window,
// the two switches, the boxes, and hwndFolder from one call to the next.
// Each test loads chdl_od afresh, so hwndFolder starts as NULLHANDLE.
#include <dlfcn.h>
#include <os2/dos.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "action_fixture.h"

namespace {

using chdl_test::ActionLibrary;
using chdl_test::ActionTest;
using chdl_test::add_entry;
using chdl_test::halves;
using chdl_test::Received;
using os2::testing::ShownBox;

constexpr ULONG kBoxStyle = 0x4040;  // MB_OK | MB_ERROR | MB_MOVEABLE
constexpr const char* kCaption = "chdl Object Desktop";
constexpr const char* kControlCenter = "OBJDControlCenterVDesk";
constexpr const char* kFolder = "wpFolder window";

class VirtualDesktopTest : public ActionTest {
 protected:
  void TearDown() override {
    ActionTest::TearDown();
    // The library is unmapped again, so the next test starts from a fresh
    // hwndFolder.
    m_library.reset();
    EXPECT_EQ(::dlopen((std::string(CHORDLET_BIN_DIR) + "/chdl_od.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  }

  void call_od(const std::vector<std::string>& args) { call(m_library->entry("SwitchToVirtualDesktop"), args); }

  // A top-level window of the class, with a switch entry for folders.
  HWND window(const char* class_name, HWND parent = HWND_DESKTOP) {
    const HWND hwnd = m_program.create(class_name, parent);
    if (std::string(class_name) == kFolder && parent == HWND_DESKTOP) m_switch[hwnd] = add_entry(hwnd, "Folder");
    return hwnd;
  }

  // Puts the top-level windows in this z-order, topmost first (a switch
  // brings its window to the top, so each case arranges them again).
  void arrange(const std::vector<HWND>& order) {
    m_program.run([&] {
      for (HWND hwnd : order) WinSetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER);
    });
    std::vector<HWND> top;
    const HENUM henum = WinBeginEnumWindows(HWND_DESKTOP);
    for (HWND hwnd = WinGetNextWindow(henum); hwnd != NULLHANDLE; hwnd = WinGetNextWindow(henum)) {
      if (std::find(order.begin(), order.end(), hwnd) != order.end()) top.push_back(hwnd);
    }
    WinEndEnumWindows(henum);
    ASSERT_EQ(top, order);
  }

  static Received command(HWND folder, USHORT id) { return {folder, WM_COMMAND, id, halves(3, 0), false}; }

  std::vector<uintptr_t> switches(std::initializer_list<HWND> folders) {
    std::vector<uintptr_t> handles;
    for (HWND folder : folders) handles.push_back(m_switch.at(folder));
    return handles;
  }

  std::optional<ActionLibrary> m_library{std::in_place, "chdl_od.so"};
  std::map<HWND, HSWITCH> m_switch;
};

TEST_F(VirtualDesktopTest, PostsTheCommandOfTheFirstCharacter) {
  const HWND before = window(kFolder);
  const HWND control_center = window(kControlCenter);
  const HWND after = window(kFolder);
  struct Case {
    const char* arg;
    USHORT id;
  };
  const std::vector<Case> cases = {
      {"+", 32707}, {"-", 32708}, {"1", 32710}, {"2", 32711}, {"3", 32712}, {"4", 32713},  {"5", 32714},
      {"6", 32715}, {"7", 32716}, {"8", 32717}, {"9", 32718}, {"0", 32719}, {"10", 32710}, {"+x", 32707},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    arrange({before, control_center, after});
    chdl_test::clear_received();
    call_od({c.arg, "ignored"});
    // The folder met before the Control Center gets the command; the whole
    // walk then leaves the last folder, which is switched to at the end.
    EXPECT_EQ(chdl_test::received(), std::vector<Received>{command(before, c.id)});
    EXPECT_EQ(switched_to(), switches({before, after}));
    EXPECT_TRUE(boxes().empty());
  }
}

TEST_F(VirtualDesktopTest, ArgumentProblemsShowBoxesAndSearchNothing) {
  window(kControlCenter);
  struct Case {
    std::vector<std::string> args;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{}, "Not enough args"}, {{""}, "Invalid argument"},  {{"x"}, "Invalid argument"},
      {{","}, "Invalid argument"}, {{"."}, "Invalid argument"}, {{"/"}, "Invalid argument"},
      {{" 1"}, "Invalid argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    os2::testing::clear_shown();
    call_od(c.args);
    EXPECT_EQ(boxes(), (std::vector<ShownBox>{{kCaption, c.text, 40, kBoxStyle}}));
    EXPECT_TRUE(call_log::calls("WinBeginEnumWindows").empty());
    EXPECT_TRUE(chdl_test::received().empty());
    EXPECT_TRUE(switched_to().empty());
  }
}

TEST_F(VirtualDesktopTest, WithoutControlCenterNothingHappens) {
  window(kFolder);
  window("objdcontrolcenter");  // a near miss
  call_od({"1"});
  EXPECT_TRUE(chdl_test::received().empty());
  EXPECT_TRUE(switched_to().empty());
  EXPECT_TRUE(boxes().empty());
  EXPECT_FALSE(call_log::calls("WinBeginEnumWindows").empty());
}

TEST_F(VirtualDesktopTest, ClassLetterCaseCountsOnlyForTheControlCenter) {
  const HWND folder = window(kFolder);
  const HWND not_folder = window("WPFOLDER WINDOW");
  const HWND control_center = window("objdcontrolcentervdesk");
  arrange({folder, not_folder, control_center});
  call_od({"2"});
  EXPECT_EQ(chdl_test::received(), std::vector<Received>{command(folder, 32711)});
  EXPECT_EQ(switched_to(), switches({folder, folder}));
}

TEST_F(VirtualDesktopTest, FolderFromAnEarlierCallIsUsedWhenNoneComesFirst) {
  const HWND control_center = window(kControlCenter);
  const HWND folder = window(kFolder);

  // First call after loading: no folder before the Control Center, and none
  // recorded yet. A null folder is no window: nothing is posted or switched
  // for it; the full walk then finds the folder and switches to it.
  arrange({control_center, folder});
  call_od({"3"});
  EXPECT_TRUE(chdl_test::received().empty());
  EXPECT_EQ(switched_to(), switches({folder}));

  // Second call: the folder recorded by the first call is used.
  arrange({control_center, folder});
  call_od({"4"});
  EXPECT_EQ(chdl_test::received(), std::vector<Received>{command(folder, 32713)});
  EXPECT_EQ(switched_to(), switches({folder, folder}));
}

// With no folder known, the switch list would answer a query for a null
// window with this process's own first entry; the action must not switch
// there nor post anything.
TEST_F(VirtualDesktopTest, NoFolderAnywhereSwitchesToNothing) {
  const HWND own = m_program.create(chdl_test::kRecordingClass);
  add_entry(own, "Key macros");
  window(kControlCenter);
  call_od({"6"});
  EXPECT_TRUE(chdl_test::received().empty());
  EXPECT_TRUE(switched_to().empty());
  EXPECT_TRUE(boxes().empty());
}

TEST_F(VirtualDesktopTest, WalkIsDepthFirstThroughNestedFolders) {
  const HWND container = window("Container");
  const HWND nested = window(kFolder, container);
  const HWND control_center = window(kControlCenter);
  const HWND last = window(kFolder);
  arrange({container, control_center, last});
  call_od({"5"});
  EXPECT_EQ(chdl_test::received(), std::vector<Received>{command(nested, 32714)});
  // The nested folder has no switch entry of its own.
  const auto queried = call_log::calls("WinQuerySwitchHandle");
  ASSERT_EQ(queried.size(), 2u);
  EXPECT_EQ(queried[0].args, (std::vector<uintptr_t>{nested, 0}));
  EXPECT_EQ(queried[1].args, (std::vector<uintptr_t>{last, 0}));
  EXPECT_EQ(switched_to().back(), m_switch.at(last));
}

TEST_F(VirtualDesktopTest, QueueOfTheCallingThreadIsLeftAlone) {
  window(kControlCenter);
  const CHDL_ACTION action = m_library->entry("SwitchToVirtualDesktop");
  std::thread([&] {
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    char arg[] = "1";
    char* argv[] = {arg, nullptr};
    action(1, argv);
    EXPECT_EQ(WinCreateMsgQueue(hab, 0), NULLHANDLE);
    EXPECT_TRUE(WinDestroyMsgQueue(hmq));
    WinTerminate(hab);
  }).join();
  EXPECT_TRUE(call_log::calls("WinDestroyMsgQueue").empty());
}

// The library: one export by name and ordinal, the shared icon, no descriptors.
TEST_F(VirtualDesktopTest, ExportAndResources) {
  const HMODULE module = m_library->handle();
  PFN by_name = nullptr;
  PFN by_ordinal = nullptr;
  EXPECT_EQ(DosQueryProcAddr(module, 0, "SwitchToVirtualDesktop", &by_name), NO_ERROR);
  EXPECT_EQ(DosQueryProcAddr(module, 1, nullptr, &by_ordinal), NO_ERROR);
  EXPECT_NE(by_name, nullptr);
  EXPECT_EQ(by_name, by_ordinal);
  EXPECT_NE(DosQueryProcAddr(module, 2, nullptr, &by_ordinal), NO_ERROR);
  EXPECT_NE(DosQueryProcAddr(module, 0, "findWindowByClass", &by_ordinal), NO_ERROR);

  std::ifstream in(std::string(CHORDLET_SOURCE_DIR) + "/src/chdl/res/chordlet.ptr", std::ios::binary);
  const std::string picture{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ULONG size = 0;
  EXPECT_EQ(DosQueryResourceSize(module, RT_POINTER, 1, &size), NO_ERROR);
  EXPECT_EQ(size, picture.size());
  PVOID data = nullptr;
  ASSERT_EQ(DosGetResource(module, RT_POINTER, 1, &data), NO_ERROR);
  EXPECT_EQ(std::string(static_cast<const char*>(data), size), picture);
  DosFreeResource(data);
  EXPECT_EQ(DosQueryResourceSize(module, 100, 1, &size), ERROR_RESOURCE_NOT_FOUND);
}

}  // namespace
