// The desktop API on the memory desktop: backend choice, message boxes and
// beeps (standard error, event log), pointer, switch list.
#include <gtest/gtest.h>
#include <os2/dos.h>
#include <os2/pm.h>
#include <os2/testing/memory_desktop.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "desktop/backend_choice.h"
#include "desktop_test_support.h"

namespace {

using desktop_test::ScopedVariable;
using desktop_test::TemporaryFolder;
using os2::desktop::BackendKind;

// ---------------------------------------------------------------- backend choice

struct ChoiceCase {
  const char* name;
  const char* desktop;
  const char* display;
  bool x11_built;
  BackendKind expected;
  bool warns;
};

class BackendChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(BackendChoice, FollowsTheVariables) {
  const ChoiceCase& row = GetParam();
  const auto choice = os2::desktop::choose_backend(row.desktop, row.display, row.x11_built);
  EXPECT_EQ(choice.kind, row.expected);
  if (row.warns) {
    // One line naming what was asked for.
    ASSERT_FALSE(choice.warning.empty());
    EXPECT_EQ(choice.warning.find('\n'), choice.warning.size() - 1);
    EXPECT_NE(choice.warning.find(row.desktop), std::string::npos);
    EXPECT_NE(choice.warning.find("memory"), std::string::npos);
  } else {
    EXPECT_EQ(choice.warning, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, BackendChoice,
    testing::Values(ChoiceCase{"NothingSet", nullptr, nullptr, false, BackendKind::memory, false},
                    ChoiceCase{"DisplayWithoutX11", nullptr, ":0", false, BackendKind::memory, false},
                    ChoiceCase{"DisplayWithX11", nullptr, ":0", true, BackendKind::x11, false},
                    ChoiceCase{"EmptyMeansDefault", "", ":0", true, BackendKind::x11, false},
                    ChoiceCase{"EmptyDisplay", nullptr, "", true, BackendKind::memory, false},
                    ChoiceCase{"MemoryDespiteDisplay", "memory", ":0", true, BackendKind::memory, false},
                    ChoiceCase{"X11Built", "x11", nullptr, true, BackendKind::x11, false},
                    ChoiceCase{"X11NotBuilt", "x11", ":0", false, BackendKind::memory, true},
                    ChoiceCase{"Unknown", "wayland", ":0", true, BackendKind::memory, true},
                    ChoiceCase{"NamesAreExact", "Memory", nullptr, false, BackendKind::memory, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Desktop, ThisProcessRunsOnTheMemoryDesktop) { EXPECT_EQ(os2::testing::desktop_name(), "memory"); }

// ---------------------------------------------------------------- boxes and beeps

class BoxesAndBeeps : public testing::Test {
 protected:
  void SetUp() override { os2::testing::clear_shown(); }

  std::vector<std::string> log_lines() const {
    std::ifstream file(m_log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  TemporaryFolder m_folder;
  std::filesystem::path m_log = m_folder.path() / "events.jsonl";
};

TEST_F(BoxesAndBeeps, BoxIsAnsweredOkAndRecorded) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, NULLHANDLE, "Can't load module", "Error loading", 111, MB_OK | MB_ERROR),
            ULONG{MBID_OK});
  const std::string shown = testing::internal::GetCapturedStderr();

  const auto boxes = os2::testing::shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error loading");
  EXPECT_EQ(boxes[0].text, "Can't load module");
  EXPECT_EQ(boxes[0].id, 111u);
  EXPECT_EQ(boxes[0].style, ULONG{MB_OK | MB_ERROR});
  // Readable on standard error: id, caption and text.
  EXPECT_NE(shown.find("111"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Error loading"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Can't load module"), std::string::npos) << shown;
}

TEST_F(BoxesAndBeeps, MissingCaptionShowsErrorAndMissingTextNothing) {
  testing::internal::CaptureStderr();
  WinMessageBox(HWND_DESKTOP, NULLHANDLE, nullptr, nullptr, 7, 0);
  testing::internal::GetCapturedStderr();
  const auto boxes = os2::testing::shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].text, "");
}

TEST_F(BoxesAndBeeps, BoxFromAThreadWithoutQueue) {
  testing::internal::CaptureStderr();
  ULONG answer = 0;
  std::thread worker([&] { answer = WinMessageBox(HWND_DESKTOP, NULLHANDLE, "from a worker", "Worker", 5, 0); });
  worker.join();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, ULONG{MBID_OK});
  ASSERT_EQ(os2::testing::shown_boxes().size(), 1u);
  EXPECT_EQ(os2::testing::shown_boxes()[0].caption, "Worker");
}

TEST_F(BoxesAndBeeps, EventLogLinesAreExact) {
  ScopedVariable log("OS2_EVENTLOG", m_log.string());
  testing::internal::CaptureStderr();
  WinMessageBox(HWND_DESKTOP, NULLHANDLE, "Body", "Caption", 111, 16448);
  // Quote, backslash, newline, tab, other control bytes, DEL and UTF-8 bytes.
  WinMessageBox(HWND_DESKTOP, NULLHANDLE, "a\"b\\c\nd\te\x01\x1f\x7f caf\xc3\xa9", "\r", 0, 0);
  testing::internal::GetCapturedStderr();
  DosBeep(500, 1);

  const auto lines = log_lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], R"({"event":"box","caption":"Caption","text":"Body","id":111,"style":16448})");
  EXPECT_EQ(lines[1],
            "{\"event\":\"box\",\"caption\":\"\\u000d\",\"text\":\"a\\\"b\\\\c\\nd\\te\\u0001\\u001f\x7f"
            " caf\xc3\xa9\",\"id\":0,\"style\":0}");
  EXPECT_EQ(lines[2], R"({"event":"beep","frequency":500,"duration":1})");
}

