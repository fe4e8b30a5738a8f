// The built chordlet as a process: key chords through the keyboard FIFO,
// the error boxes and exit codes of broken profiles, SIGTERM, SIGHUP and a
// second copy.
#include <gtest/gtest.h>
#include <os2/os2.h>
#include <fcntl.h>
#include <linux/input.h>
#include <signal.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <cstddef>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process_support.h"
#include "support.h"

namespace {

using chordlet_test::BoxText;
using chordlet_test::ChordletProcess;
using chordlet_test::LoggedBox;
using chordlet_test::ProfileWriter;
using chordlet_test::SplitTabs;
using namespace chordlet_test;

const BoxText kFinalBox{"Error", "Error while initializing application"};

std::vector<BoxText> TextsOf(const std::vector<LoggedBox>& boxes) {
  std::vector<BoxText> texts;
  for (const LoggedBox& box : boxes) texts.emplace_back(box.caption, BodyOf(box.text));
  return texts;
}

// Every box is an error box, numbered from 111 on, with its error number.
void ExpectErrorBoxes(const std::vector<LoggedBox>& boxes) {
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].id, 111 + i);
    EXPECT_EQ(boxes[i].style, 16448u);
    EXPECT_NE(boxes[i].text.find("\nError number is "), std::string::npos);
  }
}

void WriteParameters(ProfileWriter& profile, LONG onKeyPress, LONG minimized = 0) {
  profile.Long("PARAMETERS", "X", 30)
      .Long("PARAMETERS", "Y", 40)
      .Long("PARAMETERS", "XSIZE", 300)
      .Long("PARAMETERS", "YSIZE", 150)
      .Long("PARAMETERS", "MINIMIZED", minimized)
      .Long("PARAMETERS", "HIDE", 0)
      .Long("PARAMETERS", "ONKEYPRESS", onKeyPress);
}

// LWin declared; LWin&d and LWin alone bound to the recording action.
void WriteChords(ProfileWriter& profile) {
  profile.Long("MODIFIERS", "LWin", 0)
      .Text("PLUGINS", "Record", "chdl_record,Record")
      .Text("KEYS", "LWin&d", "Record('Desktop')")
      .Text("KEYS", "LWin", "Record(\"lone\")");
}

// Key-press mode, and F1 records the given argument.
void WriteF1Records(const std::string& file, const std::string& argument) {
  ProfileWriter p(file);
  WriteParameters(p, 1);
  p.Text("PLUGINS", "Record", "chdl_record,Record").Text("KEYS", "F1", "Record('" + argument + "')");
}

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class ProcessTest : public ::testing::Test {
 protected:
  std::string dir() const { return m_dir.path(); }
  std::string profile() const { return m_dir.file("chordlet.ini"); }
  TempDir m_dir;
};

std::vector<std::string> Arguments(const std::string& line) {
  auto fields = SplitTabs(line);
  return std::vector<std::string>(fields.begin() + 3, fields.end());
}

// Taps F1 until its macro runs with the given argument: a key typed before a
// re-read has read the profile still meets the old definition. 30 s is
// reached only when the new definition never comes.
bool TapUntilF1Runs(ChordletProcess& chordlet, const std::string& argument) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < giveUp) {
    std::size_t count = chordlet.records().size();
    chordlet.tryTap(kEvF1);
    auto records = chordlet.records(count + 1, 300);
    if (records.size() > count && Arguments(records.back()) == std::vector<std::string>{argument}) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST_F(ProcessTest, ChordsFireAtTheReleaseInReleaseMode) {
  { ProfileWriter p(profile()); WriteChords(p); WriteParameters(p, 0); }
  ChordletProcess chordlet(dir(), dir());
  chordlet.start();
  ASSERT_TRUE(chordlet.waitUntilReading()) << chordlet.errors();
  chordlet.press(kEvLeftMeta);
  chordlet.press(kEvD);
  chordlet.release(kEvD);
  auto records = chordlet.records(1, kPatienceMs);
  ASSERT_EQ(records.size(), 1u);
  auto fields = SplitTabs(records[0]);
  EXPECT_EQ(fields[0], "Record");
  EXPECT_EQ(fields[1], "1");
  EXPECT_NE(fields[2], std::to_string(chordlet.pid()));  // a thread of its own
  EXPECT_EQ(Arguments(records[0]), std::vector<std::string>{"Desktop"});
  chordlet.release(kEvLeftMeta);  // not alone: the lone macro does not run
  chordlet.tap(kEvLeftMeta);
  records = chordlet.records(2, kPatienceMs);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Arguments(records[1]), std::vector<std::string>{"lone"});
  chordlet.signal(SIGTERM);
  EXPECT_EQ(chordlet.waitForExit(), 0);
  EXPECT_TRUE(chordlet.boxes().empty());
  EXPECT_EQ(chordlet.records().size(), 2u);
}

TEST_F(ProcessTest, ChordsFireAtThePressInPressMode) {
  { ProfileWriter p(profile()); WriteChords(p); WriteParameters(p, 1); }
  ChordletProcess chordlet(dir(), dir());
  chordlet.start();
  ASSERT_TRUE(chordlet.waitUntilReading()) << chordlet.errors();
  chordlet.press(kEvLeftMeta);
  chordlet.press(kEvD);
  auto records = chordlet.records(1, kPatienceMs);  // before any release
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Arguments(records[0]), std::vector<std::string>{"Desktop"});
  chordlet.repeat(kEvD);
  chordlet.release(kEvD);
  chordlet.release(kEvLeftMeta);
  chordlet.press(kEvLeftMeta);  // remembered, runs only at its lone release
  chordlet.release(kEvLeftMeta);
  records = chordlet.records(2, kPatienceMs);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Arguments(records[1]), std::vector<std::string>{"lone"});
  chordlet.signal(SIGINT);
  EXPECT_EQ(chordlet.waitForExit(), 0);
  EXPECT_EQ(chordlet.records().size(), 2u);
}

