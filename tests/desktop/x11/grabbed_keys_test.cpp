// What becomes of the key events a claimed chord's grab brings to the x11
// desktop: each case is a stream of raw events (with the hook's answer) and
// grabbed events, and the steps the desktop must carry out for them.
#include "desktop/x11/input/grabbed_keys.h"
#include "desktop/x11/input/own_key_injections.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace os2::desktop::x11 {
namespace {

// Events: "rp40+" raw press of 40 swallowed, "rp40-" passed on, an "x" in
// the marks: from an XTest keyboard, "rr40" raw
// release, "gp40" / "gr40" press / release brought by the grab.
// Steps: "end", "p40" press sent on, "r40" release sent on (XTest), "f40"
// release sent to the focused window (its press went there directly), "F40"
// press sent to the focused window.
std::string run(const std::string& script) {
  GrabbedKeys keys;
  std::istringstream words(script);
  std::string out;
  auto add = [&](const GrabbedKeys::Steps& steps) {
    for (const GrabbedKeys::Step& step : steps) {
      if (!out.empty()) out += ' ';
      switch (step.kind) {
        case GrabbedKeys::Step::Kind::end_grab: out += "end"; break;
        case GrabbedKeys::Step::Kind::press: out += "p" + std::to_string(step.keycode); break;
        case GrabbedKeys::Step::Kind::release: out += "r" + std::to_string(step.keycode); break;
        case GrabbedKeys::Step::Kind::release_to_focus: out += "f" + std::to_string(step.keycode); break;
        case GrabbedKeys::Step::Kind::press_to_focus: out += "F" + std::to_string(step.keycode); break;
      }
    }
  };
  for (std::string word; words >> word;) {
    const bool raw = word[0] == 'r';
    const bool press = word[1] == 'p';
    const std::size_t end = word.find_last_of("0123456789") + 1;
    const std::string marks = word.substr(end);
    const bool swallowed = marks.find('+') != std::string::npos;
    const bool from_xtest = marks.find('x') != std::string::npos;
    const std::string digits = word.substr(2, end - 2);
    const auto keycode = static_cast<uint8_t>(std::stoi(digits));
    if (raw) {
      add(keys.raw_event(keycode, press));
      if (press) keys.answered(keycode, swallowed, from_xtest);
    } else {
      add(keys.grabbed(keycode, press));
    }
  }
  return out;
}

struct Case {
  const char* name;
  const char* events;
  const char* steps;
};

TEST(GrabbedKeys, EachGrabbedEventIsWithheldOrSentOnInOrder) {
  // 133 logo key (not grabbed), 26 e (the claimed chord's key), 40 d, 41 f.
  const std::vector<Case> cases = {
      {"chord swallowed: press, repeats and release stay", "rp133- rp26+ gp26 gp26 gp26 rr26 gr26 rr133", ""},
      {"chord passed on (other logo key): grab ended, press sent, release sent after the real one",
       "rp134- rp26- gp26 rr26 rr134", "end p26 r26"},
      {"a passed-on repeat is not sent twice", "rp26- gp26 gp26 rr26", "end p26 r26"},
      {"a passed-on press an XTest device holds goes to the focused window", "rp134x rp26x gp26 rr26 rr134",
       "end F26"},
      {"other keys while the chord key is held are sent on after it, in order",
       "rp26+ gp26 rp40- gp40 rr40 gr40 rp41- gp41 rr26 gr26 rr41", "p40 r40 p41 r41"},
      {"the modifier released before the chord key is sent on after it", "rp133- rp26+ gp26 rr133 gr133 rr26 gr26",
       "f133"},
      {"a second claimed chord while the first is held is withheld too", "rp26+ gp26 rp40+ gp40 rr40 gr40 rr26 gr26", ""},
      {"grab already over when the key went up: kept keys go at the next event",
       "rp26+ gp26 rp40- gp40 rr26 rp41- ", "p40"},
      {"unclaimed keys without a grab: nothing to do", "rp40- rr40 rp41- rr41", ""},
      {"on an XTest keyboard, a key still held when the grab ends goes to the focused window",
       "rp26x+ gp26 rp40- gp40 rp41- gp41 rr41 gr41 rr26 gr26 rr40", "F40 p41 r41"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.events), c.steps);
  }
}

TEST(GrabbedKeys, TooManyKeptKeysEndTheGrabAndGoOnAtOnce) {
  std::string events = "rp26+ gp26";
  for (std::size_t i = 0; i < GrabbedKeys::kKeptLimit / 2; ++i) {
    events += " rp40- gp40 rr40 gr40";
  }
  // The next press ends the grab; its release then goes to the focused
  // program itself, and the press sent on is released after it.
  events += " rp40- gp40 rr40";
  const std::string steps = run(events);
  EXPECT_NE(steps.find("end"), std::string::npos);
  // Every press sent on has its release, none lost.
  std::size_t presses = 0, releases = 0;
  std::istringstream words(steps);
  for (std::string word; words >> word;) {
    presses += word == "p40";
    releases += word == "r40";
  }
  EXPECT_EQ(presses, GrabbedKeys::kKeptLimit / 2 + 1);
  EXPECT_EQ(releases, presses);
}

TEST(OwnKeyInjections, OnlyTheEventOfTheInjectionItselfIsOwn) {
  OwnKeyInjections own;
  own.note(100, 40, true);
  EXPECT_FALSE(own.take(99, 40, true)) << "an event before the injection";
  EXPECT_FALSE(own.take(100, 41, true)) << "another key";
  EXPECT_FALSE(own.take(100, 40, false)) << "a release";
  EXPECT_TRUE(own.take(100, 40, true));
  EXPECT_FALSE(own.take(100, 40, true)) << "taken once";
  // A release the server dropped (the key was up) makes no event: forgotten
  // once events carry a later sequence number, also across the wrap.
  own.note(0xFFFF, 40, false);
  EXPECT_FALSE(own.take(0x0000, 40, false));
  EXPECT_FALSE(own.take(0xFFFF, 40, false));
}

}  // namespace
}  // namespace os2::desktop::x11
