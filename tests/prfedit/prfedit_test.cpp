// prfedit as a user runs it: every command, its failures and exit codes, and
// dump -> load -> dump giving back the same text and the same file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <os2/prf.h>

#include "run_process.h"
#include "support/temp_dir.h"

namespace {

using prfedit_test::ProcessResult;
using prfedit_test::run_process;

const std::string kPrfedit = CHORDLET_BIN_DIR "/prfedit";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class Prfedit : public ::testing::Test {
 protected:
  ProcessResult prfedit(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), kPrfedit);
    return run_process(args, input);
  }

  // A profile with every kind of value, made through the layer's own writer.
  void make_fixture() {
    HINI hini = PrfOpenProfile(NULLHANDLE, m_ini.c_str());
    ASSERT_NE(hini, NULLHANDLE);
    const LONG zero = 0, scan = 126, negative = -2;
    ASSERT_TRUE(PrfWriteProfileData(hini, "MODIFIERS", "LWin", &zero, 4));
    ASSERT_TRUE(PrfWriteProfileData(hini, "MODIFIERS", "Win", &scan, 4));
    ASSERT_TRUE(PrfWriteProfileString(hini, "KEYS", "LWin&d", "DesktopMenu()"));
    ASSERT_TRUE(PrfWriteProfileString(hini, "KEYS", "ctrl+LWin&s_up", "Volume('UP')"));
    ASSERT_TRUE(PrfWriteProfileString(hini, "KEYS", "odd \"name\" = [x]", "quote \" back \\ tab\t\x90\xA0"));
    ASSERT_TRUE(PrfWriteProfileData(hini, "RAW", "no NUL", "abc", 3));
    ASSERT_TRUE(PrfWriteProfileData(hini, "RAW", "bytes", "\x00\x01\xFF\x7F\n", 5));
    ASSERT_TRUE(PrfWriteProfileData(hini, "RAW", "empty", "", 0));
    ASSERT_TRUE(PrfWriteProfileData(hini, "RAW", "negative", &negative, 4));
    ASSERT_TRUE(PrfCloseProfile(hini));
  }

  test_support::TempDir m_dir;
  std::string m_ini = m_dir / "test.ini";
};

TEST_F(Prfedit, HelpDescribesCommandsAndTextForm) {
  ProcessResult help = prfedit({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* word : {"Usage: prfedit", "sections", "keys", "get", "set", "delete-section", "dump", "load",
                           "key = int 126", "key = hex 01 02 ff", "\\xHH"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  EXPECT_EQ(prfedit({"dump", "--help"}).out, help.out);
}

TEST_F(Prfedit, ListsSectionsAndKeysInStoredOrder) {
  make_fixture();
  ProcessResult sections = prfedit({"sections", m_ini});
  EXPECT_EQ(sections.exit_code, 0);
  EXPECT_EQ(sections.out, "MODIFIERS\nKEYS\nRAW\n");
  ProcessResult keys = prfedit({"keys", m_ini, "RAW"});
  EXPECT_EQ(keys.exit_code, 0);
  EXPECT_EQ(keys.out, "no NUL\nbytes\nempty\nnegative\n");
}

TEST_F(Prfedit, GetsValuesInEachForm) {
  make_fixture();
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"KEYS", "LWin&d"}, "\"DesktopMenu()\"\n"},
      {{"KEYS", "LWin&d", "text"}, "\"DesktopMenu()\"\n"},
      {{"KEYS", "LWin&d", "string"}, "DesktopMenu()\n"},
      {{"KEYS", "LWin&d", "hex"}, "44 65 73 6b 74 6f 70 4d 65 6e 75 28 29 00\n"},
      {{"MODIFIERS", "Win", "int"}, "126\n"},
      {{"MODIFIERS", "Win"}, "int 126\n"},
      {{"RAW", "negative", "int"}, "-2\n"},
      {{"RAW", "no NUL"}, "hex 61 62 63\n"},
      {{"RAW", "no NUL", "string"}, "abc\n"},
      {{"RAW", "empty"}, "hex\n"},
      {{"RAW", "empty", "hex"}, "\n"},
      {{"RAW", "empty", "string"}, "\n"},
      {{"RAW", "empty", "int"}, ""},  // refused: 0 bytes, not 4
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"get", m_ini};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult result = prfedit(args);
    EXPECT_EQ(result.exit_code, c.out.empty() ? 1 : 0) << c.args[1] << ": " << result.err;
    EXPECT_EQ(result.out, c.out) << c.args[1];
  }
}

