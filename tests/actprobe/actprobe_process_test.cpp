// actprobe as a process, the quick cases: the usage box, and an end by
// signal while the action is still running.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "process_support.h"
#include "support/event_log_reader.h"

namespace {

using namespace probe_test;

constexpr char kUsageBox[] = "Usage : actprobe <dll name> <foo name> [parameters]\nError number is 0h(0)";
constexpr int kErrorBoxStyle = 0x4040;  // MB_OK | MB_ERROR | MB_MOVEABLE

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};

class ActprobeUsage : public ::testing::TestWithParam<UsageCase> {};

// A wrong command line ends with exit status 2 (it ended with 0, which told
// a script nothing).
TEST_P(ActprobeUsage, ShowsUsageBoxAndEndsWithTwoWithoutCalling) {
  Child child("actprobe", GetParam().args);
  const auto code = child.wait(30s);
  ASSERT_TRUE(code.has_value()) << "actprobe did not end";
  EXPECT_EQ(*code, 2) << child.err();
  // With its timer running it would end after ten seconds at the soonest.
  EXPECT_LT(child.lifetime(), 10.0) << "no timer may run before the usage box";

  const auto boxes = child.boxes();
  ASSERT_EQ(boxes.size(), 1u) << child.err();
  EXPECT_EQ(boxes[0]["caption"], "Error");
  EXPECT_EQ(boxes[0]["text"], kUsageBox);
  EXPECT_EQ(boxes[0]["id"], "11");
  EXPECT_EQ(boxes[0]["style"], std::to_string(kErrorBoxStyle));
  EXPECT_TRUE(child.beeps().empty());
  EXPECT_TRUE(child.record().empty()) << "nothing may be called";
}

INSTANTIATE_TEST_SUITE_P(TooFewArguments, ActprobeUsage,
                         ::testing::Values(UsageCase{"none", {}}, UsageCase{"library_only", {"chdl_record"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The exit status says whether the action was called: 0 when it was
// (whatever it returned), 5 when the library could not be loaded, 6 when it
// has no such entry point, 7 when actprobe ended before the call. Each run is
// ended by SIGTERM once its outcome shows.
TEST(ActprobeExitStatus, SaysWhetherTheActionWasCalled) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    const char* shows;  // the file whose first line shows the outcome; null: end at once
    int status;
  };
  const std::vector<Case> cases = {
      {"called", {"chdl_record", "Record", "x"}, "record.txt", 0},
      {"no such library", {"chdl_nowhere", "Record"}, "events.jsonl", 5},
      {"no such entry point", {"chdl_record", "Nothing"}, "events.jsonl", 6},
      {"ended before the call", {"chdl_record", "Record"}, nullptr, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Child child("actprobe", c.args);
    if (c.shows != nullptr) {
      ASSERT_TRUE(child.wait_for_lines(c.shows, 30s).has_value()) << child.err();
    } else {
      // The call comes a second after the start; the window exists at once.
      std::this_thread::sleep_for(200ms);
    }
    child.signal(SIGTERM);
    const auto code = child.wait(30s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, c.status) << child.err();
  }
}

// Every program answers --help and --version without starting, and refuses
// an unknown option with exit status 2.
TEST(CommandLines, EveryProgramAnswersHelpAndVersion) {
  for (const char* program : {"chordlet", "chordlet-keys", "actprobe", "ptrwatch", "prfedit"}) {
    SCOPED_TRACE(program);
    {
      Child child(program, {"--help"});
      EXPECT_EQ(child.wait(30s), std::optional<int>(0)) << child.err();
      EXPECT_EQ(child.out().rfind(std::string("Usage: ") + program, 0), 0u) << child.out();
      EXPECT_FALSE(std::filesystem::exists(child.dir().file("chordlet.ini"))) << "it started";
      EXPECT_TRUE(child.boxes().empty());
    }
    {
      Child child(program, {"--version"});
      EXPECT_EQ(child.wait(30s), std::optional<int>(0)) << child.err();
      EXPECT_EQ(child.out(), std::string(program) + " (Chordlet) " CHORDLET_VERSION "\n");
    }
    {
      Child child(program, {"--frobnicate"});
      EXPECT_EQ(child.wait(30s), std::optional<int>(2));
      EXPECT_NE(child.err().find("unknown option --frobnicate"), std::string::npos) << child.err();
      EXPECT_TRUE(child.boxes().empty());
    }
  }
}

class ActprobeSignal : public ::testing::TestWithParam<int> {};

// The frame has a switch-list entry, so the signal arrives as WM_CLOSE, which
// ends the message loop; the action still inside its call ends with the
// process.
TEST_P(ActprobeSignal, EndsCleanlyWhileActionRuns) {
  Child child("actprobe", {"chdl_record", "Slow", "60000"});
  ASSERT_TRUE(child.wait_for_lines("record.txt", 30s).has_value()) << child.err();
  child.signal(GetParam());
  const auto code = child.wait(30s);
  ASSERT_TRUE(code.has_value()) << "actprobe ignored the signal";
  EXPECT_EQ(*code, 0) << child.err();
  // Its own end comes after ten seconds at the soonest.
  EXPECT_LT(child.lifetime(), 10.0) << "ended by its timer, not by the signal";

  const auto lines = child.record();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(split(lines[0], '\t')[0], "Slow:begin");
  EXPECT_TRUE(child.boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, ActprobeSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT"); });

// An argument echoed into a box: a name in code page 866 followed by
// two-byte UTF-8 characters, cut by actprobe's 256-byte text buffer. One of
// the two names is cut in the middle of a character. An outside reader must
// parse the event log strictly and get the box's bytes back.
TEST(ActprobeEventLog, ArgumentsInABoxComeBackByteForByte) {
  const std::string cp866 = "\x90\xa0\xa1\xae\xe7\xa8\xa9\x20\xe1\xe2\xae\xab";
  std::string accents;
  for (int i = 0; i < 150; ++i) accents += "\xc3\xa9";
  constexpr std::size_t kBufferText = 255;  // the buffer less its NUL
  for (const std::string lead : {"", "a"}) {
    const std::string name = lead + cp866 + accents;
    Child child("actprobe", {"chdl_record", name});
    ASSERT_TRUE(child.wait_for_lines("events.jsonl", 8s).has_value()) << child.err();
    child.signal(SIGTERM);
    child.wait(5s);

    const auto read = test_support::read_event_log_strictly(child.dir().file("events.jsonl"));
    ASSERT_TRUE(read.parsed) << read.problem;
    ASSERT_EQ(read.boxes.size(), 1u);
    const std::string shown = "Can't get foo [" + name + "][0] entry point in module [chdl_record]";
    const std::string& text = read.boxes[0].text;
    EXPECT_EQ(text.substr(0, kBufferText), shown.substr(0, kBufferText)) << lead;
    EXPECT_EQ(text.substr(kBufferText, 17), "\nError number is ") << lead;
  }
}

}  // namespace
