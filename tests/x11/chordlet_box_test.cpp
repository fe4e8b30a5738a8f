// chordlet's own window on a real display while its main thread shows a
// box: the keys keep running their macros (the hook on the desktop's reader
// sends to that thread, which answers while the box waits for the user), and
// the box is answered with the keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "chordlet_x11.h"
#include "wait_for.h"
#include "wm_peers.h"
#include "x_session.h"
#include "xtest_injector.h"

namespace x11_test {
namespace {

// Shown, not minimised: its window takes the focus.
constexpr char kProfile[] = R"ini([MODIFIERS]
LWin = int 0
[PLUGINS]
[KEYS]
LWin&d = "Record('chord')"
[PARAMETERS]
X = int 40
Y = int 40
XSIZE = int 320
YSIZE = int 160
MINIMIZED = int 0
HIDE = int 0
ONKEYPRESS = int 0
)ini";

constexpr char kMainTitle[] = "Chordlet";
constexpr char kAboutCaption[] = "Chordlet 2.0";

// X keycodes: Alt_L, a, x, Return, Super_L, d.
constexpr char kAltA[] = "+64 38 -64";
constexpr char kAltX[] = "+64 53 -64";
constexpr char kEnter[] = "36";
constexpr char kChord[] = "+133 40 -133";
constexpr char kAltR[] = "+64 27 -64";

size_t chords(const ChordletX11& chordlet) {
  const std::vector<std::string> calls = chordlet.call_texts();
  return static_cast<size_t>(std::count(calls.begin(), calls.end(), "Record(chord)"));
}

class ChordletBox : public X11Test {};

TEST_F(ChordletBox, KeysRunWhileItsWindowShowsABox) {
  ChordletX11 chordlet(session(), kProfile);
  ASSERT_TRUE(chordlet.start()) << chordlet.errors();
  std::optional<WmWindow> main;
  ASSERT_TRUE(wait_for([&] {
    main = wmctrl_find(kMainTitle);
    return main && active_window() == main->id;
  })) << chordlet.errors();

  // Alt+A in chordlet's window: its accelerator opens the About box on the
  // main thread.
  chordlet.injector().run(kAltA);
  std::optional<WmWindow> box;
  ASSERT_TRUE(wait_for([&] {
    box = wmctrl_find(kAboutCaption);
    return box && active_window() == box->id;
  })) << chordlet.errors();

  // While the box waits, a chord still runs its macro, twice.
  chordlet.injector().run(kChord);
  ASSERT_TRUE(wait_for([&] { return chords(chordlet) == 1; })) << chordlet.errors();
  chordlet.injector().run(kChord);
  ASSERT_TRUE(wait_for([&] { return chords(chordlet) == 2; })) << chordlet.errors();

  // Enter answers the box; the main window has the focus again and Alt+X
  // typed into it ends chordlet normally.
  chordlet.injector().run(kEnter);
  ASSERT_TRUE(wait_for([&] { return !wmctrl_find(kAboutCaption) && active_window() == main->id; }))
      << chordlet.errors();
  chordlet.injector().run(kAltX);
  EXPECT_EQ(chordlet.wait_for_exit(kDeadline), std::optional<int>(0)) << chordlet.errors();
}


std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The boxes of the event log as the lines standard error should have.
std::vector<std::string> logged_box_lines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(read_text(log));
  for (std::string line; std::getline(in, line);) {
    const auto field = [&](const std::string& name) {
      const size_t at = line.find("\"" + name + "\":\"");
      if (at == std::string::npos) return std::string();
      std::string value;
      for (size_t i = at + name.size() + 4; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\') {
          ++i;
          value += line[i] == 'n' ? ' ' : line[i];
        } else {
          value += line[i];
        }
      }
      return value;
    };
    if (field("event") == "box") lines.push_back("chordlet: " + field("caption") + ": " + field("text"));
  }
  return lines;
}

// On a real desktop every box is also one line on standard error, in the
// order the boxes came: a refused edit, then the chain of a failed re-read
// from the menu, each box answered with Enter.
TEST_F(ChordletBox, EveryBoxIsAlsoALineOnStandardError) {
  ChordletX11 chordlet(session(), kProfile);
  ASSERT_TRUE(chordlet.start()) << chordlet.errors();
  const std::string set = std::string(CHORDLET_BIN_DIR) + "/prfedit set " + chordlet.file("chordlet.ini") +
                          " KEYS F1 string \"Recrd('x')\"";
  ASSERT_EQ(std::system(set.c_str()), 0);
  ASSERT_TRUE(wait_for([&] { return wmctrl_find("Can't re-read config").has_value(); })) << chordlet.errors();
  chordlet.injector().run(kEnter);
  ASSERT_TRUE(wait_for([&] { return !wmctrl_find("Can't re-read config"); })) << chordlet.errors();
  std::optional<WmWindow> main;
  ASSERT_TRUE(wait_for([&] {
    main = wmctrl_find(kMainTitle);
    return main && active_window() == main->id;
  })) << chordlet.errors();
  chordlet.injector().run(kAltR);
  std::optional<int> ended;
  for (int box = 0; box < 10 && !ended; ++box) {
    wait_for([&] { return active_window() != main->id; }, std::chrono::seconds(5));
    chordlet.injector().run(kEnter);
    ended = chordlet.wait_for_exit(std::chrono::milliseconds(500));
  }
  if (!ended) ended = chordlet.wait_for_exit(kDeadline);
  EXPECT_EQ(ended, std::optional<int>(8)) << chordlet.errors();
  const std::vector<std::string> expected = logged_box_lines(chordlet.file("events.log"));
  ASSERT_GE(expected.size(), 3u);
  std::vector<std::string> lines;
  std::istringstream err(read_text(chordlet.file("stderr.txt")));
  for (std::string line; std::getline(err, line);) {
    if (line.rfind("chordlet: ", 0) == 0 && line.rfind("chordlet: chordlet.ini not taken: ", 0) != 0) {
      lines.push_back(line);
    }
  }
  EXPECT_EQ(lines, expected);
  EXPECT_NE(read_text(chordlet.file("stderr.txt")).find("chordlet: chordlet.ini not taken: KEYS/F1: "),
            std::string::npos);
}

}  // namespace
}  // namespace x11_test
