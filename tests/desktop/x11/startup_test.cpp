// Programs on an x11 desktop that cannot be opened: WinInitialize fails, the
// programs take their own start-up failure path (exit code and tones), and
// standard error says which DISPLAY could not be opened. There is no silent
// fall-back to the memory desktop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "process_support.h"

namespace {

using namespace probe_test;

// A display number no server listens on: no socket in the usual folder.
std::string absent_display() {
  for (int number = 977;; ++number) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    struct stat info {};
    if (::stat(socket.c_str(), &info) != 0) return ":" + std::to_string(number);
  }
}

struct Environment {
  const char* name;
  std::string desktop;  // OS2_DESKTOP; empty: the default
  std::string display;  // DISPLAY; empty: none
  std::string said;     // on standard error
};

std::vector<Environment> environments() {
  const std::string absent = absent_display();
  return {
      {"x11 chosen, no server", "x11", absent, "DISPLAY=\"" + absent + "\""},
      {"x11 by default, no server", "", absent, "DISPLAY=\"" + absent + "\""},
      {"x11 chosen, DISPLAY unset", "x11", "", "DISPLAY is not set"},
  };
}

struct Program {
  const char* name;
  int exit_code;
  std::vector<std::pair<std::string, std::string>> beeps;  // frequency, duration
};

TEST(X11Startup, ProgramsTakeTheirStartupFailurePath) {
  const Program programs[] = {
      {"ptrwatch", 1, {{"500", "500"}}},
      {"chordlet", 1, {{"500", "200"}, {"100", "200"}}},
  };
  for (const Environment& environment : environments()) {
    for (const Program& program : programs) {
      SCOPED_TRACE(std::string(program.name) + ": " + environment.name);
      Child child(program.name, {}, {{"OS2_DESKTOP", environment.desktop}, {"DISPLAY", environment.display}});
      const auto code = child.wait(10s);
      ASSERT_TRUE(code.has_value()) << "did not end";
      EXPECT_EQ(*code, program.exit_code) << child.err();
      EXPECT_NE(child.err().find(environment.said), std::string::npos) << child.err();
      EXPECT_NE(child.err().find("x11 desktop"), std::string::npos) << child.err();
      const auto beeps = child.beeps();
      ASSERT_EQ(beeps.size(), program.beeps.size());
      for (size_t index = 0; index < beeps.size(); ++index) {
        EXPECT_EQ(beeps[index]["frequency"], program.beeps[index].first);
        EXPECT_EQ(beeps[index]["duration"], program.beeps[index].second);
      }
    }
  }
}

}  // namespace
