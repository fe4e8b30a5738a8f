// actprobe as a process, the cases that last its whole ten-second life. They
// are independent, so they run side by side, one thread per process.
//
// Times are checked only where the program cannot be early: it calls after
// one second at the soonest and ends after ten at the soonest. How late it
// may be depends on the machine, so the upper bounds are what only a fault
// reaches: a call made only at the end is seen after the program has ended,
// and a program that waits for its ten-minute action does not end within a
// minute.
#include <gtest/gtest.h>


#include "process_support.h"

namespace {

using namespace probe_test;

constexpr int kErrorBoxStyle = 0x4040;  // MB_OK | MB_ERROR | MB_MOVEABLE
constexpr char kNoErrorLine[] = "\nError number is 0h(0)";

// One call the recording library saw: entry, argc, arguments (the thread id
// is checked separately).
struct Call {
  std::string entry;
  int argc;
  std::vector<std::string> args;
};

struct Box {
  std::string caption;
  std::string text;
};

struct LifetimeCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<Call> calls;  // expected record lines, in order
  std::vector<Box> boxes;   // expected message boxes, in order
};

struct Outcome {
  std::optional<int> exit_code;
  double lifetime = 0;
  std::optional<double> first_record;  // seconds after start
  bool running_after_first_record = false;
  std::vector<std::string> record;
  std::vector<Event> boxes;
  std::vector<Event> beeps;
  pid_t pid = 0;
  std::string err;
};

Outcome RunCase(const LifetimeCase& c) {
  Outcome o;
  Child child("actprobe", c.args);
  o.pid = child.pid();
  if (!c.calls.empty()) {
    o.first_record = child.wait_for_lines("record.txt", 30s);
    o.running_after_first_record = child.running();
  }
  o.exit_code = child.wait(60s);
  o.lifetime = child.lifetime();
  o.record = child.record();
  o.boxes = child.boxes();
  o.beeps = child.beeps();
  o.err = child.err();
  return o;
}

std::string LoadFailure(const std::string& name) {
  return name + " - can't load module" + kNoErrorLine;
}

std::string NoEntry(const std::string& proc, const std::string& number, const std::string& module) {
  return "Can't get foo [" + proc + "][" + number + "] entry point in module [" + module + "]" + kNoErrorLine;
}

std::vector<LifetimeCase> Cases() {
  const std::string long_proc(300, 'p');
  const std::string long_module(300, 'm');
  // The entry-point message is cut to the 255 characters its buffer holds.
  const std::string cut_entry_message =
      ("Can't get foo [" + long_proc + "][0] entry point in module [chdl_record]").substr(0, 255) + kNoErrorLine;
  // The failing name fills at most 199 characters of its 200.
  const std::string cut_load_message = LoadFailure(long_module.substr(0, 199));
  return {
      {"by_name_with_arguments",
       {"chdl_record", "Record", "a", "b c", ""},
       {{"Record", 3, {"a", "b c", ""}}},
       {}},
      {"by_name_without_arguments", {"chdl_record", "Record"}, {{"Record", 0, {}}}, {}},
      {"digits_are_an_ordinal", {"chdl_record", "3", "x"}, {{"Third", 1, {"x"}}}, {}},
      {"library_name_as_on_the_platform", {"CHDL_RECORD.DLL", "1"}, {{"Record", 0, {}}}, {}},
      {"digits_and_letter_are_a_name", {"chdl_record", "3a"}, {{"3a", 0, {}}}, {}},
      {"minus_sign_makes_a_name", {"chdl_record", "-3"}, {{"-3", 0, {}}}, {}},
      {"zero_is_a_name", {"chdl_record", "0", "z"}, {{"0", 1, {"z"}}}, {}},
      {"action_still_running_at_the_end", {"chdl_record", "Slow", "600000"}, {{"Slow:begin", 1, {"600000"}}}, {}},
      {"library_not_loadable",
       {"no_such_library", "Record"},
       {},
       {{"Error loading module", LoadFailure("no_such_library")}}},
      {"name_not_exported",
       {"chdl_record", "Nope"},
       {},
       {{"Error loading module", NoEntry("Nope", "0", "chdl_record")}}},
      {"ordinal_not_exported",
       {"chdl_record", "77"},
       {},
       {{"Error loading module", NoEntry("77", "77", "chdl_record")}}},
      {"empty_name_is_ordinal_zero",
       {"chdl_record", ""},
       {},
       {{"Error loading module", NoEntry("", "0", "chdl_record")}}},
      // An ordinal beyond 32 bits must not wrap round to ordinal 1.
      {"ordinal_beyond_range",
       {"chdl_record", "4294967297"},
       {},
       {{"Error loading module", NoEntry("4294967297", "2147483647", "chdl_record")}}},
      {"long_entry_name_is_cut", {"chdl_record", long_proc}, {}, {{"Error loading module", cut_entry_message}}},
      {"long_library_name_is_cut", {long_module, "Record"}, {}, {{"Error loading module", cut_load_message}}},
  };
}

// The exit status says whether the action was called: 0, or 5 when the
// library could not be loaded, 6 when it has no such entry point.
int ExpectedStatus(const LifetimeCase& c) {
  if (!c.calls.empty()) return 0;
  return !c.boxes.empty() && c.boxes[0].text.find("can't load module") != std::string::npos ? 5 : 6;
}

TEST(ActprobeLifetime, CallsOnceAfterOneSecondAndEndsAfterTen) {
  const auto cases = Cases();
  std::vector<Outcome> outcomes(cases.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    threads.emplace_back([&, i] { outcomes[i] = RunCase(cases[i]); });
  }
  for (auto& t : threads) t.join();

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const LifetimeCase& c = cases[i];
    const Outcome& o = outcomes[i];
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(o.exit_code.has_value()) << "did not end by itself";
    EXPECT_EQ(*o.exit_code, ExpectedStatus(c)) << o.err;
    EXPECT_GE(o.lifetime, 9.5);
    EXPECT_TRUE(o.beeps.empty());

    ASSERT_EQ(o.record.size(), c.calls.size()) << o.err;
    for (std::size_t k = 0; k < c.calls.size(); ++k) {
      const auto fields = split(o.record[k], '\t');
      ASSERT_GE(fields.size(), 3u);
      EXPECT_EQ(fields[0], c.calls[k].entry);
      EXPECT_EQ(fields[1], std::to_string(c.calls[k].argc));
      EXPECT_NE(fields[2], std::to_string(o.pid)) << "the action runs on the worker thread";
      EXPECT_EQ(std::vector<std::string>(fields.begin() + 3, fields.end()), c.calls[k].args);
    }
    if (!c.calls.empty()) {
      ASSERT_TRUE(o.first_record.has_value());
      EXPECT_GE(*o.first_record, 0.95) << "called before the worker's second had passed";
      EXPECT_TRUE(o.running_after_first_record) << "called only at the end";
    }

    ASSERT_EQ(o.boxes.size(), c.boxes.size()) << o.err;
    for (std::size_t k = 0; k < c.boxes.size(); ++k) {
      EXPECT_EQ(o.boxes[k]["caption"], c.boxes[k].caption);
      EXPECT_EQ(o.boxes[k]["text"], c.boxes[k].text);
      EXPECT_EQ(o.boxes[k]["id"], "11");
      EXPECT_EQ(o.boxes[k]["style"], std::to_string(kErrorBoxStyle));
    }
  }
}

}  // namespace
