// Key sequences as transcripts: each line is one key record, the reply of
// WM_KEYEVENT (TRUE or FALSE) and the actions that the record started.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "dispatch.h"
#include "keymacros.h"
#include "keynames.h"
#include "modifiers.h"
#include "plugins.h"
#include "program.h"
#include "support.h"

namespace {

using chordlet_test::ProfileWriter;

std::vector<std::string>& Calls() {
  static auto* calls = new std::vector<std::string>();
  return *calls;
}

template <char Name>
LONG Recorder(LONG argc, char** argv) {
  std::string call(1, Name);
  call += "(";
  for (LONG i = 0; i < argc; ++i) call += (i ? "," : "") + std::string(argv[i]);
  call += ")";
  Calls().push_back(call);
  return 0;
}

void RunAtOnce(ActionJob* job) { RunActionJob(job); }

APIRET CannotCreateThread(PTID, PFNTHREAD, ULONG, ULONG, ULONG) { return ERROR_NOT_ENOUGH_MEMORY; }
APIRET RunThreadAtOnce(PTID ptid, PFNTHREAD pfn, ULONG param, ULONG, ULONG) {
  *ptid = 1;
  pfn(param);
  return NO_ERROR;
}

// Key records as the desktop makes them: KC_PREVDOWN on repeats and
// releases, KC_LONEKEY on the release of a key that no other key joined,
// and the Ctrl, Alt and Shift state after the record.
class Keyboard {
 public:
  ULONG press(UCHAR scan) {
    USHORT flags = KC_SCANCODE;
    if (m_down[scan]) {
      flags |= KC_PREVDOWN;
    } else {
      for (std::size_t i = 0; i < m_down.size(); ++i) {
        if (m_down[i]) m_joined[i] = true;
      }
      m_down[scan] = true;
      m_joined[scan] = false;
    }
    return message(scan, flags);
  }
  ULONG release(UCHAR scan) {
    USHORT flags = KC_SCANCODE | KC_KEYUP;
    if (m_down[scan]) {
      flags |= KC_PREVDOWN;
      if (!m_joined[scan]) flags |= KC_LONEKEY;
    }
    m_down[scan] = false;
    m_joined[scan] = false;
    return message(scan, flags);
  }