TEST_F(Prfedit, SetsValuesInEachFormAndCreatesTheProfile) {
  ASSERT_EQ(prfedit({"set", m_ini, "PLUGINS", "Volume", "string", "chdl_std, 7"}).exit_code, 0);
  ASSERT_EQ(prfedit({"set", m_ini, "PARAMETERS", "X", "int", "-100"}).exit_code, 0);
  ASSERT_EQ(prfedit({"set", m_ini, "RAW", "b", "hex", "01", "02ff"}).exit_code, 0);
  ASSERT_EQ(prfedit({"set", m_ini, "RAW", "e", "hex"}).exit_code, 0);
  HINI hini = PrfOpenProfile(NULLHANDLE, m_ini.c_str());
  char text[32];
  EXPECT_EQ(PrfQueryProfileString(hini, "PLUGINS", "Volume", nullptr, text, sizeof text), 12u);
  EXPECT_STREQ(text, "chdl_std, 7");
  LONG x = 0;
  ULONG length = sizeof x;
  EXPECT_TRUE(PrfQueryProfileData(hini, "PARAMETERS", "X", &x, &length));
  EXPECT_EQ(x, -100);
  unsigned char raw[8];
  length = sizeof raw;
  EXPECT_TRUE(PrfQueryProfileData(hini, "RAW", "b", raw, &length));
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(std::memcmp(raw, "\x01\x02\xff", 3), 0);
  ULONG size = 9;
  EXPECT_TRUE(PrfQueryProfileSize(hini, "RAW", "e", &size));
  EXPECT_EQ(size, 0u);
  PrfCloseProfile(hini);
}

TEST_F(Prfedit, DeletesKeysAndSections) {
  make_fixture();
  EXPECT_EQ(prfedit({"delete", m_ini, "MODIFIERS", "LWin"}).exit_code, 0);
  EXPECT_EQ(prfedit({"keys", m_ini, "MODIFIERS"}).out, "Win\n");
  EXPECT_EQ(prfedit({"delete", m_ini, "MODIFIERS", "Win"}).exit_code, 0);  // last key: section goes
  EXPECT_EQ(prfedit({"delete-section", m_ini, "RAW"}).exit_code, 0);
  EXPECT_EQ(prfedit({"sections", m_ini}).out, "KEYS\n");
}

TEST_F(Prfedit, FailuresSayWhyAndExitNonZero) {
  make_fixture();
  const std::string original = read_file(m_ini);
  const std::string missing = m_dir / "missing.ini";
  const std::string corrupt = m_dir / "corrupt.ini";
  write_file(corrupt, std::string("\xFF\xFF\xFF\xFF\x14\0\0\0", 8));
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{}, 2, "no command given"},
      {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
      {{"keys", m_ini}, 2, "keys needs <ini> <section>"},
      {{"get", m_ini, "KEYS", "LWin&d", "float"}, 2, "'float' is not one of text, string, int, hex"},
      {{"set", m_ini, "S", "K", "int", "12x"}, 2, "int needs a decimal number"},
      {{"set", m_ini, "S", "K", "hex", "1"}, 2, "hex bytes need two digits each"},
      {{"set", m_ini, "S", "K", "blob", "1"}, 2, "'blob' is not one of string, int, hex"},
      {{"set", m_ini, "", "K", "int", "1"}, 2, "section and key names must not be empty"},
      {{"sections", missing}, 1, "no such profile"},
      {{"dump", missing}, 1, "no such profile"},
      {{"keys", m_ini, "NOPE"}, 1, "section [NOPE]: not found"},
      {{"get", m_ini, "KEYS", "nope"}, 1, "key nope in section [KEYS]: not found"},
      {{"get", m_ini, "KEYS", "LWin&d", "int"}, 1, "holds 14 bytes, not 4"},
      {{"delete", m_ini, "KEYS", "nope"}, 1, "delete key nope in section [KEYS]: not found"},
      {{"delete-section", m_ini, "NOPE"}, 1, "delete section [NOPE]: not found"},
      {{"sections", corrupt}, 1, "not a valid profile"},
      {{"set", corrupt, "S", "K", "int", "1"}, 1, "not a valid profile"},
      {{"load", m_ini, m_dir / "no-such.txt"}, 1, "no-such.txt"},
  };
  for (const Case& c : cases) {
    ProcessResult result = prfedit(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(result.exit_code, c.exit_code) << what << ": " << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << what << ": " << result.err;
    EXPECT_TRUE(result.out.empty()) << what;
  }
  EXPECT_FALSE(std::filesystem::exists(missing));  // reading never creates a profile
  EXPECT_EQ(read_file(corrupt), std::string("\xFF\xFF\xFF\xFF\x14\0\0\0", 8));
  EXPECT_EQ(read_file(m_ini), original);
}

