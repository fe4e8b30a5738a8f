#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "keymacros.h"
#include "modifiers.h"
#include "plugins.h"
#include "profile.h"
#include "support.h"

namespace {

using chordlet_test::BoxText;
using chordlet_test::BoxTexts;
using chordlet_test::ProfileWriter;

std::vector<std::string> Texts(const StringList& list) {
  std::vector<std::string> texts;
  for (LONG i = 0; i < list.count; ++i) texts.emplace_back(list.items[i]);
  return texts;
}

class KeyMacrosTest : public chordlet_test::ChordletTest {
 protected:
  // MODIFIERS declares LWin; PLUGINS binds the action names of the examples.
  void WriteConfiguration(ProfileWriter& profile) {
    profile.Long("MODIFIERS", "LWin", 0);
    for (const char* action : {"ContextMenu", "DesktopMenu", "Volume", "WarpCenterMenu", "OpenObject", "SwitchTo",
                               "SwitchToVirtualDesktop"}) {
      profile.Text("PLUGINS", action, "chdl_record,Record");
    }
  }
  LONG Load(const std::vector<std::pair<std::string, std::string>>& keys) {
    {
      ProfileWriter profile;
      WriteConfiguration(profile);
      for (const auto& [key, value] : keys) profile.Text("KEYS", key.c_str(), value);
    }
    EXPECT_EQ(LoadModifiers(), 0);
    EXPECT_EQ(LoadPlugins(), 0);
    return LoadKeyMacros();
  }
};

struct GoodCase {
  const char* key;
  const char* value;
  LONG scanCode;
  std::vector<std::string> modifiers;
  std::vector<std::string> arguments;
};

TEST_F(KeyMacrosTest, DefinitionsBecomeRecords) {
  const std::vector<GoodCase> cases = {
      {"WinMenu", "ContextMenu()", 124, {}, {}},
      {"LWin&d", "DesktopMenu()", 32, {"LWin"}, {}},
      {"ctrl+LWin&s_up", "Volume('UP')", 97, {"LWin", "ctrl"}, {"UP"}},
      {"LWin&0x30", "WarpCenterMenu(\"MENU\")", 48, {"LWin"}, {"MENU"}},
      {"LWin&e", "OpenObject( 'x' , \"DEFAULT\" )", 18, {"LWin"}, {"x", "DEFAULT"}},
      {"LWin", "SwitchTo()", 126, {}, {}},
      {"&e", "SwitchTo()", 18, {}, {}},
      {"LWin&1", "SwitchTo()", 1, {"LWin"}, {}},
      {"LWin&k1", "SwitchTo()", 2, {"LWin"}, {}},
      {"LWin&012", "SwitchTo()", 10, {"LWin"}, {}},
      {"LWin&0X7E", "SwitchTo()", 126, {"LWin"}, {}},
      {"LWin&300", "SwitchTo()", 300, {"LWin"}, {}},
      {"LWin&12abc", "SwitchTo()", 12, {"LWin"}, {}},
      {"LWin&Minus", "SwitchTo()", 74, {"LWin"}, {}},
      // Numbers read as the platform's 32-bit strtol reads them: too large is
      // the largest (and never matches), not a wrapped-around value.
      {"LWin&4294967328", "SwitchTo()", 2147483647, {"LWin"}, {}},
      {"shift+alt+ctrl+lwin&F1", "SwitchTo()", 59, {"alt", "ctrl", "lwin", "shift"}, {}},
      {"F2", "  SwitchTo(' x ')  ", 60, {}, {"x "}},
      {"F3", "SwitchTo('x\")", 61, {}, {"x"}},
      {"F4", "SwitchTo('it's')", 62, {}, {"it's"}},
      {"F5", "SwitchTo('%s%n', '')", 63, {}, {"%s%n", ""}},
      {"F6", "SwitchToVirtualDesktop('1')", 64, {}, {"1"}},
      // The action name ends at the first '(', whatever the arguments hold.
      {"F7", "SwitchTo('Firefox (Private)')", 65, {}, {"Firefox (Private)"}},
      {"F8", "SwitchTo('a(b', ')c')", 66, {}, {"a(b", ")c"}},
      // The key field is split at its first '&': "1&2" reads as key 1.
      {"LWin&1&2", "SwitchTo()", 1, {"LWin"}, {}},
      // Empty quoted arguments are one empty argument each.
      {"F9", "SwitchTo('')", 67, {}, {""}},
      {"F10", "SwitchTo(\"\")", 68, {}, {""}},
      // The highest scan code.
      {"LWin&255", "SwitchTo()", 255, {"LWin"}, {}},
      // The first past the byte is kept as written (it never runs).
      {"LWin&256", "SwitchTo()", 256, {"LWin"}, {}},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.key);
    chordlet_test::ResetChordlet();
    chordlet_test::ClearBoxes();
    std::remove("chordlet.ini");
    ASSERT_EQ(Load({{c.key, c.value}}), 0);
    EXPECT_TRUE(BoxTexts().empty());
    ASSERT_EQ(g_keyMacroList.size(), 1u);
    const KeyMacro& record = g_keyMacroList[0];
    EXPECT_EQ(record.scanCode, c.scanCode);
    EXPECT_EQ(Texts(record.modifiers), c.modifiers);
    EXPECT_EQ(Texts(record.params->params), c.arguments);
    EXPECT_EQ(record.params->params.items[record.params->params.count], nullptr);
    EXPECT_NE(record.entry, nullptr);
    EXPECT_NE(record.module, nullptr);
  }
}