TEST_F(BoxesAndBeeps, LargeNumbersAreWrittenUnsigned) {
  ScopedVariable log("OS2_EVENTLOG", m_log.string());
  testing::internal::CaptureStderr();
  WinMessageBox(HWND_DESKTOP, NULLHANDLE, "", "", 0xFFFFFFFFu, 0x80000000u);
  testing::internal::GetCapturedStderr();
  const auto lines = log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], R"({"event":"box","caption":"","text":"","id":4294967295,"style":2147483648})");
}

TEST_F(BoxesAndBeeps, ThreadsNeverMixTheirLines) {
  ScopedVariable log("OS2_EVENTLOG", m_log.string());
  constexpr int kThreads = 4, kBoxes = 50;
  const std::string long_text(2000, 'x');
  testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kBoxes; ++i) WinMessageBox(HWND_DESKTOP, NULLHANDLE, long_text.c_str(), "T", t, 0);
    });
  }
  for (auto& thread : threads) thread.join();
  testing::internal::GetCapturedStderr();
  const auto lines = log_lines();
  ASSERT_EQ(lines.size(), size_t{kThreads * kBoxes});
  const std::regex line_form(R"(\{"event":"box","caption":"T","text":"x{2000}","id":[0-3],"style":0\})");
  for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, line_form)) << line.substr(0, 80);
}

TEST_F(BoxesAndBeeps, NoLogWithoutTheVariable) {
  ::unsetenv("OS2_EVENTLOG");
  testing::internal::CaptureStderr();
  WinMessageBox(HWND_DESKTOP, NULLHANDLE, "text", "caption", 1, 0);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(std::filesystem::exists(m_log));
}

TEST_F(BoxesAndBeeps, OnlyTheMostRecentBoxesAreKept) {
  testing::internal::CaptureStderr();
  for (ULONG id = 0; id < 1001; ++id) WinMessageBox(HWND_DESKTOP, NULLHANDLE, "t", "c", id, 0);
  testing::internal::GetCapturedStderr();
  const auto boxes = os2::testing::shown_boxes();
  ASSERT_EQ(boxes.size(), 1000u);
  EXPECT_EQ(boxes.front().id, 1u);
  EXPECT_EQ(boxes.back().id, 1000u);
}

TEST_F(BoxesAndBeeps, BeepWaitsItsDurationAndIsRecorded) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(DosBeep(880, 40), ULONG{NO_ERROR});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
  const auto beeps = os2::testing::sounded_beeps();
  ASSERT_EQ(beeps.size(), 1u);
  EXPECT_EQ(beeps[0].frequency, 880u);
  EXPECT_EQ(beeps[0].duration, 40u);
}

// ---------------------------------------------------------------- pointer

TEST(Pointer, SetPositionIsQueried) {
  ASSERT_TRUE(WinSetPointerPos(HWND_DESKTOP, 120, -7));
  POINTL where{0, 0};
  ASSERT_TRUE(WinQueryPointerPos(HWND_DESKTOP, &where));
  EXPECT_EQ(where.x, 120);
  EXPECT_EQ(where.y, -7);
  os2::testing::set_pointer_position(3, 4);
  ASSERT_TRUE(WinQueryPointerPos(HWND_DESKTOP, &where));
  EXPECT_EQ(where.x, 3);
  EXPECT_EQ(where.y, 4);
}