struct BrokenProfile {
  const char* label;
  std::function<void(const std::string& profile)> write;
  std::vector<BoxText> boxes;  // before the final "Error while initializing application"
};

TEST_F(ProcessTest, BrokenProfilesEndWithTheirBoxesAndExitCode7) {
  const std::vector<BrokenProfile> cases = {
      {"no profile: no PLUGINS", [](const std::string&) {}, {{"Can't initialize", "Can't initialize plugins"}}},
      {"profile is a folder",
       [](const std::string& path) { std::filesystem::create_directory(path); },
       {{"Error opening ini file", "Can't open chordlet.ini"}, {"Can't initialize", "Can't open profile"}}},
      {"profile is not a profile",
       [](const std::string& path) { std::ofstream(path) << "not a profile at all, just some text\n"; },
       {{"Error opening ini file", "Can't open chordlet.ini"}, {"Can't initialize", "Can't open profile"}}},
      {"modifier without a scan code",
       [](const std::string& path) { ProfileWriter(path).Long("MODIFIERS", "Win", 0); },
       {{"Error initializing modifiers", "Can't add modifier [Win] with Scancode 0"},
        {"Can't initialize", "Can't initialize modifiers"}}},
      {"plug-in library missing",
       [](const std::string& path) { ProfileWriter(path).Text("PLUGINS", "Act", "nowhere,Record"); },
       {{"Can't load plugin dll", "Can't load module [nowhere]. Error 2 while loading [nowhere]"},
        {"Error loading plugin", "Can't get dll module handle"},
        {"Error initializing plugins", "Can't add new plugin [Act], dll [nowhere], entry [Record]"},
        {"Can't initialize", "Can't initialize plugins"}}},
      {"plug-in entry missing",
       [](const std::string& path) { ProfileWriter(path).Text("PLUGINS", "Act", "chdl_record,Nothing"); },
       {{"Entry not found in dll", "Nothing"},
        {"Error initializing plugins", "Can't add new plugin [Act], dll [chdl_record], entry [Nothing]"},
        {"Can't initialize", "Can't initialize plugins"}}},
      {"plug-in without a comma",
       [](const std::string& path) { ProfileWriter(path).Text("PLUGINS", "Act", "chdl_record"); },
       {{"Error initializing plugins", "Can't add plugin [Act]. No comma in description [chdl_record] found"},
        {"Can't initialize", "Can't initialize plugins"}}},
      {"no KEYS",
       [](const std::string& path) { ProfileWriter(path).Text("PLUGINS", "Act", "chdl_record,Record"); },
       {{"Can't initialize keylist", "No keyboard combinations found\nwhile scanning KEYS section"},
        {"Can't initialize", "Can't initialize events"}}},
      {"undefined action",
       [](const std::string& path) {
         ProfileWriter(path).Text("PLUGINS", "Act", "chdl_record,Record").Text("KEYS", "F1", "Nope()");
       },
       {{"Error initializing keylist", "Error while reading key definition [F1]\nUndefined function [Nope] called"},
        {"Can't initialize", "Can't initialize events"}}},
      {"undeclared modifier",
       [](const std::string& path) {
         ProfileWriter(path).Text("PLUGINS", "Act", "chdl_record,Record").Text("KEYS", "Menu&F1", "Act()");
       },
       {{"Error reading events", "Can't add event : Modifier [Menu] not found"},
        {"Can't initialize", "Can't initialize events"}}},
      {"unquoted argument",
       [](const std::string& path) {
         ProfileWriter(path).Text("PLUGINS", "Act", "chdl_record,Record").Text("KEYS", "F1", "Act('a', b)");
       },
       {{"Error initializing keylist",
         "Error while reading key definition [F1]\nCan't parse parameters ['a', b] of function [Act]\n"
         "Invalid string parameter 1 [b]"},
        {"Can't initialize", "Can't initialize events"}}},
  };
  for (const BrokenProfile& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir folder;
    c.write(folder.file("chordlet.ini"));
    ChordletProcess chordlet(folder.path(), folder.path());
    chordlet.start();
    EXPECT_EQ(chordlet.waitForExit(), 7) << chordlet.errors();
    std::vector<BoxText> expected = c.boxes;
    expected.push_back(kFinalBox);
    auto boxes = chordlet.boxes();
    EXPECT_EQ(TextsOf(boxes), expected);
    ExpectErrorBoxes(boxes);
  }
}

// Started where there is no usable profile, chordlet says so in one line
// naming the folder and what makes one, and leaves no empty profile behind
// (chordlet-prepare would take it for the user's own). A profile the user
// made is kept, even one without configuration.
TEST_F(ProcessTest, AStartWithoutAProfileSaysSoAndLeavesNoneBehind) {
  for (const bool made : {false, true}) {
    SCOPED_TRACE(made ? "a profile with PARAMETERS only" : "no profile");
    TempDir folder;
    if (made) ProfileWriter(folder.file("chordlet.ini")).Long("PARAMETERS", "X", 1);
    ChordletProcess chordlet(folder.path(), folder.path());
    chordlet.start();
    EXPECT_EQ(chordlet.waitForExit(), 7);
    const std::string line = "chordlet: no usable chordlet.ini in " + std::filesystem::canonical(folder.path()).string() +
                             " (missing, or without PLUGINS and KEYS): make one from the example with "
                             "chordlet-prepare, or write one as chordlet.ini(5) describes\n";
    EXPECT_EQ(CountOf(chordlet.errors(), line), 1u) << chordlet.errors();
    EXPECT_EQ(std::filesystem::exists(folder.file("chordlet.ini")), made);
    EXPECT_EQ(TextsOf(chordlet.boxes()), (std::vector<BoxText>{{"Can't initialize", "Can't initialize plugins"},
                                                                kFinalBox}));
  }
}