struct BadCase {
  const char* key;
  const char* value;
  BoxText box;
};

TEST_F(KeyMacrosTest, FaultyDefinitionsAreReportedByName) {
  const char* caption = "Error initializing keylist";
  const std::vector<BadCase> cases = {
      {"LWin&0", "SwitchTo()", {caption, "Error while reading key definition [LWin&0]\nInvalid key [0]"}},
      {"LWin&-5", "SwitchTo()", {caption, "Error while reading key definition [LWin&-5]\nInvalid key [-5]"}},
      {"LWin&-4294967295", "SwitchTo()",
       {caption, "Error while reading key definition [LWin&-4294967295]\nInvalid key [-4294967295]"}},
      {"LWin& e", "SwitchTo()", {caption, "Error while reading key definition [LWin& e]\nInvalid key [ e]"}},
      {"LWin&", "SwitchTo()", {caption, "Error while reading key definition [LWin&]\nInvalid key []"}},
      {"LWin&Win", "SwitchTo()", {caption, "Error while reading key definition [LWin&Win]\nInvalid key [Win]"}},
      {"LWin + ctrl&e", "SwitchTo()", {"Error reading events", "Can't add event : Modifier [ ctrl] not found"}},
      {"ctrl++LWin&e", "SwitchTo()", {"Error reading events", "Can't add event : Modifier [] not found"}},
      {"RWin&e", "SwitchTo()", {"Error reading events", "Can't add event : Modifier [RWin] not found"}},
      {"F1", "SwitchTo ('x')",
       {caption, "Error while reading key definition [F1]\nUndefined function [SwitchTo ] called"}},
      {"F1", "switchto('x')", {caption, "Error while reading key definition [F1]\nUndefined function [switchto] called"}},
      {"F1", "UndefinedFunction()",
       {caption, "Error while reading key definition [F1]\nUndefined function [UndefinedF] called"}},
      {"F1", "  SwitchTo ",
       {caption, "Error while reading key definition [F1]\nFunction parameters are absent in macro [SwitchTo]"}},
      {"F1", "SwitchTo(",
       {caption, "Error while reading key definition [F1]\nFunction parameters not terminated correctly"}},
      {"F1", "SwitchTo('x') extra",
       {caption, "Error while reading key definition [F1]\nFunction parameters not terminated correctly"}},
      {"F1", " \t ", {caption, "Error while reading key definition [F1]\nEmpty definition for this key combination"}},
      {"F1", "SwitchTo('a,b')",
       {caption,
        "Error while reading key definition [F1]\nCan't parse parameters ['a,b'] of function [SwitchTo]\n"
        "End of string parameter 0 [a] not found"}},
      {"F1", "SwitchTo('x',)",
       {caption,
        "Error while reading key definition [F1]\nCan't parse parameters ['x',] of function [SwitchTo]\n"
        "Invalid string parameter 1 []"}},
      {"F1", "SwitchTo(x)",
       {caption,
        "Error while reading key definition [F1]\nCan't parse parameters [x] of function [SwitchTo]\n"
        "Invalid string parameter 0 [x]"}},
      {"F1", "SwitchTo(')",
       {caption,
        "Error while reading key definition [F1]\nCan't parse parameters ['] of function [SwitchTo]\n"
        "End of string parameter 0 [] not found"}},
      {"%s%n", "SwitchTo(%d)",
       {caption,
        "Error while reading key definition [%s%n]\nCan't parse parameters [%d] of function [SwitchTo]\n"
        "Invalid string parameter 0 [%d]"}},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    chordlet_test::ResetChordlet();
    chordlet_test::ClearBoxes();
    std::remove("chordlet.ini");
    EXPECT_EQ(Load({{c.key, c.value}}), -1);
    EXPECT_EQ(BoxTexts(), std::vector<BoxText>{c.box});
    EXPECT_TRUE(g_keyMacroList.empty());
  }
}