TEST_F(Prfedit, BadTextLeavesTheProfileAlone) {
  make_fixture();
  const std::string original = read_file(m_ini);
  ProcessResult result = prfedit({"load", m_ini, "-"}, "[S]\nk = int 1\nbroken line\n");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("<stdin>: line 3: expected '=' after the key name"), std::string::npos) << result.err;
  EXPECT_EQ(read_file(m_ini), original);
}

TEST_F(Prfedit, DumpLoadDumpGivesTheSameTextAndFile) {
  make_fixture();
  ProcessResult first = prfedit({"dump", m_ini});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const std::string copy = m_dir / "copy.ini";
  write_file(m_dir / "dump.txt", first.out);
  ProcessResult load = prfedit({"load", copy, m_dir / "dump.txt"});
  ASSERT_EQ(load.exit_code, 0) << load.err;
  ProcessResult second = prfedit({"dump", copy});
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(read_file(copy), read_file(m_ini));
  // Loading replaces everything that was there, here through standard input.
  ProcessResult replace = prfedit({"load", m_ini, "-"}, "[ONLY]\nk = int 7\n");
  ASSERT_EQ(replace.exit_code, 0) << replace.err;
  EXPECT_EQ(prfedit({"dump", m_ini}).out, "[ONLY]\nk = int 7\n");
}

TEST_F(Prfedit, ExampleConfigurationLoads) {
  ProcessResult load = prfedit({"load", m_ini, CHORDLET_SOURCE_DIR "/examples/chordlet.txt"});
  ASSERT_EQ(load.exit_code, 0) << load.err;
  EXPECT_EQ(prfedit({"sections", m_ini}).out, "MODIFIERS\nPLUGINS\nKEYS\nPARAMETERS\n");
  EXPECT_EQ(prfedit({"keys", m_ini, "MODIFIERS"}).out, "LWin\nRWin\nWinMenu\n");
  EXPECT_EQ(prfedit({"get", m_ini, "MODIFIERS", "WinMenu", "int"}).out, "0\n");
  EXPECT_EQ(prfedit({"get", m_ini, "PLUGINS", "Volume", "string"}).out, "chdl_std, 7\n");
  EXPECT_EQ(prfedit({"get", m_ini, "KEYS", "ctrl+LWin&s_up", "string"}).out, "Volume('UP')\n");
  EXPECT_EQ(prfedit({"get", m_ini, "PARAMETERS", "XSIZE", "int"}).out, "200\n");
  ProcessResult keys = prfedit({"keys", m_ini, "KEYS"});
  EXPECT_GE(std::count(keys.out.begin(), keys.out.end(), '\n'), 12);
}

// Endless input is refused at the largest profile the layer reads, and the
// profile is left alone.
TEST_F(Prfedit, LoadRefusesInputPastTheProfileSizeLimit) {
  ASSERT_EQ(prfedit({"set", m_ini, "S", "K", "int", "1"}).exit_code, 0);
  const std::string before = read_file(m_ini);
  ProcessResult load = prfedit({"load", m_ini, "/dev/zero"});
  EXPECT_EQ(load.exit_code, 1);
  EXPECT_EQ(load.err, "prfedit: /dev/zero: longer than 268435456 bytes (256 MiB), the most a profile may hold\n");
  EXPECT_EQ(read_file(m_ini), before);
}

struct CheckCase {
  const char* label;
  const char* profile;  // in the text form
  std::string report;  // what check prints
  int exit_code;
};

constexpr char kTapNotWithheld[] =
    "not withheld on x11: a modifier key tapped alone reaches the focused program as well\n";