// The EXAMPLE of chordlet.ini(5), loaded as the page says, starts without a
// box.
TEST_F(ProcessTest, TheManualsExampleStartsWithoutABox) {
  const std::string page = ReadFile(CHORDLET_SOURCE_DIR "/doc/man/chordlet.ini.5.scd");
  const std::size_t start = page.find("```\n", page.find("# EXAMPLE")) + 4;
  { std::ofstream(m_dir.file("example.txt")) << page.substr(start, page.find("```", start) - start); }
  const std::string load = std::string(CHORDLET_BIN_DIR) + "/prfedit load " + profile() + " " + m_dir.file("example.txt");
  ASSERT_EQ(std::system(load.c_str()), 0);
  ChordletProcess chordlet(dir(), dir());
  chordlet.start();
  ASSERT_TRUE(chordlet.waitUntilReading()) << chordlet.errors();
  chordlet.signal(SIGTERM);
  EXPECT_EQ(chordlet.waitForExit(), 0);
  EXPECT_TRUE(chordlet.boxes().empty()) << chordlet.errors();
}

TEST_F(ProcessTest, MissingParametersGiveSevenBoxesAndTheProgramRuns) {
  { ProfileWriter p(profile()); WriteChords(p); p.Bytes("MODIFIERS", "RWin", {0x7F, 0}); }
  ChordletProcess chordlet(dir(), dir());
  chordlet.start();
  ASSERT_TRUE(chordlet.waitUntilReading()) << chordlet.errors();
  std::vector<BoxText> expected = {
      {"Error while querying key", "Can't query value for key [RWin] in section [MODIFIERS]"}};
  for (const char* key : {"X", "Y", "XSIZE", "YSIZE", "MINIMIZED", "HIDE", "ONKEYPRESS"}) {
    expected.emplace_back("Error while querying key",
                          std::string("Can't query value for key [") + key + "] in section [PARAMETERS]");
  }
  auto boxes = chordlet.boxes(expected.size(), kPatienceMs);  // shown after the hook is in
  EXPECT_EQ(TextsOf(boxes), expected);
  ExpectErrorBoxes(boxes);
  chordlet.tap(kEvLeftMeta);
  EXPECT_EQ(chordlet.records(1, kPatienceMs).size(), 1u);
  chordlet.signal(SIGTERM);
  EXPECT_EQ(chordlet.waitForExit(), 0);
  // The end wrote the defaults.
  HINI hini = PrfOpenProfile(NULLHANDLE, profile().c_str());
  std::map<std::string, LONG> expectedValues = {{"X", 100},       {"Y", 200},    {"XSIZE", 200},     {"YSIZE", 100},
                                                {"MINIMIZED", 0}, {"HIDE", 0},   {"ONKEYPRESS", 0}};
  for (const auto& [key, value] : expectedValues) {
    LONG stored = -1;
    ULONG size = sizeof stored;
    EXPECT_TRUE(PrfQueryProfileData(hini, "PARAMETERS", key.c_str(), &stored, &size)) << key;
    EXPECT_EQ(stored, value) << key;
  }
  PrfCloseProfile(hini);
}

// Every section but PARAMETERS, key by key, as raw bytes.
std::map<std::string, std::vector<char>> Snapshot(const std::string& path) {
  std::map<std::string, std::vector<char>> values;
  HINI hini = PrfOpenProfile(NULLHANDLE, path.c_str());
  ULONG size = 0;
  PrfQueryProfileSize(hini, nullptr, nullptr, &size);
  std::vector<char> apps(size + 1);
  PrfQueryProfileData(hini, nullptr, nullptr, apps.data(), &size);
  for (const char* app = apps.data(); *app != '\0'; app += std::strlen(app) + 1) {
    if (std::string(app) == "PARAMETERS") continue;
    ULONG keysSize = 0;
    PrfQueryProfileSize(hini, app, nullptr, &keysSize);
    std::vector<char> keys(keysSize + 1);
    PrfQueryProfileData(hini, app, nullptr, keys.data(), &keysSize);
    for (const char* key = keys.data(); *key != '\0'; key += std::strlen(key) + 1) {
      ULONG valueSize = 0;
      PrfQueryProfileSize(hini, app, key, &valueSize);
      std::vector<char> value(valueSize);
      PrfQueryProfileData(hini, app, key, value.data(), &valueSize);
      values[std::string(app) + "/" + key] = value;
    }
  }
  PrfCloseProfile(hini);
  return values;
}

LONG StoredLong(const std::string& path, const char* key) {
  HINI hini = PrfOpenProfile(NULLHANDLE, path.c_str());
  LONG value = -12345;
  ULONG size = sizeof value;
  PrfQueryProfileData(hini, "PARAMETERS", key, &value, &size);
  PrfCloseProfile(hini);
  return value;
}