TEST_F(KeyMacrosTest, AbsentSectionIsReported) {
  EXPECT_EQ(Load({}), -1);
  EXPECT_EQ(BoxTexts(), (std::vector<BoxText>{
                            {"Can't initialize keylist", "No keyboard combinations found\nwhile scanning KEYS section"}}));
}

TEST_F(KeyMacrosTest, RecordsBeforeAFailureStayUnlessAModifierIsUnknown) {
  EXPECT_EQ(Load({{"LWin&d", "DesktopMenu()"}, {"F1", "SwitchTo"}}), -1);
  EXPECT_EQ(g_keyMacroList.size(), 1u);
  chordlet_test::ResetChordlet();
  std::remove("chordlet.ini");
  EXPECT_EQ(Load({{"LWin&d", "DesktopMenu()"}, {"Menu&e", "SwitchTo()"}}), -1);
  EXPECT_TRUE(g_keyMacroList.empty());
}

TEST_F(KeyMacrosTest, RecordsFollowProfileOrderAndShareTheirLibrary) {
  ASSERT_EQ(Load({{"LWin&e", "SwitchTo('first')"}, {"LWin&0x12", "SwitchTo('second')"}}), 0);
  ASSERT_EQ(g_keyMacroList.size(), 2u);
  EXPECT_EQ(Texts(g_keyMacroList[0].params->params), std::vector<std::string>{"first"});
  EXPECT_EQ(g_keyMacroList[0].module, g_keyMacroList[1].module);
  FreeKeyMacros();
  EXPECT_TRUE(g_keyMacroList.empty());
}

// The chains that dispatch walks per scan code hold exactly the records a key
// event can reach: 255 is one, 256 and above are kept as records but never
// enter (or index) the per-scan-code tables.
TEST_F(KeyMacrosTest, OnlyScanCodesOfAByteAreChained) {
  ASSERT_EQ(Load({{"LWin&255", "SwitchTo('255')"},
                  {"LWin&256", "SwitchTo('256')"},
                  {"LWin&300", "SwitchTo('300')"},
                  {"LWin&d", "SwitchTo('d')"},
                  {"ctrl+LWin&255", "SwitchTo('255 again')"}}),
            0);
  ASSERT_EQ(g_keyMacroList.size(), 5u);
  std::vector<std::pair<int, LONG>> chained;  // scan code, record
  for (int scan = 0; scan <= 255; ++scan) {
    for (LONG index = FirstKeyMacro(static_cast<UCHAR>(scan)); index != kNoKeyMacro; index = NextKeyMacro(index)) {
      ASSERT_LT(chained.size(), g_keyMacroList.size()) << "a chain loops";
      chained.emplace_back(scan, index);
    }
  }
  EXPECT_EQ(chained, (std::vector<std::pair<int, LONG>>{{32, 3}, {255, 0}, {255, 4}}));
}

}  // namespace