TEST(Pointer, OnlyTheDesktopHasOne) {
  os2::testing::set_pointer_position(1, 2);
  POINTL where{0xdead, 0xbeef};
  EXPECT_FALSE(WinQueryPointerPos(HWND_OBJECT, &where));
  EXPECT_LAST_ERROR(PMERR_INVALID_HWND);
  EXPECT_EQ(where.x, 0xdead);
  EXPECT_FALSE(WinSetPointerPos(NULLHANDLE, 9, 9));
  EXPECT_LAST_ERROR(PMERR_INVALID_HWND);
  EXPECT_FALSE(WinQueryPointerPos(HWND_DESKTOP, nullptr));
  ASSERT_TRUE(WinQueryPointerPos(HWND_DESKTOP, &where));
  EXPECT_EQ(where.x, 1);
}

// ---------------------------------------------------------------- switch list

SWCNTRL control(HWND frame, const char* title, PID process = 0) {
  SWCNTRL swctl{};
  swctl.hwnd = frame;
  swctl.idProcess = process;
  swctl.uchVisibility = SWL_VISIBLE;
  swctl.fbJump = SWL_JUMPABLE;
  // A title as long as the field or longer is stored without its NUL.
  std::memcpy(swctl.szSwtitle, title, std::min(std::strlen(title), sizeof swctl.szSwtitle));
  return swctl;
}

const PID kSelf = static_cast<PID>(::getpid());
constexpr PID kOtherProcess = 0x7FFFFFF0;

class SwitchList : public testing::Test {
 protected:
  void SetUp() override {
    os2::testing::reset_switch_list();
#ifdef DESKTOP_TEST_PM_STAND_IN
    desktop_test::forget_up_calls();
#endif
  }

  HSWITCH add(HWND frame, const char* title, PID process = 0) {
    SWCNTRL swctl = control(frame, title, process);
    const HSWITCH handle = WinAddSwitchEntry(&swctl);
    EXPECT_NE(handle, NULLHANDLE);
    return handle;
  }
};

TEST_F(SwitchList, BlockHoldsWholeEntriesInAddOrder) {
  const std::array<HSWITCH, 3> handles{add(0x101, "Desktop"), add(0x102, "Chordlet", kOtherProcess),
                                       add(0x103, "Window List")};
  EXPECT_EQ(WinQuerySwitchList(NULLHANDLE, nullptr, 0), 3u);

  std::vector<unsigned char> buffer(4 + 3 * 100, 0xAB);
  auto* block = reinterpret_cast<PSWBLOCK>(buffer.data());
  EXPECT_EQ(WinQuerySwitchList(NULLHANDLE, block, 0), 3u);  // length 0: the count only
  EXPECT_EQ(buffer[0], 0xAB);
  ASSERT_EQ(WinQuerySwitchList(NULLHANDLE, block, static_cast<ULONG>(buffer.size())), 3u);

  ULONG count = 0;
  std::memcpy(&count, buffer.data(), 4);
  EXPECT_EQ(count, 3u);
  const std::array<const char*, 3> titles{"Desktop", "Chordlet", "Window List"};
  const std::array<PID, 3> processes{kSelf, kOtherProcess, kSelf};
  for (size_t i = 0; i < 3; ++i) {
    const unsigned char* entry = buffer.data() + 4 + 100 * i;
    HSWITCH handle = 0;
    HWND frame = 0;
    PID process = 0;
    std::memcpy(&handle, entry, 4);
    std::memcpy(&frame, entry + 4, 4);
    std::memcpy(&process, entry + 4 + 12, 4);
    EXPECT_EQ(handle, handles[i]);
    EXPECT_EQ(frame, 0x101 + i);
    EXPECT_EQ(process, processes[i]);
    EXPECT_STREQ(reinterpret_cast<const char*>(entry + 4 + 28), titles[i]);
    EXPECT_EQ(block->aswentry[i].hswitch, handles[i]);
  }
}