TEST_F(ProcessTest, SigtermEndsWithZeroAndWritesOnlyParameters) {
  {
    ProfileWriter p(profile());
    WriteChords(p);
    WriteParameters(p, 1);
    p.Bytes("OTHER", "binary", {0, 1, 2, 255, 0}).Text("OTHER", "text", "keep me").Bytes("OTHER", "empty", {});
  }
  const auto before = Snapshot(profile());
  ChordletProcess chordlet(dir(), dir());
  chordlet.start();
  ASSERT_TRUE(chordlet.waitUntilReading()) << chordlet.errors();
  chordlet.signal(SIGTERM);
  EXPECT_EQ(chordlet.waitForExit(), 0);
  EXPECT_TRUE(chordlet.boxes().empty());
  EXPECT_EQ(Snapshot(profile()), before);
  EXPECT_EQ(StoredLong(profile(), "X"), 30);
  EXPECT_EQ(StoredLong(profile(), "Y"), 40);
  EXPECT_EQ(StoredLong(profile(), "XSIZE"), 300);
  EXPECT_EQ(StoredLong(profile(), "YSIZE"), 150);
  EXPECT_EQ(StoredLong(profile(), "MINIMIZED"), 0);
  EXPECT_EQ(StoredLong(profile(), "ONKEYPRESS"), 1);
}

// SIGTERM at any moment of the start, as a session that ends while its
// daemons start sends it: the program always ends, with 0 once it has a
// window to close (before that, the signal's own default ends it).
TEST_F(ProcessTest, ASigtermDuringTheStartAlwaysEndsTheProgram) {
  { ProfileWriter p(profile()); WriteChords(p); WriteParameters(p, 0); }
  for (int round = 0; round < 12; ++round) {
    ChordletProcess chordlet(dir(), dir());
    chordlet.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!chordlet.catches(SIGTERM) && chordlet.running() && std::chrono::steady_clock::now() < deadline) {
    }
    // From the handler's arrival to well after the keyboard is read.
    std::this_thread::sleep_for(std::chrono::microseconds(400 * round * round));
    chordlet.signal(SIGTERM);
    const int code = chordlet.waitForExit();
    EXPECT_TRUE(code == 0 || code == 128 + SIGTERM) << "round " << round << " ended with " << code;
  }
}

TEST_F(ProcessTest, AMinimisedWindowKeepsItsEarlierPlace) {
  { ProfileWriter p(profile()); WriteChords(p); WriteParameters(p, 0, 1); }
  ChordletProcess chordlet(dir(), dir());
  chordlet.start();
  ASSERT_TRUE(chordlet.waitUntilReading()) << chordlet.errors();
  chordlet.signal(SIGTERM);
  EXPECT_EQ(chordlet.waitForExit(), 0);
  EXPECT_EQ(StoredLong(profile(), "MINIMIZED"), 1);
  EXPECT_EQ(StoredLong(profile(), "X"), 30);
  EXPECT_EQ(StoredLong(profile(), "XSIZE"), 300);
}

TEST_F(ProcessTest, SighupReReadsTheProfile) {
  WriteF1Records(profile(), "one");
  ChordletProcess chordlet(dir(), dir());
  chordlet.start();
  ASSERT_TRUE(chordlet.waitUntilReading()) << chordlet.errors();
  chordlet.tap(kEvF1);
  ASSERT_EQ(chordlet.records(1, kPatienceMs).size(), 1u);
  for (const char* next : {"two", "three"}) {
    { ProfileWriter(profile()).Text("KEYS", "F1", std::string("Record('") + next + "')"); }
    chordlet.signal(SIGHUP);
    EXPECT_TRUE(TapUntilF1Runs(chordlet, next)) << next;
    EXPECT_TRUE(chordlet.running());
  }
  chordlet.signal(SIGTERM);
  EXPECT_EQ(chordlet.waitForExit(), 0);
  EXPECT_TRUE(chordlet.boxes().empty());
}