 private:
  ULONG message(UCHAR scan, USHORT flags) {
    if (m_down[29] || m_down[91]) flags |= KC_CTRL;
    if (m_down[56] || m_down[94]) flags |= KC_ALT;
    if (m_down[42] || m_down[54]) flags |= KC_SHIFT;
    return flags | (1u << 16) | (static_cast<ULONG>(scan) << 24);
  }
  std::array<bool, 256> m_down{};
  std::array<bool, 256> m_joined{};
};

UCHAR ScanOf(const std::string& key) {
  LONG scan = LookupKeyName(key.c_str());
  if (scan == 0) scan = std::stol(key, nullptr, 0);
  return static_cast<UCHAR>(scan);
}

std::string Trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  std::size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// Plays the left side of each line ("press LWin", "repeat e", "release e",
// "reread") and writes what happened in the same form.
std::string Play(const std::vector<std::string>& transcript) {
  Keyboard keyboard;
  std::ostringstream actual;
  for (const std::string& line : transcript) {
    const std::string input = Trimmed(line.substr(0, line.find("->")));
    std::istringstream words(input);
    std::string verb, key;
    words >> verb >> key;
    Calls().clear();
    actual << input << " ->";
    if (verb == "reread") {
      ForgetPendingMacro();  // what RemoveSettings does to the dispatcher
      actual << "\n";
      continue;
    }
    const ULONG mp1 = verb == "release" ? keyboard.release(ScanOf(key)) : keyboard.press(ScanOf(key));
    const LONG result = DispatchKeyEvent(mp1);
    actual << (result == 0 ? " TRUE" : " FALSE");
    for (const std::string& call : Calls()) actual << " " << call;
    actual << "\n";
  }
  return actual.str();
}

std::string Normalised(const std::vector<std::string>& transcript) {
  std::ostringstream out;
  for (const std::string& line : transcript) {
    std::size_t arrow = line.find("->");
    std::istringstream words(line.substr(arrow + 2));
    out << Trimmed(line.substr(0, arrow)) << " ->";
    for (std::string word; words >> word;) out << " " << word;
    out << "\n";
  }
  return out.str();
}

class DispatchTest : public chordlet_test::ChordletTest {
 protected:
  void SetUp() override {
    ChordletTest::SetUp();
    SetActionStarter(&RunAtOnce);
    Calls().clear();
  }
  void TearDown() override {
    SetActionStarter(nullptr);
    SetThreadCreator(nullptr);
    ChordletTest::TearDown();
  }
  // MODIFIERS declares LWin; the actions A to E record their calls.
  void Configure(const std::vector<std::pair<std::string, std::string>>& keys, LONG onKeyPress) {
    {
      ProfileWriter profile;
      profile.Long("MODIFIERS", "LWin", 0);
      for (const auto& [key, value] : keys) profile.Text("KEYS", key.c_str(), value);
    }
    ASSERT_EQ(LoadModifiers(), 0);
    const std::array<std::pair<const char*, CHDL_ACTION>, 5> actions = {{{"A", &Recorder<'A'>},
                                                                          {"B", &Recorder<'B'>},
                                                                          {"C", &Recorder<'C'>},
                                                                          {"D", &Recorder<'D'>},
                                                                          {"E", &Recorder<'E'>}}};
    for (const auto& [name, entry] : actions) {
      PluginEntry plugin{};
      std::strcpy(plugin.name, name);
      plugin.entry = entry;
      g_pluginTable.push_back(plugin);
    }
    ASSERT_EQ(LoadKeyMacros(), 0);
    g_program.parameters.onKeyPress = onKeyPress;
  }
  void Expect(const std::vector<std::string>& transcript) { EXPECT_EQ(Play(transcript), Normalised(transcript)); }
};

// The examples: a macro A on LWin alone and B on LWin&e.
const std::vector<std::pair<std::string, std::string>> kExampleKeys = {{"LWin", "A()"}, {"LWin&e", "B()"}};

TEST_F(DispatchTest, ExamplesInReleaseMode) {
  Configure(kExampleKeys, 0);
  Expect({"press LWin    -> FALSE",
          "release LWin  -> TRUE A()"});
  Expect({"press LWin    -> FALSE",
          "press e       -> TRUE",
          "release e     -> TRUE B()",
          "release LWin  -> TRUE"});
  Expect({"press e       -> FALSE",
          "release e     -> FALSE"});
  Expect({"press LWin    -> FALSE",
          "press e       -> TRUE",
          "repeat e      -> TRUE",
          "repeat e      -> TRUE",
          "repeat e      -> TRUE",
          "release e     -> TRUE B()",
          "release LWin  -> TRUE"});
}

TEST_F(DispatchTest, ExamplesInPressMode) {
  Configure(kExampleKeys, 1);
  Expect({"press LWin    -> TRUE",
          "release LWin  -> TRUE A()"});
  Expect({"press LWin    -> TRUE",
          "press e       -> TRUE B()",
          "release e     -> TRUE",
          "release LWin  -> FALSE"});
  Expect({"press e       -> FALSE",
          "release e     -> FALSE"});
  Expect({"press LWin    -> TRUE",
          "press e       -> TRUE B()",
          "repeat e      -> TRUE",
          "repeat e      -> TRUE",
          "repeat e      -> TRUE",
          "release e     -> TRUE",
          "release LWin  -> FALSE"});
}

TEST_F(DispatchTest, ReleaseModeRunsOnlyAtALoneRelease) {
  Configure({{"ctrl&F1", "C('x')"}}, 0);
  Expect({"press LCtrl   -> FALSE",
          "press F1      -> TRUE",
          "release F1    -> TRUE C(x)",
          "release LCtrl -> FALSE"});
  // Ctrl released first: the release of F1 carries no KC_CTRL.
  Expect({"press RCtrl   -> FALSE",
          "press F1      -> TRUE",
          "release RCtrl -> FALSE",
          "release F1    -> FALSE"});
  // Another key joined F1: its release is not lone.
  Expect({"press LCtrl   -> FALSE",
          "press F1      -> TRUE",
          "press F2      -> FALSE",
          "release F1    -> TRUE",
          "release F2    -> FALSE",
          "release LCtrl -> FALSE"});
}

TEST_F(DispatchTest, PressModeRunsOrdinaryKeysAtTheFirstPress) {
  Configure({{"F1", "D()"}, {"a", "C('a')"}}, 1);
  Expect({"press F1      -> TRUE D()",
          "repeat F1     -> TRUE",
          "repeat F1     -> TRUE",
          "release F1    -> TRUE"});
  Expect({"press F1      -> TRUE D()",
          "press a       -> TRUE C(a)",
          "release a     -> TRUE",
          "release F1    -> TRUE"});
}

TEST_F(DispatchTest, PressModeKeepsABuiltInModifierKeyForItsLoneRelease) {
  Configure({{"ctrl&LCtrl", "E()"}, {"ctrl&F1", "C()"}}, 1);
  Expect({"press LCtrl   -> TRUE",
          "release LCtrl -> TRUE E()"});
  Expect({"press LCtrl   -> TRUE",
          "press F1      -> TRUE C()",
          "release F1    -> TRUE",
          "release LCtrl -> FALSE"});
}

TEST_F(DispatchTest, PressModeRunsAPendingModifierMacroAtMostOnce) {
  Configure(kExampleKeys, 1);
  // Run at the lone release: a later lone release of the key pressed with
  // Ctrl held (no macro matches that press) runs nothing.
  Expect({"press LWin    -> TRUE",
          "release LWin  -> TRUE A()",
          "press LCtrl   -> FALSE",
          "press LWin    -> FALSE",
          "release LWin  -> FALSE",
          "release LCtrl -> FALSE"});
  // Dropped at a release that is not lone: the same.
  Expect({"press LWin    -> TRUE",
          "press e       -> TRUE B()",
          "release e     -> TRUE",
          "release LWin  -> FALSE",
          "press LCtrl   -> FALSE",
          "press LWin    -> FALSE",
          "release LWin  -> FALSE",
          "release LCtrl -> FALSE"});
}

TEST_F(DispatchTest, AReReadForgetsThePendingModifierMacro) {
  Configure(kExampleKeys, 1);
  Expect({"press LWin    -> TRUE",
          "reread        ->",
          "release LWin  -> FALSE"});
}

TEST_F(DispatchTest, EachCombinationOnAKeyRunsItsOwnMacroAndTheFirstOfEqualOnesWins) {
  for (LONG mode : {0, 1}) {
    SCOPED_TRACE(mode);
    chordlet_test::ResetChordlet();
    std::remove("chordlet.ini");
    Configure({{"LWin&e", "A('first')"},
               {"LWin&0x12", "B('second')"},
               {"ctrl+LWin&e", "C('ctrl')"},
               {"e", "D('plain')"}},
              mode);
    const auto runs = [mode](const std::string& call) {
      return std::pair<std::string, std::string>{mode ? "TRUE " + call : "TRUE", mode ? "TRUE" : "TRUE " + call};
    };
    const auto [firstPress, firstRelease] = runs("A(first)");
    Expect({"press LWin    -> FALSE",
            "press e       -> " + firstPress,
            "release e     -> " + firstRelease,
            "release LWin  -> FALSE"});
    const auto [ctrlPress, ctrlRelease] = runs("C(ctrl)");
    Expect({"press LCtrl   -> FALSE",
            "press LWin    -> FALSE",
            "press e       -> " + ctrlPress,
            "release e     -> " + ctrlRelease,
            "release LWin  -> FALSE",
            "release LCtrl -> FALSE"});
    const auto [plainPress, plainRelease] = runs("D(plain)");
    Expect({"press e       -> " + plainPress,
            "release e     -> " + plainRelease});
  }
}

TEST_F(DispatchTest, UnknownScanCodesOnlyMoveTheModifierState) {
  Configure(kExampleKeys, 0);
  EXPECT_EQ(DispatchKeyEvent((200u << 24) | KC_SCANCODE), 1);
  EXPECT_EQ(DispatchKeyEvent((126u << 24) | KC_SCANCODE), 1);
  EXPECT_STREQ(g_modifierTable.pressedNames.data(), "LWin.");
  EXPECT_TRUE(Calls().empty());
}

TEST_F(DispatchTest, ScanCodesUpToTheByteMatchAndAboveItNever) {
  Configure({{"300", "A()"}, {"44", "B()"}, {"255", "C()"}}, 1);  // 300 & 0xFF is 44
  Expect({"press z -> TRUE B()",
          "press 255 -> TRUE C()",
          "release 255 -> TRUE"});
}

TEST_F(DispatchTest, AnActionThreadThatCannotStartFreesItsJob) {
  Configure({{"F1", "A('x')"}}, 1);
  SetActionStarter(nullptr);  // the real starter, with thread creation failing
  SetThreadCreator(&CannotCreateThread);
  // More failed starts than the starter has job slots: none may stay taken.
  std::vector<std::string> failing;
  for (int i = 0; i < 5000; ++i) {
    failing.push_back("press F1 -> TRUE");
    failing.push_back("release F1 -> TRUE");
  }
  Expect(failing);
  EXPECT_EQ(g_keyMacroList[0].params.use_count(), 1);  // every job freed
  SetThreadCreator(&RunThreadAtOnce);
  Expect({"press F1 -> TRUE A(x)", "release F1 -> TRUE"});
}

TEST_F(DispatchTest, ActionsReceiveTheMacroArgumentsEveryRun) {
  Configure({{"F1", "A('one', \"two\", ' three')"}}, 1);
  Expect({"press F1 -> TRUE A(one,two,three)", "release F1 -> TRUE",
          "press F1 -> TRUE A(one,two,three)", "release F1 -> TRUE"});
}

}  // namespace
