#include <gtest/gtest.h>
#include <stringlist.h>

#include <string>
#include <vector>

#include "modifiers.h"
#include "profile.h"
#include "support.h"

namespace {

using chordlet_test::BoxText;
using chordlet_test::BoxTexts;
using chordlet_test::ProfileWriter;

// A StringList built from texts, freed with the object.
class Names {
 public:
  explicit Names(const std::vector<std::string>& names) {
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) joined += (i ? "," : "") + names[i];
    InitStringList(&m_list);
    if (!names.empty()) SplitString(&m_list, joined.c_str(), static_cast<LONG>(joined.size()), ',', 0);
  }
  ~Names() { FreeStringList(&m_list); }
  const StringList& list() const { return m_list; }

 private:
  StringList m_list;
};

struct Entry {
  std::string name;
  int scanCode;
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> Table() {
  std::vector<Entry> entries;
  for (const ModifierEntry& e : g_modifierTable.entries) entries.push_back({e.name, e.scanCode});
  return entries;
}

std::string PressedNames() { return g_modifierTable.pressedNames.data(); }

constexpr USHORT kDown = KC_SCANCODE;
constexpr USHORT kUp = KC_SCANCODE | KC_KEYUP | KC_PREVDOWN;

class ModifiersTest : public chordlet_test::ChordletTest {};

struct LoadCase {
  const char* label;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> values;  // MODIFIERS keys and raw values
  LONG result;
  std::vector<Entry> table;
  std::vector<BoxText> boxes;
};

std::vector<uint8_t> Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

const std::vector<LoadCase>& LoadCases() {
  static const std::vector<LoadCase> cases = {
      {"value 0 looks the key up", {{"LWin", Le32(0)}}, 0, {{"LWin", 126}}, {}},
      {"unknown key with 0", {{"Win", Le32(0)}}, -1, {},
       {{"Error initializing modifiers", "Can't add modifier [Win] with Scancode 0"}}},
      {"unknown key with its code", {{"Win", Le32(126)}}, 0, {{"Win", 126}}, {}},
      {"only the low 8 bits count", {{"Odd", Le32(256)}, {"Wide", Le32(0x17F)}}, 0, {{"Odd", 0}, {"Wide", 127}}, {}},
      {"names are cut after ten characters", {{"AVeryLongModifier", Le32(124)}}, 0, {{"AVeryLongM", 124}}, {}},
      {"byte order, capitals first", {{"b", Le32(48)}, {"RWin", Le32(0)}, {"B", Le32(49)}, {"LWin", Le32(0)}}, 0,
       {{"B", 49}, {"LWin", 126}, {"RWin", 127}, {"b", 48}}, {}},
      // A value that is not four bytes long has shown its box and is taken as 0:
      // the key is looked up by its name.
      {"two-byte value of a named key", {{"LWin", {0x7F, 0x00}}}, 0, {{"LWin", 126}},
       {{"Error while querying key", "Can't query value for key [LWin] in section [MODIFIERS]"}}},
      {"six-byte value of a named key", {{"RWin", {1, 0, 0, 0, 0, 0}}}, 0, {{"RWin", 127}},
       {{"Error while querying key", "Can't query value for key [RWin] in section [MODIFIERS]"}}},
      {"two-byte value of an unnamed key", {{"Win", {0x7E, 0x00}}}, -1, {},
       {{"Error while querying key", "Can't query value for key [Win] in section [MODIFIERS]"},
        {"Error initializing modifiers", "Can't add modifier [Win] with Scancode 0"}}},
  };
  return cases;
}

TEST_F(ModifiersTest, LoadModifiersReadsTheSection) {
  for (const LoadCase& c : LoadCases()) {
    SCOPED_TRACE(c.label);
    chordlet_test::ResetChordlet();
    chordlet_test::ClearBoxes();
    std::remove("chordlet.ini");
    {
      ProfileWriter profile;
      for (const auto& [key, value] : c.values) profile.Bytes("MODIFIERS", key.c_str(), value);
    }
    EXPECT_EQ(LoadModifiers(), c.result);
    if (c.result == 0) {
      EXPECT_EQ(Table(), c.table);
    }
    EXPECT_EQ(BoxTexts(), c.boxes);
  }
}

TEST_F(ModifiersTest, AbsentSectionLeavesOnlyTheBuiltInModifiers) {
  { ProfileWriter profile; profile.Text("OTHER", "x", "y"); }
  EXPECT_EQ(LoadModifiers(), 0);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_TRUE(Table().empty());
  for (const char* name : {"ctrl", "ALT", "Shift"}) EXPECT_EQ(IsKnownModifier(name), 0) << name;
  for (const char* name : {"LWin", "", "ctrl "}) EXPECT_EQ(IsKnownModifier(name), -1) << name;
  UpdateModifierState(126, kDown, 0);
  EXPECT_EQ(PressedNames(), "");
}

// The state of LWin and RWin declared, driven by a sequence of key events.
class ModifierStateTest : public ModifiersTest {
 protected:
  void SetUp() override {
    ModifiersTest::SetUp();
    { ProfileWriter profile; profile.Long("MODIFIERS", "RWin", 0).Long("MODIFIERS", "LWin", 0); }
    ASSERT_EQ(LoadModifiers(), 0);
  }
};

TEST_F(ModifierStateTest, PressedNamesFollowTableOrder) {
  EXPECT_EQ(UpdateModifierState(127, kDown, 0), 1);
  EXPECT_EQ(PressedNames(), "RWin.");
  EXPECT_EQ(UpdateModifierState(126, kDown, 0), 1);
  EXPECT_EQ(PressedNames(), "LWin.RWin.");
  EXPECT_EQ(UpdateModifierState(126, kUp, 0), 1);
  EXPECT_EQ(PressedNames(), "RWin.");
  EXPECT_EQ(UpdateModifierState(32, kDown, 0), 0);  // an ordinary key changes nothing
  EXPECT_EQ(PressedNames(), "RWin.");
}

TEST_F(ModifierStateTest, QueryFormCountsBuiltInModifierKeysAndChangesNothing) {
  for (UCHAR scan : {29, 42, 54, 56, 91, 94}) {
    EXPECT_EQ(UpdateModifierState(scan, kDown, 1), 1) << int(scan);
    EXPECT_EQ(UpdateModifierState(scan, kDown, 0), 0) << int(scan);
  }
  EXPECT_EQ(UpdateModifierState(126, kDown, 1), 1);
  EXPECT_EQ(PressedNames(), "");  // the query form does not follow the key
  EXPECT_EQ(UpdateModifierState(32, kDown, 1), 0);
}

struct MatchCase {
  const char* label;
  std::vector<UCHAR> held;  // table modifier keys held
  USHORT flags;
  std::vector<std::string> modifiers;  // the macro's list, sorted as the loader sorts it
  LONG result;
};

TEST_F(ModifierStateTest, MatchModifiersWantsExactlyTheListedModifiers) {
  const std::vector<MatchCase> cases = {
      {"no modifiers, none held", {}, 0, {}, 0},
      {"ctrl alone with Ctrl held", {}, KC_CTRL, {"ctrl"}, 0},
      {"ctrl in any case", {}, KC_CTRL, {"CTRL"}, 0},
      {"ctrl alone with a table modifier held", {126}, KC_CTRL, {"ctrl"}, -1},
      {"ctrl alone with Alt down too", {}, KC_CTRL | KC_ALT, {"ctrl"}, -1},
      {"no ctrl but Ctrl held", {126}, KC_CTRL, {"LWin"}, -1},
      {"LWin held", {126}, 0, {"LWin"}, 0},
      {"LWin wanted, none held", {}, 0, {"LWin"}, -1},
      {"LWin held, none wanted", {126}, 0, {}, -1},
      {"both held, both wanted", {126, 127}, 0, {"LWin", "RWin"}, 0},
      {"both held, other order pressed", {127, 126}, 0, {"LWin", "RWin"}, 0},
      {"name in small letters sorts out of line", {126, 127}, 0, {"RWin", "lwin"}, -1},
      {"case differs but order holds", {126, 127}, 0, {"LWIN", "RWin"}, 0},
      {"all built-ins with LWin", {126}, KC_CTRL | KC_ALT | KC_SHIFT, {"LWin", "alt", "ctrl", "shift"}, 0},
      {"shift missing", {126}, KC_CTRL | KC_ALT, {"LWin", "alt", "ctrl", "shift"}, -1},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.label);
    for (UCHAR scan : {126, 127}) UpdateModifierState(scan, kUp, 0);
    for (UCHAR scan : c.held) UpdateModifierState(scan, kDown, 0);
    Names names(c.modifiers);
    EXPECT_EQ(MatchModifiers(names.list(), c.flags), c.result);
  }
}