// The hang-up alone brings the re-read: the edit is written through a second
// name of the same file, which the profile watch does not follow.
TEST_F(ProcessTest, AHangUpAloneReReadsTheProfile) {
  WriteF1Records(profile(), "one");
  const std::string alias = m_dir.file("alias.ini");
  ASSERT_EQ(::link(profile().c_str(), alias.c_str()), 0);
  ChordletProcess chordlet(dir(), dir());
  chordlet.start();
  ASSERT_TRUE(chordlet.waitUntilReading()) << chordlet.errors();
  const std::string next = m_dir.file("next.ini");
  std::filesystem::copy_file(profile(), next);
  { ProfileWriter(next).Text("KEYS", "F1", "Record('two')"); }
  {
    std::ifstream in(next, std::ios::binary);
    std::ofstream out(alias, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
  }
  chordlet.signal(SIGHUP);
  EXPECT_TRUE(TapUntilF1Runs(chordlet, "two"));
  chordlet.signal(SIGTERM);
  EXPECT_EQ(chordlet.waitForExit(), 0);
  EXPECT_TRUE(chordlet.boxes().empty());
}

// A reader's lock on chordlet.ini is no writer's business; while another
// writer keeps it locked, saving PARAMETERS fails after a bounded wait.
// chordlet goes on either way, at a re-read and at the end.
TEST_F(ProcessTest, AProfileItCannotWriteNeitherStopsNorHangsIt) {
  WriteF1Records(profile(), "one");
  const auto before = Snapshot(profile());
  ChordletProcess chordlet(dir(), dir());
  chordlet.start();
  ASSERT_TRUE(chordlet.waitUntilReading()) << chordlet.errors();
  const int reader = ::open(profile().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(reader, LOCK_EX | LOCK_NB), 0);
  const int writer = ::open((profile() + ".lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
  chordlet.signal(SIGHUP);
  bool seen = false;
  for (int attempt = 0; attempt < 100 && !seen; ++attempt) {
    std::size_t count = chordlet.records().size();
    chordlet.tryTap(kEvF1);
    seen = chordlet.records(count + 1, 300).size() > count;
  }
  EXPECT_TRUE(seen);
  chordlet.signal(SIGTERM);
  EXPECT_EQ(chordlet.waitForExit(20000), 0);
  ::close(writer);
  ::close(reader);
  EXPECT_TRUE(chordlet.boxes().empty());
  EXPECT_EQ(Snapshot(profile()), before);
}

// An edit of the profile on disk is re-read without a signal, also when it
// is saved by renaming a new file over the old one; a broken edit is handled
// as a failed re-read is.
TEST_F(ProcessTest, AnEditedProfileIsReReadWithoutASignal) {
  WriteF1Records(profile(), "one");
  ChordletProcess chordlet(dir(), dir());
  chordlet.start();
  ASSERT_TRUE(chordlet.waitUntilReading()) << chordlet.errors();
  chordlet.tap(kEvF1);
  ASSERT_EQ(chordlet.records(1, 5000).size(), 1u);
  const std::string edited = chordlet.file("edited.ini");
  for (const char* next : {"two", "three"}) {
    if (std::string(next) == "two") {
      ProfileWriter(profile()).Text("KEYS", "F1", std::string("Record('") + next + "')");
    } else {
      std::filesystem::copy_file(profile(), edited, std::filesystem::copy_options::overwrite_existing);
      { ProfileWriter(edited).Text("KEYS", "F1", std::string("Record('") + next + "')"); }
      std::filesystem::rename(edited, profile());
    }
    // The watch lets the folder settle first, then re-reads.
    EXPECT_TRUE(TapUntilF1Runs(chordlet, next)) << next;
    EXPECT_TRUE(chordlet.running());
  }
  chordlet.signal(SIGTERM);
  EXPECT_EQ(chordlet.waitForExit(), 0);
  EXPECT_TRUE(chordlet.boxes().empty());
}

// Deletes a whole section of the profile.
void DeleteSection(const std::string& file, const char* section) {
  HINI hini = PrfOpenProfile(NULLHANDLE, file.c_str());
  ASSERT_NE(hini, NULLHANDLE);
  PrfWriteProfileString(hini, section, nullptr, nullptr);
  PrfCloseProfile(hini);
}

// An edit that chordlet's loaders refuse is never taken by a re-read asked
// for from outside (the watch, a hang-up): the running configuration stays,
// the problem is said once (one box, one line on standard error naming the
// entry), and the next sound edit is taken.
TEST_F(ProcessTest, ARefusedEditKeepsTheRunningConfiguration) {
  WriteF1Records(profile(), "one");
  ChordletProcess chordlet(dir(), dir());
  chordlet.start();
  ASSERT_TRUE(chordlet.waitUntilReading()) << chordlet.errors();
  const std::string aside = m_dir.file("aside.ini");
  struct Case {
    const char* label;
    std::function<void()> breakIt;
    std::function<void()> repair;
    const char* named;  // what the box and the line name
    bool hangUp;        // a hang-up after the edit, too
  };
  const std::vector<Case> cases = {
      {"a typo in an action name", [&] { ProfileWriter(profile()).Text("KEYS", "F1", "Recrd('x')"); }, [] {},
       "KEYS/F1: Error initializing keylist: Error while reading key definition [F1] Undefined function [Recrd]",
       false},
      {"a typo, then a hang-up", [&] { ProfileWriter(profile()).Text("KEYS", "F1", "Record(x)"); }, [] {},
       "KEYS/F1: Error initializing keylist", true},
      {"a renamed library", [&] { ProfileWriter(profile()).Text("PLUGINS", "Record", "chdl_recorder,Record"); },
       [&] { ProfileWriter(profile()).Text("PLUGINS", "Record", "chdl_record,Record"); }, "PLUGINS/Record: Can't load plugin dll: Can't load module [chdl_recorder]", false},
      {"no KEYS section", [&] { DeleteSection(profile(), "KEYS"); }, [] {}, "KEYS: missing or empty", false},
      {"the profile removed", [&] { std::filesystem::rename(profile(), aside); },
       [&] { std::filesystem::rename(aside, profile()); }, "No such file or directory", true},
      // A KEYS entry first, its PLUGINS entry a moment later: the first
      // step is refused, the second taken.
      {"a two-step edit", [&] { ProfileWriter(profile()).Text("KEYS", "F1", "Rec2('x')"); },
       [&] { ProfileWriter(profile()).Text("PLUGINS", "Rec2", "chdl_record,Record"); },
       "KEYS/F1: Error initializing keylist: Error while reading key definition [F1] Undefined function [Rec2]",
       false},
  };
  std::string current = "one";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.label);
    const std::string line = std::string("chordlet: chordlet.ini not taken: ") + c.named;
    const std::size_t boxesBefore = chordlet.boxes().size();
    const std::size_t linesBefore = CountOf(chordlet.errors(), line);
    c.breakIt();
    if (c.hangUp) chordlet.signal(SIGHUP);
    const auto boxes = chordlet.boxes(boxesBefore + 1, kPatienceMs);
    ASSERT_GT(boxes.size(), boxesBefore) << chordlet.errors();
    EXPECT_EQ(boxes[boxesBefore].caption, "Can't re-read config");
    EXPECT_NE(boxes[boxesBefore].text.find(c.named), std::string::npos) << boxes[boxesBefore].text;
    EXPECT_EQ(CountOf(chordlet.errors(), line), linesBefore + 1) << chordlet.errors();
    EXPECT_TRUE(chordlet.running());
    // The running configuration is in force.
    EXPECT_TRUE(TapUntilF1Runs(chordlet, current));
    c.repair();
    current = "good" + std::to_string(i);
    { ProfileWriter(profile()).Text("KEYS", "F1", "Record('" + current + "')"); }
    EXPECT_TRUE(TapUntilF1Runs(chordlet, current));
    // One box for the refused edit, and none for the sound one.
    EXPECT_EQ(chordlet.boxes().size(), boxesBefore + 1);
  }
  chordlet.signal(SIGTERM);
  EXPECT_EQ(chordlet.waitForExit(), 0);
}

// The menu's re-read reads the profile as it stands; when that fails the
// program ends with exit status 8, so that a service manager knows.
TEST_F(ProcessTest, AFailedMenuReReadEndsWithExitStatus8) {
  WriteF1Records(profile(), "one");
  ChordletProcess chordlet(dir(), dir());
  chordlet.start();
  ASSERT_TRUE(chordlet.waitUntilReading()) << chordlet.errors();
  { ProfileWriter(profile()).Text("KEYS", "F1", "Recrd('x')"); }
  ASSERT_EQ(chordlet.boxes(1, kPatienceMs).size(), 1u) << "the watch refuses the edit first";
  chordlet.press(kEvLeftAlt);
  chordlet.tap(kEvR);
  chordlet.release(kEvLeftAlt);
  EXPECT_EQ(chordlet.waitForExit(), 8);
  const auto boxes = chordlet.boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(BoxText(boxes.back().caption, BodyOf(boxes.back().text)),
            BoxText("Can't re-read config", "Can't read settings"));
}

// Under a service manager of the notify kind, chordlet says READY=1 once
// its hook is registered, to a socket named by a path or an abstract name;
// a hang-up right after that is a re-read, never the end.
TEST_F(ProcessTest, ReadinessIsSentOnceTheHookIsRegistered) {
  for (const bool abstract : {false, true}) {
    SCOPED_TRACE(abstract ? "abstract name" : "path");
    WriteF1Records(profile(), "one");
    const std::string name = abstract ? "@chordlet-test-" + std::to_string(::getpid()) : m_dir.file("notify");
    const int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(socket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(name.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.c_str(), name.size());
    if (abstract) address.sun_path[0] = '\0';
    const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (abstract ? 0 : 1));
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), size), 0) << std::strerror(errno);
    ChordletProcess chordlet(dir(), dir());
    chordlet.setEnvironment("NOTIFY_SOCKET", name);
    chordlet.start();
    pollfd ready{socket, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, kPatienceMs), 1) << chordlet.errors();
    char text[64] = {};
    EXPECT_EQ(::recv(socket, text, sizeof text - 1, 0), 7);
    EXPECT_STREQ(text, "READY=1");
    chordlet.signal(SIGHUP);
    ASSERT_TRUE(chordlet.waitUntilReading()) << chordlet.errors();
    EXPECT_TRUE(TapUntilF1Runs(chordlet, "one"));
    EXPECT_EQ(::recv(socket, text, sizeof text, MSG_DONTWAIT), -1) << "sent once";
    chordlet.signal(SIGTERM);
    EXPECT_EQ(chordlet.waitForExit(), 0);
    ::close(socket);
    if (!abstract) ::unlink(name.c_str());
  }
}

