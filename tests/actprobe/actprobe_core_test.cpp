// actprobe's parts in-process on the memory desktop: WinPerror, LoadTestDll
// with the recording library, and the window procedure's ticks.
#include <gtest/gtest.h>

#include <os2/testing/draw_record.h>
#include <os2/testing/memory_desktop.h>

#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

#include "actprobe.h"
#include "err.h"
#include "process_support.h"

namespace {

namespace t = os2::testing;
using probe_test::read_lines;
using probe_test::split;
using probe_test::TempDir;

constexpr ULONG kErrorBoxStyle = MB_OK | MB_ERROR | MB_MOVEABLE;

class Actprobe : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The recording library lies next to the programs, not the tests.
    ::setenv("LIBPATH", CHORDLET_TEST_LIBPATH, 1);
    habMain = WinInitialize(0);
    ASSERT_NE(habMain, NULLHANDLE);
    s_hmq = WinCreateMsgQueue(habMain, 0);
    ASSERT_NE(s_hmq, NULLHANDLE);
    ASSERT_TRUE(WinRegisterClass(habMain, kClassName, chdlTestWindowProc, CS_SIZEREDRAW, 0));
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_TASKLIST;
    hwndMain = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, kClassName, kCreateTitle, 0, NULLHANDLE, 0, &hwndClient);
    ASSERT_NE(hwndMain, NULLHANDLE);
    WinSetWindowPos(hwndMain, NULLHANDLE, 0, 0, 300, 200, SWP_SIZE);
  }
  static void TearDownTestSuite() {
    WinDestroyWindow(hwndMain);
    WinDestroyMsgQueue(s_hmq);
    WinTerminate(habMain);
  }

  void SetUp() override {
    ::setenv("CHDL_RECORD_FILE", m_dir.file("record.txt").c_str(), 1);
    Pump();
    t::clear_shown();
    t::clear_drawing();
    WinGetLastError(habMain);
  }

  static std::vector<QMSG> Pump() {
    std::vector<QMSG> quits;
    QMSG qmsg;
    while (WinPeekMsg(habMain, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE)) {
      if (qmsg.msg == WM_QUIT) {
        quits.push_back(qmsg);
      } else {
        WinDispatchMsg(habMain, &qmsg);
      }
    }
    return quits;
  }

  std::vector<std::string> Record() const { return read_lines(m_dir.file("record.txt")); }

  TempDir m_dir;
  static inline HMQ s_hmq = NULLHANDLE;
};

// ---------------------------------------------------------------- WinPerror

TEST_F(Actprobe, ErrorBoxCutsTheTextAndAppendsTheErrorNumber) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const std::string at_limit(kWinPerrorTextMax, 'a');
  const std::string over_limit = at_limit + "b";
  const std::string far_over(3000, 'c');
  const Case cases[] = {
      {"short", "short\nError number is 0h(0)"},
      {"", "\nError number is 0h(0)"},
      {at_limit, at_limit + "\nError number is 0h(0)"},
      {over_limit, at_limit + "\nError number is 0h(0)"},
      {far_over, far_over.substr(0, kWinPerrorTextMax) + "\nError number is 0h(0)"},
      // Text from outside is never a format.
      {"%s%n%d", "%s%n%d\nError number is 0h(0)"},
  };
  for (const Case& c : cases) {
    t::clear_shown();
    EXPECT_EQ(WinPerror("Caption", c.text.c_str()), static_cast<ULONG>(MBID_OK));
    const auto boxes = t::shown_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Caption");
    EXPECT_EQ(boxes[0].text, c.shown) << c.text.size();
    EXPECT_EQ(boxes[0].id, 11u);
    EXPECT_EQ(boxes[0].style, kErrorBoxStyle);
  }
}

TEST_F(Actprobe, ErrorBoxShowsTheLastErrorInHexAndDecimal) {
  SWP swp;
  ASSERT_FALSE(WinQueryWindowPos(static_cast<HWND>(0x7ead0001), &swp));  // PMERR_INVALID_HWND
  WinPerror("Error", "Text");
  // The error was read once: the next box has none.
  WinPerror("Error", "Again");
  const auto boxes = t::shown_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Text\nError number is 1001h(4097)");
  EXPECT_EQ(boxes[1].text, "Again\nError number is 0h(0)");
}

// ---------------------------------------------------------------- LoadTestDll

struct LoadCase {
  const char* name;
  std::string module;
  std::string proc;
  std::vector<std::string> args;
  LONG result;
  std::string record;  // entry TAB argc, then the arguments; empty: no call
  std::string box;     // the box text up to the error number line
};

class ActprobeLoad : public Actprobe, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ActprobeLoad, CallsOrReports) {
  const LoadCase& c = GetParam();
  std::vector<std::string> storage = c.args;
  std::vector<char*> args;
  for (auto& a : storage) args.push_back(a.data());
  args.push_back(nullptr);

  EXPECT_EQ(LoadTestDll(c.module.c_str(), c.proc.c_str(), static_cast<LONG>(c.args.size()), args.data()), c.result);

