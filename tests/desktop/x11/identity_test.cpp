// The x11 desktop's identity: every spelling of one display and screen gives
// one text, other displays and screens another.
#include <gtest/gtest.h>

#include <string>

#include "desktop/x11/identity.h"

namespace {

using os2::desktop::x11::display_identity;

constexpr const char* kOwnHost = "Workstation";

struct Spelling {
  const char* display;
  int screen;  // as the connection reports it
};

TEST(X11Identity, SpellingsOfTheLocalFirstDisplayAgree) {
  const Spelling same[] = {
      {":0", 0},          {":0.0", 0},       {"unix:0", 0},        {"unix:0.0", 0},    {"localhost:0", 0},
      {"LOCALHOST:0", 0}, {"127.0.0.1:0", 0}, {"workstation:0", 0}, {"Workstation:0", 0},
  };
  const auto expected = display_identity(":0", 0, kOwnHost);
  ASSERT_TRUE(expected.has_value());
  for (const Spelling& spelling : same) {
    EXPECT_EQ(display_identity(spelling.display, spelling.screen, kOwnHost), expected) << spelling.display;
  }
}

TEST(X11Identity, OtherDisplaysScreensAndHostsDiffer) {
  const auto first = display_identity(":0", 0, kOwnHost);
  const Spelling others[] = {
      {":1", 0},             // another display
      {":0.1", 1},           // another screen of it
      {"otherhost:0", 0},    // another machine
      {"local:0", 0},        // a machine called "local" is not this one
      {":10", 0},
  };
  for (const Spelling& other : others) {
    EXPECT_NE(display_identity(other.display, other.screen, kOwnHost), first) << other.display;
  }
  EXPECT_NE(display_identity(":1", 0, kOwnHost), display_identity(":0.1", 1, kOwnHost));
}

TEST(X11Identity, TextNamesHostDisplayAndScreen) {
  EXPECT_EQ(display_identity(":3.1", 1, kOwnHost), "x11-local-3.1");
  EXPECT_EQ(display_identity("Build-Box:2", 0, kOwnHost), "x11-host-build-box-2.0");
}

TEST(X11Identity, UnparsableNamesGiveNone) {
  for (const char* name : {"", "nonsense", ":", "host:"}) {
    EXPECT_FALSE(display_identity(name, 0, kOwnHost).has_value()) << '"' << name << '"';
  }
}

}  // namespace