// CPU time (user and system) of a process so far, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(field);
  }
  return ticks;
}

// OS2_KEYBOARD naming something that is neither a FIFO nor an input device
// is said in one line at the start and not read: no spinning on /dev/zero,
// nothing silent about a folder.
TEST_F(ProcessTest, AKeyboardSourceThatIsNoneIsSaidAndNotRead) {
  for (const std::string& source : {std::string("/dev/zero"), dir()}) {
    SCOPED_TRACE(source);
    WriteF1Records(profile(), "one");
    ChordletProcess chordlet(dir(), dir());
    chordlet.setEnvironment("OS2_KEYBOARD", source);
    chordlet.start();
    const std::string line = "memory desktop: cannot read keyboard input from " + source +
                             ": neither a FIFO, a file of records nor an input event device (/dev/input/event*); OS2_KEYBOARD "
                             "ignores it\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (chordlet.errors().find(line) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(CountOf(chordlet.errors(), line), 1u) << chordlet.errors();
    const long before = CpuTicks(chordlet.pid());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LT(CpuTicks(chordlet.pid()) - before, 20) << "it spins";
    EXPECT_TRUE(chordlet.running());
    chordlet.signal(SIGTERM);
    EXPECT_EQ(chordlet.waitForExit(), 0);
  }
}

// chordlet-keys shows each key as KEYS names it, the modifiers held, and the
// macro of the profile it would run; keys beyond the PC keyboard (volume,
// F13, the keypad slash) have names and numbers too.
TEST_F(ProcessTest, ChordletKeysShowsNamesNumbersModifiersAndMacros) {
  {
    ProfileWriter p(profile());
    p.Long("MODIFIERS", "LWin", 0)
        .Text("PLUGINS", "Record", "chdl_record,Record")
        .Text("KEYS", "LWin&d", "Record('desk')")
        .Text("KEYS", "VolumeUp", "Record('up')");
  }
  ChordletProcess keys(dir(), dir());
  keys.setCommand("chordlet-keys");
  keys.start();
  ASSERT_TRUE(keys.waitUntilReading()) << keys.errors();
  for (const uint16_t code : {kEvLeftMeta, kEvD}) keys.press(code);
  for (const uint16_t code : {kEvD, kEvLeftMeta}) keys.release(code);
  for (const uint16_t code : {uint16_t{115}, uint16_t{183}, uint16_t{98}}) keys.tap(code);  // VolumeUp, F13, KPSlash
  const std::vector<std::string> expected = {
      "chordlet-keys: macros of chordlet.ini",
      "press   LWin             126   held LWin",
      "press   d                32    held LWin -> KEYS/LWin&d = \"Record('desk')\"",
      "release d                32    held LWin",
      "release LWin             126   held -",
      "press   VolumeUp         115   held - -> KEYS/VolumeUp = \"Record('up')\"",
      "release VolumeUp         115   held -",
      "press   F13              183   held -",
      "release F13              183   held -",
      "press   KPSlash          92    held -",
      "release KPSlash          92    held -",
  };
  EXPECT_EQ(WaitForLines(keys.file("stdout.txt"), expected.size(), kPatienceMs), expected) << keys.errors();
  EXPECT_TRUE(keys.records().empty()) << "it only watches";
  keys.signal(SIGTERM);
  EXPECT_EQ(keys.waitForExit(), 0);
}