TEST_F(ModifiersTest, ANameListedTwiceNeverMatchesNorOverrunsTheBuffer) {
  { ProfileWriter profile; profile.Long("MODIFIERS", "LWin", 0); }
  ASSERT_EQ(LoadModifiers(), 0);
  ASSERT_EQ(g_modifierTable.requiredNames.size(), 7u);  // "LWin" + 2, and the NUL
  UpdateModifierState(126, kDown, 0);
  Names twice({"LWin", "LWin"});
  EXPECT_EQ(MatchModifiers(twice.list(), 0), -1);
  Names many({"LWin", "LWin", "LWin", "LWin", "LWin", "LWin"});
  EXPECT_EQ(MatchModifiers(many.list(), 0), -1);
  Names once({"LWin"});
  EXPECT_EQ(MatchModifiers(once.list(), 0), 0);
  // A required name that fills the 7-byte text exactly is written whole and
  // terminated in its last byte; one byte longer is not written at all.
  const std::vector<char>& required = g_modifierTable.requiredNames;
  Names exact({"abcde"});
  EXPECT_EQ(MatchModifiers(exact.list(), 0), -1);
  EXPECT_EQ(std::string(required.data(), required.size()), std::string("abcde.\0", 7));
  Names over({"abcdef"});
  EXPECT_EQ(MatchModifiers(over.list(), 0), -1);
  EXPECT_EQ(std::string(required.data()), "");
}