TEST_F(SwitchList, ShortBufferGetsTheEntriesThatFit) {
  add(1, "one");
  add(2, "two");
  add(3, "three");
  std::vector<unsigned char> buffer(4 + 3 * 100, 0xAB);
  auto* block = reinterpret_cast<PSWBLOCK>(buffer.data());

  EXPECT_EQ(WinQuerySwitchList(NULLHANDLE, block, 4 + 2 * 100 + 99), 2u);
  EXPECT_EQ(block->cswentry, 2u);
  EXPECT_STREQ(block->aswentry[1].swctl.szSwtitle, "two");
  EXPECT_EQ(buffer[4 + 200], 0xAB);  // the third slot is left alone

  EXPECT_EQ(WinQuerySwitchList(NULLHANDLE, block, 4), 0u);
  EXPECT_EQ(block->cswentry, 0u);

  buffer.assign(buffer.size(), 0xAB);
  EXPECT_EQ(WinQuerySwitchList(NULLHANDLE, block, 3), 0u);  // no room for the count
  EXPECT_LAST_ERROR(PMERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(buffer[0], 0xAB);
}

TEST_F(SwitchList, EmptyListHasNoEntries) {
  EXPECT_EQ(WinQuerySwitchList(NULLHANDLE, nullptr, 0), 0u);
  SWBLOCK block{0xFFFF, {}};
  EXPECT_EQ(WinQuerySwitchList(NULLHANDLE, &block, sizeof block), 0u);
  EXPECT_EQ(block.cswentry, 0u);
}

TEST_F(SwitchList, HandlesAreFoundByWindowAndProcess) {
  const HSWITCH mine = add(0x201, "Mine");
  const HSWITCH other = add(0x202, "Other", kOtherProcess);
  const HSWITCH second_of_other = add(0x203, "Other too", kOtherProcess);

  struct Row {
    HWND hwnd;
    PID pid;
    HSWITCH expected;
  };
  const Row rows[] = {
      {0x201, 0, mine},               // window, any process
      {0x202, 0, other},              //
      {0x202, kOtherProcess, other},  // window and process agree
      {0x202, kSelf, NULLHANDLE},     // they do not
      {0, kOtherProcess, other},      // first entry of the process
      {0, 0, mine},                   // no window, no process: this process
      {0x999, 0, NULLHANDLE},         // window without entry
      {0, 12345, NULLHANDLE},         // process without entry
      {0x203, kOtherProcess, second_of_other},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(WinQuerySwitchHandle(row.hwnd, row.pid), row.expected) << row.hwnd << " " << row.pid;
  }
}

TEST_F(SwitchList, EntryIsStoredTrimmedAndForThisProcess) {
  const HSWITCH handle = add(0x301, "   Spaced title \t ");
  SWCNTRL read{};
  ASSERT_EQ(WinQuerySwitchEntry(handle, &read), 0u);
  EXPECT_STREQ(read.szSwtitle, "Spaced title");
  EXPECT_EQ(read.idProcess, kSelf);
  EXPECT_EQ(read.hwnd, 0x301u);
  EXPECT_EQ(read.uchVisibility, ULONG{SWL_VISIBLE});
}

TEST_F(SwitchList, ChangeReplacesTheEntry) {
  const HSWITCH handle = add(0x401, "Before");
  SWCNTRL changed{};
  ASSERT_EQ(WinQuerySwitchEntry(handle, &changed), 0u);
  changed.uchVisibility = SWL_INVISIBLE;
  std::strcpy(changed.szSwtitle, "  After  ");
  ASSERT_EQ(WinChangeSwitchEntry(handle, &changed), 0u);

  SWCNTRL read{};
  ASSERT_EQ(WinQuerySwitchEntry(handle, &read), 0u);
  EXPECT_EQ(read.uchVisibility, ULONG{SWL_INVISIBLE});
  EXPECT_STREQ(read.szSwtitle, "After");
  EXPECT_EQ(WinQuerySwitchList(NULLHANDLE, nullptr, 0), 1u);
}

TEST_F(SwitchList, TitlesAreCutToMaxNameLength) {
  const std::string seventy(70, 't');
  const HSWITCH cut = add(0x501, seventy.c_str());
  SWCNTRL read{};
  ASSERT_EQ(WinQuerySwitchEntry(cut, &read), 0u);
  EXPECT_EQ(std::string(read.szSwtitle), std::string(MAXNAMEL, 't'));

  // A title that fills its field without a terminating NUL.
  SWCNTRL unterminated = control(0x502, "");
  std::memset(unterminated.szSwtitle, 'u', sizeof unterminated.szSwtitle);
  const HSWITCH filled = WinAddSwitchEntry(&unterminated);
  ASSERT_EQ(WinQuerySwitchEntry(filled, &read), 0u);
  EXPECT_EQ(std::string(read.szSwtitle), std::string(MAXNAMEL, 'u'));
  ASSERT_EQ(WinChangeSwitchEntry(filled, &unterminated), 0u);
  ASSERT_EQ(WinQuerySwitchEntry(filled, &read), 0u);
  EXPECT_EQ(std::string(read.szSwtitle), std::string(MAXNAMEL, 'u'));

  // A UTF-8 character across the limit is left out whole.
  const std::string across = std::string(MAXNAMEL - 1, 'a') + "\xC3\xA4";
  const HSWITCH utf8 = add(0x503, across.c_str());
  ASSERT_EQ(WinQuerySwitchEntry(utf8, &read), 0u);
  EXPECT_EQ(std::string(read.szSwtitle), std::string(MAXNAMEL - 1, 'a'));
}

TEST_F(SwitchList, StaleAndUnknownHandlesFail) {
  const HSWITCH kept = add(0x601, "Kept");
  const HSWITCH removed = add(0x602, "Removed");
  ASSERT_EQ(WinRemoveSwitchEntry(removed), 0u);
  const HSWITCH later = add(0x603, "Later");
  EXPECT_NE(later, removed);  // handles are not reused

  SWCNTRL swctl = control(0x602, "x");
  for (const HSWITCH handle : {removed, HSWITCH{0}, HSWITCH{0x7FFFFFFF}}) {
    EXPECT_NE(WinQuerySwitchEntry(handle, &swctl), 0u);
    EXPECT_LAST_ERROR(PMERR_INVALID_SWITCH_HANDLE);
    EXPECT_NE(WinChangeSwitchEntry(handle, &swctl), 0u);
    EXPECT_LAST_ERROR(PMERR_INVALID_SWITCH_HANDLE);
    EXPECT_NE(WinSwitchToProgram(handle), 0u);
    EXPECT_LAST_ERROR(PMERR_INVALID_SWITCH_HANDLE);
    EXPECT_NE(WinRemoveSwitchEntry(handle), 0u);
    EXPECT_LAST_ERROR(PMERR_INVALID_SWITCH_HANDLE);
  }
  EXPECT_EQ(WinQuerySwitchHandle(0x602, 0), NULLHANDLE);
  EXPECT_NE(WinQuerySwitchEntry(kept, nullptr), 0u);
  EXPECT_EQ(WinAddSwitchEntry(nullptr), NULLHANDLE);

  // The rest of the list is as it was, in order.
  std::vector<unsigned char> buffer(4 + 2 * 100);
  auto* block = reinterpret_cast<PSWBLOCK>(buffer.data());
  ASSERT_EQ(WinQuerySwitchList(NULLHANDLE, block, static_cast<ULONG>(buffer.size())), 2u);
  EXPECT_EQ(block->aswentry[0].hswitch, kept);
  EXPECT_EQ(block->aswentry[1].hswitch, later);
}

TEST_F(SwitchList, ResetLeavesOldHandlesInvalid) {
  const HSWITCH before = add(0x701, "Before");
  os2::testing::reset_switch_list();
  EXPECT_EQ(WinQuerySwitchList(NULLHANDLE, nullptr, 0), 0u);
  SWCNTRL read{};
  EXPECT_NE(WinQuerySwitchEntry(before, &read), 0u);
  EXPECT_NE(add(0x702, "After"), before);
}

TEST_F(SwitchList, SwitchingToAProgramOfThisProcessActivatesItsFrame) {
  const HSWITCH mine = add(0x801, "Mine");
  const HSWITCH other = add(0x802, "Other", kOtherProcess);
  EXPECT_EQ(WinSwitchToProgram(mine), 0u);
  EXPECT_EQ(WinSwitchToProgram(other), 0u);
#ifdef DESKTOP_TEST_PM_STAND_IN
  EXPECT_EQ(desktop_test::activated_frames(), std::vector<HWND>{0x801});
#endif
}

TEST_F(SwitchList, ThreadsAddAndRemoveAtOnce) {
  add(0x900, "Stays");
  constexpr int kThreads = 4, kRounds = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kRounds; ++i) {
        SWCNTRL swctl = control(static_cast<HWND>(0x1000 + t), "busy");
        const HSWITCH handle = WinAddSwitchEntry(&swctl);
        SWCNTRL read{};
        EXPECT_EQ(WinQuerySwitchEntry(handle, &read), 0u);
        EXPECT_GE(WinQuerySwitchList(NULLHANDLE, nullptr, 0), 1u);
        EXPECT_EQ(WinRemoveSwitchEntry(handle), 0u);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(WinQuerySwitchList(NULLHANDLE, nullptr, 0), 1u);
}

}  // namespace
