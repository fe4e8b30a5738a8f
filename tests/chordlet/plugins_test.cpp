#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugins.h"
#include "profile.h"
#include "support.h"

namespace {

using chordlet_test::BoxText;
using chordlet_test::BoxTexts;
using chordlet_test::ProfileWriter;

class PluginsTest : public chordlet_test::ChordletTest {
 protected:
  // Calls the entry point bound to an action name; the record file tells
  // which export ran.
  std::string Call(const char* action) {
    std::string name = action;
    CHDL_ACTION entry = FindPlugin(name.data());
    if (entry == nullptr) return "(none)";
    const std::string record = m_dir.file("record.txt");
    ::setenv("CHDL_RECORD_FILE", record.c_str(), 1);
    std::remove(record.c_str());
    char* argv[] = {nullptr};
    entry(0, argv);
    auto lines = chordlet_test::ReadLines(record);
    return lines.empty() ? "(nothing)" : chordlet_test::SplitTabs(lines[0])[0];
  }
};

struct PluginCase {
  const char* label;
  const char* value;
  LONG result;
  const char* entry;  // export that the action "Act" runs after a success
  std::vector<BoxText> boxes;
};

TEST_F(PluginsTest, LoadPluginsParsesEachValue) {
  // Module names count with their first 128 characters; the longest one that
  // fails to load is reported whole, a longer one cut.
  const std::string longest(128, 'm');
  const std::string longestValue = longest + ",Record";
  const std::string longerValue = longest + "xyz,Record";
  const std::string longestLoadText =
      "Can't load module [" + longest + "]. Error 2 while loading [" + longest + "]";
  const std::string longestAddText = "Can't add new plugin [Act], dll [" + longest + "], entry [Record]";
  const std::vector<PluginCase> cases = {
      {"blanks around everything", "  chdl_record , Record  ", 0, "Record", {}},
      {"ordinal", "chdl_record,3", 0, "Third", {}},
      {"ordinal with blanks", "chdl_record, 1", 0, "Record", {}},
      {"name starting with a digit", "chdl_record,3a", 0, "3a", {}},
      {"signed number is a name", "chdl_record,-3", 0, "-3", {}},
      {"ordinal 0 looks up the name", "chdl_record,0", 0, "0", {}},
      {"module name in other case", "CHDL_Record.DLL,Record", 0, "Record", {}},
      {"unknown name",
       "chdl_record,x7",
       -1,
       nullptr,
       {{"Entry not found in dll", "x7"},
        {"Error initializing plugins", "Can't add new plugin [Act], dll [chdl_record], entry [x7]"}}},
      {"later commas belong to the entry",
       "chdl_record,a,b",
       -1,
       nullptr,
       {{"Entry not found in dll", "a,b"},
        {"Error initializing plugins", "Can't add new plugin [Act], dll [chdl_record], entry [a,b]"}}},
      {"unknown ordinal",
       "chdl_record,77",
       -1,
       nullptr,
       {{"Entry not found in dll", "77"},
        {"Error initializing plugins", "Can't add new plugin [Act], dll [chdl_record], entry [77]"}}},
      {"ordinal past 32 bits does not wrap around",
       "chdl_record,4294967297",
       -1,
       nullptr,
       {{"Entry not found in dll", "4294967297"},
        {"Error initializing plugins", "Can't add new plugin [Act], dll [chdl_record], entry [4294967297]"}}},
      {"no comma",
       " chdl_record ",
       -1,
       nullptr,
       {{"Error initializing plugins", "Can't add plugin [Act]. No comma in description [chdl_record] found"}}},
      {"blanks only", " \t ", -1, nullptr,
       {{"Error initializing plugins", "Can't add plugin [Act]. Dll name and entry point are empty."}}},
      {"empty value", "", -1, nullptr,
       {{"Error initializing plugins", "Can't add plugin [Act]. Dll name and entry point are empty."}}},
      {"starts with a comma", " ,Record", -1, nullptr,
       {{"Error initializing plugins", "Can't add plugin [Act]. Dll name is empty."}}},
      {"ends with a comma", "chdl_record , ", -1, nullptr,
       {{"Error initializing plugins", "Can't add plugin [Act]. Entry point missing."}}},
      {"percent signs are plain text", "%s%n,%d", -1, nullptr,
       {{"Can't load plugin dll", "Can't load module [%s%n]. Error 2 while loading [%s%n]"},
        {"Error loading plugin", "Can't get dll module handle"},
        {"Error initializing plugins", "Can't add new plugin [Act], dll [%s%n], entry [%d]"}}},
      {"missing library",
       "no_such_library,Record",
       -1,
       nullptr,
       {{"Can't load plugin dll", "Can't load module [no_such_library]. Error 2 while loading [no_such_library]"},
        {"Error loading plugin", "Can't get dll module handle"},
        {"Error initializing plugins", "Can't add new plugin [Act], dll [no_such_library], entry [Record]"}}},
      {"longest module name",
       longestValue.c_str(),
       -1,
       nullptr,
       {{"Can't load plugin dll", longestLoadText},
        {"Error loading plugin", "Can't get dll module handle"},
        {"Error initializing plugins", longestAddText}}},
      {"longer module name is cut",
       longerValue.c_str(),
       -1,
       nullptr,
       {{"Can't load plugin dll", longestLoadText},
        {"Error loading plugin", "Can't get dll module handle"},
        {"Error initializing plugins", longestAddText}}},
  };
  for (const PluginCase& c : cases) {
    SCOPED_TRACE(c.label);
    chordlet_test::ResetChordlet();
    chordlet_test::ClearBoxes();
    std::remove("chordlet.ini");
    { ProfileWriter profile; profile.Text("PLUGINS", "Act", c.value); }
    EXPECT_EQ(LoadPlugins(), c.result);
    EXPECT_EQ(BoxTexts(), c.boxes);
    if (c.entry != nullptr) {
      EXPECT_EQ(Call("Act"), c.entry);
    }
  }
}

TEST_F(PluginsTest, AbsentSectionGivesOneAndNoBox) {
  { ProfileWriter profile; profile.Text("KEYS", "F1", "Act()"); }
  EXPECT_EQ(LoadPlugins(), 1);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(PluginsTest, OneLibraryServesManyActionsAndIsLoadedOnce) {
  {
    ProfileWriter profile;
    profile.Text("PLUGINS", "One", "chdl_record,Record")
        .Text("PLUGINS", "Two", "CHDL_RECORD,Third")
        .Text("PLUGINS", "Three", "chdl_record,1");
  }
  ASSERT_EQ(LoadPlugins(), 0);
  ASSERT_EQ(g_moduleTable.size(), 1u);
  EXPECT_STREQ(g_moduleTable[0].libraryName, "chdl_record");
  EXPECT_EQ(g_pluginTable.size(), 3u);
  EXPECT_EQ(Call("Two"), "Third");
  EXPECT_EQ(Call("Three"), "Record");
  // One holder for the table, one for each action.
  EXPECT_EQ(g_moduleTable[0].module.use_count(), 4);
  FreePlugins();
  EXPECT_TRUE(g_moduleTable.empty());
  EXPECT_TRUE(g_pluginTable.empty());
}

TEST_F(PluginsTest, ActionNamesCountWithTenCharactersAndTheFirstWins) {
  {
    ProfileWriter profile;
    profile.Text("PLUGINS", "SwitchToVirtualDesktop", "chdl_record,Record")
        .Text("PLUGINS", "SwitchToVirtualDesk", "chdl_record,Third");
  }
  ASSERT_EQ(LoadPlugins(), 0);
  EXPECT_STREQ(g_pluginTable[0].name, "SwitchToVi");
  EXPECT_STREQ(g_pluginTable[1].name, "SwitchToVi");
  EXPECT_EQ(Call("SwitchToVirtualDesk"), "Record");
  EXPECT_EQ(Call("SwitchToVi"), "Record");
  EXPECT_EQ(Call("switchtovi"), "(none)");  // letter case counts
}

TEST_F(PluginsTest, EntriesBeforeAFailureStayInTheTables) {
  {
    ProfileWriter profile;
    profile.Text("PLUGINS", "Good", "chdl_record,Record").Text("PLUGINS", "Bad", "chdl_record,Missing");
  }
  EXPECT_EQ(LoadPlugins(), -1);
  EXPECT_EQ(g_pluginTable.size(), 1u);
  EXPECT_EQ(g_moduleTable.size(), 1u);  // the library stays loaded
  EXPECT_EQ(Call("Good"), "Record");
}

TEST_F(PluginsTest, AFailedAddPluginShowsTheCutNames) {
  { ProfileWriter profile; profile.Text("PLUGINS", "AVeryLongActionName", "chdl_record,Missing"); }
  EXPECT_EQ(LoadPlugins(), -1);
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[1].second, "Can't add new plugin [AVeryLongA], dll [chdl_record], entry [Missing]");
}

}  // namespace
