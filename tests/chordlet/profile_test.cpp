#include <gtest/gtest.h>
#include <stringlist.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "errorbox.h"
#include "parameters.h"
#include "profile.h"
#include "program.h"
#include "support.h"

namespace {

using chordlet_test::BoxText;
using chordlet_test::BoxTexts;
using chordlet_test::Boxes;
using chordlet_test::ProfileWriter;

class ProfileTest : public chordlet_test::ChordletTest {};

TEST_F(ProfileTest, QuerySectionKeysGivesTheKeysInStoredOrder) {
  { ProfileWriter profile; profile.Text("S", "BB", "1").Text("S", "A", "2"); }
  ASSERT_EQ(OpenProfile(), 0);
  StringList keys;
  InitStringList(&keys);
  ASSERT_EQ(QuerySectionKeys("S", &keys), 0);
  ASSERT_EQ(keys.count, 2);
  EXPECT_STREQ(keys.items[0], "BB");
  EXPECT_STREQ(keys.items[1], "A");
  EXPECT_EQ(keys.items[2], nullptr);
  FreeStringList(&keys);
  EXPECT_EQ(QuerySectionKeys("MISSING", &keys), -1);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ProfileTest, ReadParametersShowsOneBoxPerMissingKeyAndKeepsDefaults) {
  { ProfileWriter profile; profile.Text("KEYS", "F1", "Record()"); }
  g_program.parameters.x = 7;
  EXPECT_EQ(ReadParameters(), 0);
  std::vector<BoxText> expected;
  for (const char* key : {"X", "Y", "XSIZE", "YSIZE", "MINIMIZED", "HIDE", "ONKEYPRESS"}) {
    expected.emplace_back("Error while querying key",
                          std::string("Can't query value for key [") + key + "] in section [PARAMETERS]");
  }
  EXPECT_EQ(BoxTexts(), expected);
  const Parameters& p = g_program.parameters;
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 200);
  EXPECT_EQ(p.xSize, 200);
  EXPECT_EQ(p.ySize, 100);
  EXPECT_EQ(p.minimized, 0);
  EXPECT_EQ(p.hide, 0);
  EXPECT_EQ(p.onKeyPress, 0);
  for (std::size_t i = 0; i < Boxes().size(); ++i) EXPECT_EQ(Boxes()[i].id, 111 + i);
}

TEST_F(ProfileTest, AValueOfAnotherLengthIsReportedLikeAMissingKey) {
  {
    ProfileWriter profile;
    for (const char* key : {"X", "Y", "XSIZE", "YSIZE", "MINIMIZED", "ONKEYPRESS"}) profile.Long("PARAMETERS", key, 5);
    profile.Bytes("PARAMETERS", "HIDE", {1, 0});
  }
  EXPECT_EQ(ReadParameters(), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<BoxText>{{"Error while querying key",
                                               "Can't query value for key [HIDE] in section [PARAMETERS]"}}));
  EXPECT_EQ(g_program.parameters.hide, 0);
  EXPECT_EQ(g_program.parameters.onKeyPress, 5);
}

TEST_F(ProfileTest, QueryStringValueReadsTextsWithOrWithoutTheirNul) {
  {
    ProfileWriter profile;
    profile.Text("S", "with", "chdl_record,Record");
    std::string raw = "chdl_record,Third";
    profile.Bytes("S", "without", std::vector<uint8_t>(raw.begin(), raw.end()));
    profile.Bytes("S", "empty", {});
  }
  ASSERT_EQ(OpenProfile(), 0);
  OwnedText value;
  ASSERT_EQ(QueryStringValue("S", "with", value), 0);
  EXPECT_STREQ(value.get(), "chdl_record,Record");
  ASSERT_EQ(QueryStringValue("S", "without", value), 0);
  EXPECT_STREQ(value.get(), "chdl_record,Third");
  ASSERT_EQ(QueryStringValue("S", "empty", value), 0);
  EXPECT_STREQ(value.get(), "");
  EXPECT_EQ(QueryStringValue("S", "missing", value), -1);
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(BoxTexts(), (std::vector<BoxText>{{"Error while querying key",
                                               "Can't query size of value for key [missing] in section [S]"}}));
}

TEST_F(ProfileTest, WriteLongValueStoresFourBytes) {
  ASSERT_EQ(OpenProfile(), 0);
  EXPECT_EQ(WriteLongValue("PARAMETERS", "X", -3), 0);
  LONG value = 0;
  EXPECT_EQ(QueryLongValue("PARAMETERS", "X", &value), 0);
  EXPECT_EQ(value, -3);
  LONG untouched = 42;
  EXPECT_EQ(QueryLongValue("PARAMETERS", "Y", &untouched), -1);
  EXPECT_EQ(untouched, 42);
}

TEST_F(ProfileTest, AProfileThatCannotBeOpenedGivesItsBox) {
  std::filesystem::create_directory("chordlet.ini");
  EXPECT_EQ(OpenProfile(), -1);
  EXPECT_EQ(BoxTexts(), (std::vector<BoxText>{{"Error opening ini file", "Can't open chordlet.ini"}}));
}

TEST_F(ProfileTest, FormattedTextsAreCutToTheMessageBuffer) {
  std::string key(5000, 'k');
  char* text = FormatMessageText("Can't query value for key [%s] in section [%s]", key.c_str(), "S");
  EXPECT_EQ(text, g_messageBuffer);
  EXPECT_EQ(std::strlen(text), kMessageBufferSize - 1);
  EXPECT_EQ(std::string(text).substr(0, 27), "Can't query value for key [");
}

TEST_F(ProfileTest, AKeyLongerThanTheBufferGivesACutBoxBody) {
  std::string key(3000, 'k');
  { ProfileWriter profile; profile.Text("S", "short", "x"); }
  ASSERT_EQ(OpenProfile(), 0);
  LONG value = 0;
  EXPECT_EQ(QueryLongValue("S", key.c_str(), &value), -1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(chordlet_test::BodyOf(Boxes()[0].text), "Can't query value for key [" + key.substr(0, 485));
}

TEST_F(ProfileTest, ErrorBoxCutsTheBodyAndAppendsTheErrorNumber) {
  std::string body(600, 'b');
  ErrorBox("Caption", body.c_str());
  ErrorBox("Second", "short");
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].caption, "Caption");
  EXPECT_EQ(chordlet_test::BodyOf(Boxes()[0].text), std::string(512, 'b'));
  EXPECT_EQ(Boxes()[0].id, 111u);
  EXPECT_EQ(Boxes()[1].id, 112u);
  EXPECT_EQ(Boxes()[0].style, 0x4040u);
  EXPECT_EQ(Boxes()[1].text, "short\nError number is 0h(0)");
}

TEST_F(ProfileTest, ErrorBoxShowsTheLastPmErrorInHexAndDecimal) {
  ULONG size = 0;
  EXPECT_FALSE(PrfQueryProfileSize(0x7777, "S", "K", &size));  // a stale handle
  ErrorBox("Caption", "body");
  ASSERT_EQ(Boxes().size(), 1u);
  const std::string& text = Boxes()[0].text;
  unsigned long hex = 0;
  long decimal = 0;
  ASSERT_EQ(std::sscanf(text.c_str(), "body\nError number is %lXh(%ld)", &hex, &decimal), 2) << text;
  EXPECT_NE(hex, 0u);
  EXPECT_EQ(static_cast<long>(hex), decimal);
  EXPECT_EQ(hex & 0xFFFF, static_cast<unsigned long>(PMERR_INVALID_INI_FILE_HANDLE));
}

}  // namespace