// check reads the configuration with chordlet's own loaders: the lines are
// the texts of chordlet's boxes, then warnings for combinations that never run.
TEST_F(Prfedit, CheckReportsEveryProblemWithChordletsTexts) {
  const std::string plugins = "[PLUGINS]\nSwitchTo = \"chdl_std,SwitchTo\"\n";
  const std::vector<CheckCase> cases = {
      {"a sound configuration", "[MODIFIERS]\nLWin = int 0\n[KEYS]\nLWin&d = \"SwitchTo('x')\"\n", "", 0},
      {"unknown modifier name", "[MODIFIERS]\nWin = int 0\n[KEYS]\nF1 = \"SwitchTo()\"\n",
       "MODIFIERS/Win: Error initializing modifiers: Can't add modifier [Win] with Scancode 0\n", 1},
      {"missing library and no comma",
       "[PLUGINS]\nBad = \"no_such_lib,Foo\"\nNoComma = \"chdl_std\"\n[KEYS]\nF1 = \"Bad()\"\n",
       "PLUGINS/Bad: Can't load plugin dll: Can't load module [no_such_lib]. Error 2 while loading [no_such_lib]\n"
       "PLUGINS/Bad: Error loading plugin: Can't get dll module handle\n"
       "PLUGINS/Bad: Error initializing plugins: Can't add new plugin [Bad], dll [no_such_lib], entry [Foo]\n"
       "PLUGINS/NoComma: Error initializing plugins: Can't add plugin [NoComma]. No comma in description [chdl_std] "
       "found\n"
       "KEYS/F1: Error initializing keylist: Error while reading key definition [F1] Undefined function [Bad] called\n",
       1},
      {"every faulty key, not only the first",
       "[KEYS]\nRWin&g = \"SwitchTo()\"\nF2 = \"SwitchTo(x)\"\nF3 = \"SwitchTo('ok')\"\nLWin&0 = \"SwitchTo()\"\n",
       "KEYS/RWin&g: Error reading events: Can't add event : Modifier [RWin] not found\n"
       "KEYS/F2: Error initializing keylist: Error while reading key definition [F2] Can't parse parameters [x] of "
       "function [SwitchTo] Invalid string parameter 0 [x]\n"
       "KEYS/LWin&0: Error initializing keylist: Error while reading key definition [LWin&0] Invalid key [0]\n",
       1},
      {"no KEYS section", "[MODIFIERS]\nLWin = int 0\n",
       "KEYS: missing or empty: chordlet needs at least one entry here\n", 1},
      {"no PLUGINS section", "# no [PLUGINS] here\n[KEYS]\nF1 = \"SwitchTo()\"\n",
       "PLUGINS: missing or empty: chordlet needs at least one entry here\n"
       "KEYS/F1: Error initializing keylist: Error while reading key definition [F1] Undefined function [SwitchTo] "
       "called\n",
       1},
      {"a modifier written as a text is read as the scan code of its first character",
       "[MODIFIERS]\nLWin = \"126\"\n[KEYS]\nLWin&d = \"SwitchTo('x')\"\n",
       "MODIFIERS/LWin: a text where a number belongs: chordlet reads it as scan code 49; write it as int 126\n"
       // Held as key 49 ("n"), the chord cannot be kept from other programs either.
       "KEYS/LWin&d: warning: not withheld on x11: modifier LWin has no X modifier bit in the usual keymaps, so "
       "the chord reaches the focused program as well\n",
       1},
      {"a number where a text belongs", "[KEYS]\nF1 = int 5\nF2 = \"SwitchTo()\"\n",
       "KEYS/F1: not a text (a number or raw bytes): write the value in quotes\n", 1},
      {"action names alike in their first ten characters",
       "[PLUGINS]\nSwitchToWindowA = \"chdl_std,SwitchTo\"\nSwitchToWindowB = \"chdl_std,SwitchTo\"\n"
       "[KEYS]\nF1 = \"SwitchToWindowB('x')\"\n",
       "PLUGINS/SwitchToWindowB: only the first 10 characters of an action name count, and they are those of "
       "PLUGINS/SwitchToWindowA, so KEYS run that one\n",
       1},
      {"key names that two keys share are warnings",
       "[KEYS]\nctrl&/ = \"SwitchTo()\"\nalt&- = \"SwitchTo()\"\n* = \"SwitchTo()\"\n",
       "KEYS/ctrl&/: warning: key name / is scan code 53; the other key of that name is reached as 92 or KPSlash\n"
       "KEYS/alt&-: warning: key name - is scan code 12; the other key of that name is reached as 74 or Minus\n",
       0},
      {"combinations that never run are warnings",
       "[MODIFIERS]\nLWin = int 0\nMeta = int 126\nZero = int 256\n[KEYS]\nLWin&d = \"SwitchTo('a')\"\n"
       "lwin&0x20 = \"SwitchTo('b')\"\nMeta&e = \"SwitchTo()\"\nZero&f = \"SwitchTo()\"\n"
       "LWin&300 = \"SwitchTo()\"\nctrl+LWin&x = \"SwitchTo()\"\nLWin+ctrl&x = \"SwitchTo()\"\n",
       "KEYS/lwin&0x20: warning: never runs: KEYS/LWin&d is the same combination and comes first\n"
       "KEYS/Meta&e: warning: never runs: its modifiers are never all seen held at once\n"
       "KEYS/Zero&f: warning: never runs: modifier Zero has scan code 0, which no key carries\n"
       "KEYS/LWin&300: warning: never runs: a key event carries scan codes up to 255 only\n"
       "KEYS/LWin+ctrl&x: warning: never runs: KEYS/ctrl+LWin&x is the same combination and comes first\n",
       0},
      {"what the x11 desktop cannot keep from the focused program is a warning",
       "[MODIFIERS]\nLWin = int 0\nWinMenu = int 0\n[KEYS]\nLWin = \"SwitchTo()\"\nWinMenu&d = \"SwitchTo()\"\n"
       "ctrl&LWin = \"SwitchTo()\"\nLWin&d = \"SwitchTo()\"\nctrl&F5 = \"SwitchTo()\"\n",
       "KEYS/LWin: warning: " + std::string(kTapNotWithheld) +
           "KEYS/WinMenu&d: warning: not withheld on x11: modifier WinMenu has no X modifier bit in the usual "
           "keymaps, so the chord reaches the focused program as well\n"
           "KEYS/ctrl&LWin: warning: " + kTapNotWithheld,
       0},
      {"the highest scan code runs, the next is warned of",
       "[MODIFIERS]\nLWin = int 0\n[KEYS]\nLWin&255 = \"SwitchTo('a')\"\nLWin&256 = \"SwitchTo('b')\"\n",
       "KEYS/LWin&256: warning: never runs: a key event carries scan codes up to 255 only\n", 0},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove(m_ini);
    const std::string text = std::string(c.profile).find("[PLUGINS]") == std::string::npos
                                 ? plugins + c.profile
                                 : std::string(c.profile);
    ASSERT_EQ(prfedit({"load", m_ini, "-"}, text).exit_code, 0);
    const std::string before = read_file(m_ini);
    ProcessResult check = prfedit({"check", m_ini});
    EXPECT_EQ(check.out, c.report);
    EXPECT_EQ(check.exit_code, c.exit_code) << check.err;
    ProcessResult quiet = prfedit({"check", "--quiet", m_ini});
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.exit_code, c.exit_code);
    EXPECT_EQ(read_file(m_ini), before);  // a check never writes
  }
  const std::string example = m_dir / "example.ini";
  ASSERT_EQ(prfedit({"load", example, CHORDLET_SOURCE_DIR "/examples/chordlet.txt"}).exit_code, 0);
  ProcessResult check = prfedit({"check", example});
  // Its lone taps of the logo and Menu keys are not kept from other programs.
  EXPECT_EQ(check.out, "KEYS/LWin: warning: " + std::string(kTapNotWithheld) + "KEYS/WinMenu: warning: " +
                           kTapNotWithheld + "KEYS/RWin: warning: " + kTapNotWithheld);
  EXPECT_EQ(check.exit_code, 0);
  // The EXAMPLE of chordlet.ini(5) loads and checks too.
  const std::string page = read_file(CHORDLET_SOURCE_DIR "/doc/man/chordlet.ini.5.scd");
  const std::size_t start = page.find("```\n", page.find("# EXAMPLE")) + 4;
  const std::string manExample = m_dir / "man-example.ini";
  ASSERT_EQ(prfedit({"load", manExample, "-"}, page.substr(start, page.find("```", start) - start)).exit_code, 0);
  ProcessResult manCheck = prfedit({"check", manExample});
  // Its lone tap of the logo key is not kept from other programs.
  EXPECT_EQ(manCheck.out, "KEYS/LWin: warning: " + std::string(kTapNotWithheld));
  EXPECT_EQ(manCheck.exit_code, 0);
  EXPECT_EQ(prfedit({"keys", manExample, "PARAMETERS"}).out, "X\nY\nXSIZE\nYSIZE\nMINIMIZED\nHIDE\nONKEYPRESS\n");
  // A missing profile is reported, never created.
  const std::string missing = m_dir / "missing.ini";
  EXPECT_EQ(prfedit({"check", missing}).exit_code, 1);
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(prfedit({"check"}).exit_code, 2);
}

}  // namespace