TEST_F(ModifiersTest, EveryDeclaredModifierHeldAtOnceFitsTheHeldText) {
  {
    ProfileWriter profile;
    profile.Long("MODIFIERS", "LWin", 0).Long("MODIFIERS", "RWin", 0).Long("MODIFIERS", "WinMenu", 0);
  }
  ASSERT_EQ(LoadModifiers(), 0);
  for (UCHAR scan : {126, 127, 124}) UpdateModifierState(scan, kDown, 0);
  const std::vector<char>& held = g_modifierTable.pressedNames;
  EXPECT_EQ(PressedNames(), "LWin.RWin.WinMenu.");
  EXPECT_EQ(held.back(), '\0');
  Names all({"LWin", "RWin", "WinMenu"});  // in table order, as key macros keep them
  EXPECT_EQ(MatchModifiers(all.list(), 0), 0);
}

TEST_F(ModifiersTest, OnlyTheFirstEntryOfAScanCodeFollowsTheKey) {
  { ProfileWriter profile; profile.Long("MODIFIERS", "Meta", 126).Long("MODIFIERS", "LWin", 0); }
  ASSERT_EQ(LoadModifiers(), 0);
  EXPECT_EQ(Table(), (std::vector<Entry>{{"LWin", 126}, {"Meta", 126}}));
  UpdateModifierState(126, kDown, 0);
  EXPECT_EQ(PressedNames(), "LWin.");
  Names lwin({"LWin"});
  Names meta({"Meta"});
  EXPECT_EQ(MatchModifiers(lwin.list(), 0), 0);
  EXPECT_EQ(MatchModifiers(meta.list(), 0), -1);
}

TEST_F(ModifiersTest, NameBudgetGrowsWithEveryLoadAndBuffersKeepItsSize) {
  { ProfileWriter profile; profile.Long("MODIFIERS", "LWin", 0).Long("MODIFIERS", "RWin", 0); }
  ASSERT_EQ(LoadModifiers(), 0);
  EXPECT_EQ(g_modifierTable.nameBudget, 12);
  EXPECT_EQ(g_modifierTable.pressedNames.size(), 13u);
  FreeModifiers();
  ASSERT_EQ(LoadModifiers(), 0);
  EXPECT_EQ(g_modifierTable.nameBudget, 24);
  EXPECT_EQ(g_modifierTable.pressedNames.size(), 25u);
}

TEST_F(ModifiersTest, EventsBeforeAnyLoadOrAfterTheFreeAreHarmless) {
  Names none({});
  Names lwin({"LWin"});
  EXPECT_EQ(UpdateModifierState(126, kDown, 0), 0);
  EXPECT_EQ(MatchModifiers(none.list(), 0), 0);
  EXPECT_EQ(MatchModifiers(lwin.list(), 0), -1);
  { ProfileWriter profile; profile.Long("MODIFIERS", "LWin", 0); }
  ASSERT_EQ(LoadModifiers(), 0);
  FreeModifiers();
  EXPECT_EQ(UpdateModifierState(32, kDown, 0), 0);
  EXPECT_EQ(MatchModifiers(lwin.list(), 0), -1);
}

}  // namespace
