#include <gtest/gtest.h>

#include <cstring>

#include "keynames.h"

namespace {

struct NameCase {
  const char* name;
  LONG scanCode;
};

class LookupKeyNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(LookupKeyNameTest, GivesTheScanCodeOfTheFirstMatchingRow) {
  EXPECT_EQ(LookupKeyName(GetParam().name), GetParam().scanCode) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Names, LookupKeyNameTest,
                         ::testing::Values(NameCase{"Esc", 1}, NameCase{"esc", 1}, NameCase{"ESC", 1},
                                           NameCase{"BACKSPACE", 14}, NameCase{"-", 12}, NameCase{"/", 53},
                                           NameCase{"*", 55}, NameCase{"Minus", 74}, NameCase{"k1", 2},
                                           NameCase{"K0", 11}, NameCase{"LWin", 126}, NameCase{"rwin", 127},
                                           NameCase{"WinMenu", 124}, NameCase{"`", 41}, NameCase{"\\", 43},
                                           NameCase{"BigEnter", 28}, NameCase{"SmallEnter", 90},
                                           NameCase{"s_up", 97}, NameCase{"up", 72}, NameCase{"Plus", 78},
                                           NameCase{"Pause", 95}, NameCase{"numlock", 69}, NameCase{"KPSlash", 92},
                                           NameCase{"mute", 113}, NameCase{"VolumeUp", 115},
                                           NameCase{"VolumeDown", 114}, NameCase{"PlayPause", 164},
                                           NameCase{"F13", 183}, NameCase{"f24", 194}));

INSTANTIATE_TEST_SUITE_P(NotNames, LookupKeyNameTest,
                         ::testing::Values(NameCase{"1", 0}, NameCase{"", 0}, NameCase{"Win", 0},
                                           NameCase{" e", 0}, NameCase{"e ", 0}, NameCase{"0x30", 0}));

TEST(KeyNameTable, HasItsRowsInOrder) {
  ASSERT_EQ(kKeyNames.size(), 105u);
  EXPECT_STREQ(kKeyNames[0].name, "Esc");
  EXPECT_STREQ(kKeyNames[15].name, "`");    // row 16
  EXPECT_STREQ(kKeyNames[67].name, "\\");   // row 68
  EXPECT_STREQ(kKeyNames[69].name, "LWin");  // row 70
  EXPECT_STREQ(kKeyNames[87].name, "/");    // row 88: the keypad slash, reachable only by number
  EXPECT_EQ(kKeyNames[87].scanCode, 92);
  EXPECT_STREQ(kKeyNames[104].name, "*");   // row 105
}

// Every key has the name a profile reaches it by; the keypad slash, named
// "/" like the main slash in the table above, is KPSlash.
TEST(KeyNameTable, NamesLeadBackToTheirKeys) {
  for (const auto& row : kKeyNames) {
    const PCSZ name = KeyNameOf(row.scanCode);
    ASSERT_NE(name, nullptr) << int(row.scanCode);
    EXPECT_EQ(LookupKeyName(name), row.scanCode) << name;
  }
  for (const auto& row : kExtraKeyNames) EXPECT_STREQ(KeyNameOf(row.scanCode), row.name);
  EXPECT_STREQ(KeyNameOf(92), "KPSlash");
  EXPECT_STREQ(KeyNameOf(74), "Minus");
  EXPECT_STREQ(KeyNameOf(53), "/");
  EXPECT_EQ(KeyNameOf(200), nullptr);
}

}  // namespace
