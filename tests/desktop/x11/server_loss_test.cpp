// A program on the x11 desktop whose X server goes away ends through its
// normal path (WM_CLOSE to its main frame, as on SIGTERM) with a message, and
// does not hang.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <utility>
#include <vector>

#include "process_support.h"
#include "x_session.h"

namespace {

using namespace probe_test;
using x11_test::XSession;

TEST(X11ServerLoss, PtrwatchClosesItsWindowAndEndsWithAMessage) {
  if (auto missing = XSession::missing_tools(false)) GTEST_SKIP() << *missing;
  XSession session(x11_test::SessionOptions{1280, 1024, false});
  std::vector<std::pair<std::string, std::string>> environment{{"OS2_DESKTOP", "x11"}};
  for (const auto& [name, value] : session.environment()) {
    if (value) environment.emplace_back(name, *value);
  }
  Child child("ptrwatch", {}, environment);
  // Its first report comes once its window and timer are up.
  ASSERT_FALSE(child.wait_for_output_line(30s).empty()) << child.err();

  ASSERT_EQ(::kill(session.server_pid(), SIGKILL), 0);
  const auto code = child.wait(30s);
  ASSERT_TRUE(code.has_value()) << "ptrwatch hung after the X server went away";
  EXPECT_EQ(*code, 0) << child.err();
  EXPECT_NE(child.err().find("lost the X server of DISPLAY=\"" + session.display() + "\""), std::string::npos)
      << child.err();
}

}  // namespace