// Hang-ups from the moment the program runs its own code (once the window
// system has put in its SIGTERM handler, early in main; a signal before main
// runs at all cannot be held by any program, and a sanitizer's own threads
// may exist before it) never end it, and the program ends up on the newest
// profile.
TEST_F(ProcessTest, HangUpsFromTheStartNeverEndTheProgram) {
  WriteF1Records(profile(), "one");
  ChordletProcess chordlet(dir(), dir());
  chordlet.start();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!chordlet.catches(SIGTERM) && chordlet.running() && std::chrono::steady_clock::now() < deadline) {
  }
  // Until the program reads its keyboard, and a few more once it does.
  bool reading = false;
  for (int after = 0; after < 20; after += reading ? 1 : 0) {
    chordlet.signal(SIGHUP);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (!reading) reading = chordlet.waitUntilReading(1);
    if (!chordlet.running() || std::chrono::steady_clock::now() > deadline) break;
  }
  ASSERT_TRUE(chordlet.running()) << chordlet.errors();
  ASSERT_TRUE(reading);
  { ProfileWriter(profile()).Text("KEYS", "F1", "Record('two')"); }
  chordlet.signal(SIGHUP);
  EXPECT_TRUE(TapUntilF1Runs(chordlet, "two"));
  chordlet.signal(SIGTERM);
  EXPECT_EQ(chordlet.waitForExit(), 0) << chordlet.errors();
  EXPECT_TRUE(chordlet.boxes().empty());
}

// An edit followed by a hang-up is always read, even when the hang-up lands
// while an earlier re-read is between reading the profile and listening
// again: the program holds it until it listens, and never drops it.
TEST_F(ProcessTest, AHangUpDuringAReReadIsNeverLost) {
  WriteF1Records(profile(), "0");
  ChordletProcess chordlet(dir(), dir());
  chordlet.start();
  ASSERT_TRUE(chordlet.waitUntilReading()) << chordlet.errors();
  for (int round = 1; round <= 60; ++round) {
    const std::string next = std::to_string(round);
    chordlet.signal(SIGHUP);
    // Spread over the length of a re-read, so some rounds meet its end.
    std::this_thread::sleep_for(std::chrono::microseconds(250 * (round % 12)));
    { ProfileWriter(profile()).Text("KEYS", "F1", "Record('" + next + "')"); }
    chordlet.signal(SIGHUP);
    ASSERT_TRUE(TapUntilF1Runs(chordlet, next)) << "round " << round;
  }
  chordlet.signal(SIGTERM);
  EXPECT_EQ(chordlet.waitForExit(), 0) << chordlet.errors();
  EXPECT_TRUE(chordlet.boxes().empty());
}