  const auto lines = Record();
  if (c.record.empty()) {
    EXPECT_TRUE(lines.empty());
  } else {
    ASSERT_EQ(lines.size(), 1u);
    auto fields = split(lines[0], '\t');
    fields.erase(fields.begin() + 2);  // the thread id
    std::string joined;
    for (const auto& f : fields) joined += (joined.empty() ? "" : "\t") + f;
    EXPECT_EQ(joined, c.record);
  }
  const auto boxes = t::shown_boxes();
  if (c.box.empty()) {
    EXPECT_TRUE(boxes.empty());
  } else {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error loading module");
    EXPECT_EQ(boxes[0].text, c.box + "\nError number is 0h(0)");
  }
}

const std::string kLongName(300, 'n');

INSTANTIATE_TEST_SUITE_P(
    NamesAndOrdinals, ActprobeLoad,
    ::testing::Values(
        LoadCase{"name", "chdl_record", "Record", {"a", "b c", ""}, 0, "Record\t3\ta\tb c\t", ""},
        LoadCase{"no_arguments", "chdl_record", "Record", {}, 0, "Record\t0", ""},
        LoadCase{"ordinal", "chdl_record", "3", {"x"}, 0, "Third\t1\tx", ""},
        LoadCase{"leading_zero_ordinal", "chdl_record", "03", {}, 0, "Third\t0", ""},
        LoadCase{"digits_and_letter", "chdl_record", "3a", {}, 0, "3a\t0", ""},
        LoadCase{"minus_sign", "chdl_record", "-3", {}, 0, "-3\t0", ""},
        LoadCase{"zero", "chdl_record", "0", {}, 0, "0\t0", ""},
        LoadCase{"name_is_case_sensitive", "chdl_record", "record", {}, -1, "",
                 "Can't get foo [record][0] entry point in module [chdl_record]"},
        LoadCase{"missing_ordinal", "chdl_record", "7", {}, -1, "",
                 "Can't get foo [7][7] entry point in module [chdl_record]"},
        LoadCase{"empty_name", "chdl_record", "", {}, -1, "", "Can't get foo [][0] entry point in module [chdl_record]"},
        LoadCase{"ordinal_beyond_range", "chdl_record", "4294967297", {}, -1, "",
                 "Can't get foo [4294967297][2147483647] entry point in module [chdl_record]"},
        LoadCase{"format_in_name", "chdl_record", "%s%n", {}, -1, "",
                 "Can't get foo [%s%n][0] entry point in module [chdl_record]"},
        LoadCase{"long_name_cut", "chdl_record", kLongName, {}, -1, "",
                 ("Can't get foo [" + kLongName).substr(0, kErrorBufferSize - 1)},
        LoadCase{"no_library", "no_such_library", "Record", {}, -1, "", "no_such_library - can't load module"},
        LoadCase{"long_library_name_cut", kLongName, "Record", {}, -1, "",
                 kLongName.substr(0, kFailNameSize - 1) + " - can't load module"}),
    [](const auto& info) { return std::string(info.param.name); });

// The worker has no message queue; its boxes are shown all the same.
TEST_F(Actprobe, ReportsFromAThreadWithoutQueue) {
  LONG result = 0;
  std::thread worker([&] { result = LoadTestDll("chdl_record", "Nope", 0, nullptr); });
  worker.join();
  EXPECT_EQ(result, -1);
  const auto boxes = t::shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Can't get foo [Nope][0] entry point in module [chdl_record]\nError number is 0h(0)");
}

// ---------------------------------------------------------------- the window procedure

TEST_F(Actprobe, TenthTickEndsTheLoop) {
  Count = 0;
  for (int tick = 1; tick < kLastTick; ++tick) {
    WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(kTimerId), MPVOID);
    ASSERT_TRUE(Pump().empty()) << "quit after tick " << tick;
  }
  WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(kTimerId), MPVOID);
  const auto quits = Pump();
  ASSERT_EQ(quits.size(), 1u);
  EXPECT_EQ(quits[0].hwnd, hwndMain);
}

TEST_F(Actprobe, CloseEndsTheLoop) {
  EXPECT_EQ(LONGFROMMR(WinSendMsg(hwndClient, WM_CLOSE, MPVOID, MPVOID)), 0);
  const auto quits = Pump();
  ASSERT_EQ(quits.size(), 1u);
  EXPECT_EQ(quits[0].hwnd, hwndMain);
}

TEST_F(Actprobe, PaintFillsTheUpdateRectangle) {
  // actprobe never shows its frame; here it is shown so that it can paint.
  WinShowWindow(hwndMain, TRUE);
  Pump();
  t::clear_drawing();
  RECTL update{2, 3, 20, 10};
  WinInvalidateRect(hwndClient, &update, FALSE);
  Pump();
  WinShowWindow(hwndMain, FALSE);
  std::vector<t::DrawRecord> fills;
  for (const auto& r : t::drawing()) {
    if (r.hwnd == hwndClient) fills.push_back(r);
  }
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].kind, t::DrawRecord::Kind::fill);
  EXPECT_EQ(fills[0].color, SYSCLR_DIALOGBACKGROUND);
  EXPECT_EQ(fills[0].rect.xLeft, 2);
  EXPECT_EQ(fills[0].rect.yBottom, 3);
  EXPECT_EQ(fills[0].rect.xRight, 20);
  EXPECT_EQ(fills[0].rect.yTop, 10);
}

}  // namespace
