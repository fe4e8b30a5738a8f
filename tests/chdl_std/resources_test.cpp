// The built chdl_std: its descriptor resources byte for byte, its icon, and
// every export by name and by ordinal.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <os2/dos.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "action_harness.h"

namespace {

constexpr ULONG kDescriptorType = 100;
const std::string CRLF = "\r\n";

std::string resource(HMODULE module, ULONG type, ULONG id) {
  ULONG size = 0;
  EXPECT_EQ(DosQueryResourceSize(module, type, id, &size), NO_ERROR) << type << "/" << id;
  PVOID data = nullptr;
  EXPECT_EQ(DosGetResource(module, type, id, &data), NO_ERROR) << type << "/" << id;
  if (data == nullptr) return {};
  std::string bytes(static_cast<const char*>(data), size);
  DosFreeResource(data);
  return bytes;
}

struct Descriptor {
  ULONG id;
  size_t size;
  std::string bytes;
};

const std::vector<Descriptor>& descriptors() {
  static const std::vector<Descriptor> table = {
      {1, 136,
       "Plugin DLL=Standard plugin library,7" + CRLF + "SwitchTo=2" + CRLF + "WindowList=3" + CRLF +
           "DesktopMenu=4" + CRLF + "ContextMenu=5" + CRLF + "WarpCenterMenu=6" + CRLF + "OpenObject=7" + CRLF +
           "Volume=8" + CRLF},
      {2, 120,
       "Plugin SwitchTo=Switch to (bring up) window" + CRLF + "HELPTEXT=" + CRLF +
           "TYPE=INPUTFIELD,DESCR=Title of the window, MANDATORY=1, VALUE=''"},
      {3, 54, "Plugin WindowList=Shows the window list" + CRLF + "HELPTEXT=" + CRLF + CRLF},
      {4, 128,
       "Plugin DesktopMenu=Shows the desktop's context menu" + CRLF + "HELPTEXT=" + CRLF +
           "TYPE=INPUTFIELD,DESCR=Desktop's title, MANDATORY=0, VALUE=''" + CRLF + CRLF},
      {5, 75, "Plugin ContextMenu=Shows context menu of the current application" + CRLF + "HELPTEXT="},
      {6, 577,
       "Plugin WarpCenterMenu=Shows the WarpCenter's menus" + CRLF +
           "HELPTEXT=Describes action to perform.|Allowed values are :| |  MENU - Show WarpCenter's OS/2WARP "
           "menu|  WINDOWLIST- Show WarpCenter's window list|  LOCKUP Desktop lockup|  FIND Find an object|  "
           "SHUTDOWN Warpcenter's system shutdown|  INFO Switch WarpCenter's information pane|  TRAYS "
           "WarpCenter's trays select menu|  CLOCK Switch WarpCenter's clock mode|  PROPERTIES WarpCenter's "
           "properties" +
           CRLF +
           "TYPE=SELECTOR,DESCR=Action, MANDATORY=1, "
           "VALUE=MENU,VALUE0=9,VALUES=MENU|WINDOWLIST|LOCKUP|FIND|SHUTDOWN|INFO|TRAYS|CLOCK|PROPERTIES "},
      {7, 301,
       "Plugin OpenObject=Opens an object or launch program" + CRLF + "HELPTEXT=" + CRLF +
           "TYPE=INPUTFIELD,DESCR=Path to the program or object's name, MANDATORY=1, VALUE='', DRAG=1" + CRLF +
           "TYPE=SELECTOR,DESCR=Type Of View, MANDATORY=0, "
           "VALUE=DEFAULT,VALUE0=9,VALUES=DEFAULT|HELP|PALETTE|PROMPTDLG|RUNNING|SETTINGS|TREE|CONTENTS|DETAILS"},
      {8, 131,
       "Plugin Volume=Controls OS/2 MM Volume" + CRLF + "HELPTEXT=Up or Down" + CRLF +
           "TYPE=SELECTOR,DESCR=Volume, MANDATORY=1, VALUE=,VALUE0=2,VALUES=UP|DOWN"},
  };
  return table;
}

// chordlet frees and loads its libraries again at every re-read; nothing in
// chdl_std may keep it mapped after the last free.
TEST(ChdlStdModule, UnmappedAfterTheLastFree) {
  const std::string path = std::string(CHORDLET_BIN_DIR) + "/chdl_std.so";
  if (::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr) GTEST_SKIP() << "loaded by an earlier test";
  { chdl_test::ActionLibrary library("chdl_std.so"); }
  EXPECT_EQ(::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(ChdlStdResources, DescriptorsAreExactBytesWithoutNul) {
  const HMODULE module = chdl_test::chdl_std().handle();
  for (const Descriptor& d : descriptors()) {
    SCOPED_TRACE("descriptor " + std::to_string(d.id));
    ASSERT_EQ(d.bytes.size(), d.size);  // the table itself
    const std::string bytes = resource(module, kDescriptorType, d.id);
    EXPECT_EQ(bytes.size(), d.size);
    EXPECT_EQ(bytes, d.bytes);
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
  }
  PVOID data = nullptr;
  EXPECT_EQ(DosGetResource(module, kDescriptorType, 9, &data), ERROR_RESOURCE_NOT_FOUND);
  EXPECT_EQ(DosGetResource(module, kDescriptorType, 0, &data), ERROR_RESOURCE_NOT_FOUND);
}

// Parses the index: header count, then export name to descriptor id.
TEST(ChdlStdResources, IndexNamesEachDescriptorAndLeavesOutMinimizeAll) {
  const HMODULE module = chdl_test::chdl_std().handle();
  const std::string index = resource(module, kDescriptorType, 1);
  std::vector<std::string> lines;
  for (size_t start = 0; start < index.size();) {
    const size_t end = index.find(CRLF, start);
    ASSERT_NE(end, std::string::npos) << "every index line ends with CR LF";
    lines.push_back(index.substr(start, end - start));
    start = end + 2;
  }
  ASSERT_EQ(lines.front(), "Plugin DLL=Standard plugin library,7");
  ASSERT_EQ(lines.size(), 8u);
  std::map<std::string, ULONG> entries;
  for (size_t i = 1; i < lines.size(); ++i) {
    const size_t equals = lines[i].find('=');
    entries[lines[i].substr(0, equals)] = static_cast<ULONG>(std::stoul(lines[i].substr(equals + 1)));
  }
  EXPECT_EQ(entries.count("MinimizeAll"), 0u);
  for (const auto& [name, id] : entries) {
    SCOPED_TRACE(name);
    const std::string descriptor = resource(module, kDescriptorType, id);
    EXPECT_EQ(descriptor.substr(0, descriptor.find(CRLF)).rfind("Plugin " + name + "=", 0), 0u);
    PFN pfn = nullptr;
    EXPECT_EQ(DosQueryProcAddr(module, 0, name.c_str(), &pfn), NO_ERROR) << "indexed name is an export";
  }
}

TEST(ChdlStdResources, IconIsTheSharedPicture) {
  std::ifstream in(std::string(CHORDLET_SOURCE_DIR) + "/src/chdl/res/chordlet.ptr", std::ios::binary);
  const std::string picture{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(picture.empty());
  EXPECT_EQ(resource(chdl_test::chdl_std().handle(), RT_POINTER, 1), picture);
}

TEST(ChdlStdExports, EachExportByNameAndByOrdinal) {
  const HMODULE module = chdl_test::chdl_std().handle();
  const std::vector<std::pair<ULONG, const char*>> exports = {
      {1, "SwitchTo"},   {2, "WindowList"}, {3, "DesktopMenu"}, {4, "ContextMenu"},
      {5, "WarpCenterMenu"}, {6, "OpenObject"}, {7, "Volume"},   {8, "MinimizeAll"},
  };
  for (const auto& [ordinal, name] : exports) {
    SCOPED_TRACE(name);
    PFN by_name = nullptr;
    PFN by_ordinal = nullptr;
    EXPECT_EQ(DosQueryProcAddr(module, 0, name, &by_name), NO_ERROR);
    EXPECT_EQ(DosQueryProcAddr(module, ordinal, nullptr, &by_ordinal), NO_ERROR);
    EXPECT_NE(by_name, nullptr);
    EXPECT_EQ(by_name, by_ordinal);
  }
  PFN pfn = nullptr;
  EXPECT_NE(DosQueryProcAddr(module, 9, nullptr, &pfn), NO_ERROR);
  EXPECT_NE(DosQueryProcAddr(module, 0, "findProgram", &pfn), NO_ERROR);
  EXPECT_NE(DosQueryProcAddr(module, 0, "switchto", &pfn), NO_ERROR);  // names keep their case
}

}  // namespace