// Keys typed steadily through repeated re-reads, and a burst of hang-ups
// among them: every tap runs its action once, and the burst costs one more
// re-read, not one each.
TEST_F(ProcessTest, EveryTapTypedThroughReReadsRunsOnce) {
  WriteF1Records(profile(), "tap");
  ChordletProcess chordlet(dir(), dir());
  chordlet.start();
  ASSERT_TRUE(chordlet.waitUntilReading()) << chordlet.errors();
  constexpr int kTaps = 300;
  for (int tap = 0; tap < kTaps; ++tap) {
    chordlet.tap(kEvF1);  // fails the test if the keyboard was closed
    if (tap % 25 == 10) chordlet.signal(SIGHUP);
    if (tap == 150) {
      for (int i = 0; i < 100; ++i) chordlet.signal(SIGHUP);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(chordlet.records(kTaps, 30000).size(), static_cast<std::size_t>(kTaps));
  chordlet.signal(SIGTERM);
  EXPECT_EQ(chordlet.waitForExit(), 0);
  EXPECT_EQ(chordlet.records().size(), static_cast<std::size_t>(kTaps));
  EXPECT_TRUE(chordlet.boxes().empty());
}

// A feeder of its own, as `cat records > keyboard` would be: default SIGPIPE,
// its own descriptor of the FIFO, writing through many re-reads. It must
// neither die nor see a write fail.
TEST_F(ProcessTest, AFifoFeederLivesThroughReReads) {
  WriteF1Records(profile(), "tap");
  ChordletProcess chordlet(dir(), dir());
  chordlet.start();
  ASSERT_TRUE(chordlet.waitUntilReading()) << chordlet.errors();
  constexpr int kTaps = 200;
  input_event tap[4]{};
  tap[0].type = tap[2].type = EV_KEY;
  tap[0].code = tap[2].code = kEvF1;
  tap[0].value = 1;
  tap[1].type = tap[3].type = EV_SYN;
  const std::string fifo = chordlet.file("keyboard");
  const pid_t feeder = ::fork();
  if (feeder == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) ::_exit(3);
    const timespec pause{0, 3'000'000};
    for (int i = 0; i < kTaps; ++i) {
      if (::write(fd, tap, sizeof tap) != static_cast<ssize_t>(sizeof tap)) ::_exit(errno == EPIPE ? 2 : 4);
      ::nanosleep(&pause, nullptr);
    }
    ::_exit(0);
  }
  ASSERT_GT(feeder, 0);
  int status = 0;
  int reReads = 0;
  while (::waitpid(feeder, &status, WNOHANG) == 0) {
    chordlet.signal(SIGHUP);
    ++reReads;
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  EXPECT_GT(reReads, 10);
  EXPECT_TRUE(WIFEXITED(status)) << "feeder ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: a write failed with EPIPE";
  EXPECT_EQ(chordlet.records(kTaps, 30000).size(), static_cast<std::size_t>(kTaps));
  chordlet.signal(SIGTERM);
  EXPECT_EQ(chordlet.waitForExit(), 0);
  EXPECT_TRUE(chordlet.boxes().empty());
}

TEST_F(ProcessTest, ASecondCopyIsRefusedAndTheFirstKeepsWorking) {
  { ProfileWriter p(profile()); WriteChords(p); WriteParameters(p, 1); }
  ChordletProcess first(dir(), dir());
  first.start();
  ASSERT_TRUE(first.waitUntilReading()) << first.errors();

  TempDir other;
  { ProfileWriter p(other.file("chordlet.ini")); WriteChords(p); WriteParameters(p, 1); }
  ChordletProcess second(other.path(), dir());
  second.start();
  EXPECT_EQ(second.waitForExit(), 7);
  auto boxes = second.boxes();
  EXPECT_EQ(TextsOf(boxes), (std::vector<BoxText>{{"Error loading", "Already running"},
                                                  {"Can't initialize", "Can't register hook"},
                                                  kFinalBox}));
  ExpectErrorBoxes(boxes);

  first.press(kEvLeftMeta);
  first.press(kEvD);
  ASSERT_EQ(first.records(1, kPatienceMs).size(), 1u);
  first.release(kEvD);
  first.release(kEvLeftMeta);
  first.signal(SIGTERM);
  EXPECT_EQ(first.waitForExit(), 0);
  EXPECT_TRUE(first.boxes().empty());
}

// The memory desktop is one per runtime folder: however the desktop and the
// display are spelled, a second copy in the same folder is refused, and a
// copy in another folder runs.
TEST_F(ProcessTest, EverySpellingOfOneDesktopMeetsOneLock) {
  { ProfileWriter p(profile()); WriteChords(p); WriteParameters(p, 1); }
  ChordletProcess first(dir(), dir());
  first.setEnvironment("OS2_DESKTOP", std::nullopt);
  first.start();
  ASSERT_TRUE(first.waitUntilReading()) << first.errors();

  struct Spelling {
    const char* label;
    std::optional<std::string> desktop;
    std::optional<std::string> display;
    std::string runtimeSuffix;
  };
  const std::vector<Spelling> spellings = {
      {"memory", "memory", std::nullopt, ""},
      {"MEMORY and a display", "MEMORY", ":3", ""},
      {"memory and another display", "memory", ":0.0", ""},
      {"the runtime folder with a trailing slash", "memory", std::nullopt, "/"},
  };
  for (const Spelling& spelling : spellings) {
    SCOPED_TRACE(spelling.label);
    TempDir other;
    { ProfileWriter p(other.file("chordlet.ini")); WriteChords(p); WriteParameters(p, 1); }
    ChordletProcess second(other.path(), dir() + spelling.runtimeSuffix);
    second.setEnvironment("OS2_DESKTOP", spelling.desktop);
    second.setEnvironment("DISPLAY", spelling.display);
    second.start();
    EXPECT_EQ(second.waitForExit(), 7) << second.errors();
    const std::vector<BoxText> texts = TextsOf(second.boxes());
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), (BoxText{"Error loading", "Already running"}));
  }

  TempDir otherSession;
  TempDir otherFolder;
  { ProfileWriter p(otherFolder.file("chordlet.ini")); WriteChords(p); WriteParameters(p, 1); }
  ChordletProcess elsewhere(otherFolder.path(), otherSession.path());
  elsewhere.setEnvironment("OS2_DESKTOP", std::nullopt);
  elsewhere.start();
  ASSERT_TRUE(elsewhere.waitUntilReading()) << elsewhere.errors();
  elsewhere.signal(SIGTERM);
  EXPECT_EQ(elsewhere.waitForExit(), 0);
  EXPECT_TRUE(elsewhere.boxes().empty());

  first.signal(SIGTERM);
  EXPECT_EQ(first.waitForExit(), 0);
  EXPECT_TRUE(first.boxes().empty());
}

TEST_F(ProcessTest, ACopyThatDiedDoesNotBlockTheNextStart) {
  { ProfileWriter p(profile()); WriteChords(p); WriteParameters(p, 1); }
  {
    ChordletProcess crashed(dir(), dir());
    crashed.start();
    ASSERT_TRUE(crashed.waitUntilReading()) << crashed.errors();
    crashed.signal(SIGKILL);
    EXPECT_EQ(crashed.waitForExit(), 128 + SIGKILL);
  }
  std::filesystem::remove(m_dir.file("events.log"));
  ChordletProcess next(dir(), dir());
  next.start();
  ASSERT_TRUE(next.waitUntilReading()) << next.errors();
  next.signal(SIGTERM);
  EXPECT_EQ(next.waitForExit(), 0);
  EXPECT_TRUE(next.boxes().empty());
}

TEST_F(ProcessTest, AltXEndsTheProgram) {
  { ProfileWriter p(profile()); WriteChords(p); WriteParameters(p, 0); }
  ChordletProcess chordlet(dir(), dir());
  chordlet.start();
  ASSERT_TRUE(chordlet.waitUntilReading()) << chordlet.errors();
  chordlet.press(kEvLeftAlt);
  chordlet.tap(kEvX);
  chordlet.release(kEvLeftAlt);
  EXPECT_EQ(chordlet.waitForExit(), 0);
  EXPECT_EQ(StoredLong(profile(), "X"), 30);
}

}  // namespace
