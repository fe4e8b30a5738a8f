// WinQueryObject and WinOpenObject: object names, the objects registry, the
// views, and programs started detached with their argument lists.
#include <sys/wait.h>
#include <os2/pm.h>
#include <os2/wp.h>

#include <cerrno>
#include <fstream>

#include "object_test_support.h"

namespace {

using object_test::OpenerRecorder;
using object_test::ScopedEnv;
using object_test::TempDir;
using object_test::write_file;
using object_test::write_registry;
using Kind = os2::testing::ObjectOpen::Kind;
namespace fs = std::filesystem;

// A folder with a registry, a PATH folder holding a program, and some files.
class ObjectsTest : public ::testing::Test {
 protected:
  ObjectsTest()
      : m_registry(m_dir / "objects.ini"),
        m_objects_env("OS2_OBJECTS", m_registry),
        m_path_env("PATH", m_dir / "bin") {
    fs::create_directory(m_dir.path() / "bin");
    fs::create_directory(m_dir.path() / "docs");
    write_file(m_dir / "bin/prog", "#!/bin/sh\n", true);
    write_file(m_dir / "bin/not-executable", "data");
    write_file(m_dir / "tool", "#!/bin/sh\n", true);
    write_file(m_dir / "note.txt", "text");
  }

  std::string prog() const { return m_dir / "bin/prog"; }

  TempDir m_dir;
  std::string m_registry;
  ScopedEnv m_objects_env;
  ScopedEnv m_path_env;
};

struct RegistryCase {
  const char* name;
  std::string value;
  Kind kind;
  std::vector<std::string> command;  // relative to the test folder after the first word's root
};

// Opens the object and returns what the opener saw; nullopt when unknown.
std::optional<os2::testing::ObjectOpen> open_seen(PCSZ name) {
  OpenerRecorder recorder;
  const HOBJECT object = WinQueryObject(name);
  if (object == NULLHANDLE) return std::nullopt;
  EXPECT_TRUE(WinOpenObject(object, OPEN_DEFAULT, TRUE));
  auto opens = recorder.opens();
  if (opens.size() != 1) {
    ADD_FAILURE() << "expected one open, got " << opens.size();
    return std::nullopt;
  }
  return opens.front();
}

TEST_F(ObjectsTest, RegistryValuesBecomeArgumentListsWithoutShell) {
  const std::string dir = m_dir.path().string();
  const std::vector<RegistryCase> cases = {
      {"bare program found on PATH", "prog", Kind::program, {prog()}},
      {"arguments split at blanks", "prog -a x", Kind::program, {prog(), "-a", "x"}},
      {"blanks and tabs around words", "  prog\t  a  ", Kind::program, {prog(), "a"}},
      {"quoted word keeps its blanks", "prog \"two words\"", Kind::program, {prog(), "two words"}},
      {"escapes inside quotes", "prog \"say \\\"hi\\\"\" \"back\\\\slash\"", Kind::program,
       {prog(), "say \"hi\"", "back\\slash"}},
      {"backslash outside quotes is literal", "prog a\\b", Kind::program, {prog(), "a\\b"}},
      {"empty quoted argument", "prog \"\"", Kind::program, {prog(), ""}},
      {"quotes inside a word join", "prog a\"b c\"d", Kind::program, {prog(), "ab cd"}},
      {"shell syntax stays literal", "prog $HOME ; rm -rf x | y `z` *", Kind::program,
       {prog(), "$HOME", ";", "rm", "-rf", "x", "|", "y", "`z`", "*"}},
      {"relative program path counts from the registry", "./tool --flag", Kind::program,
       {dir + "/tool", "--flag"}},
      {"absolute program path", dir + "/tool", Kind::program, {dir + "/tool"}},
      {"folder", dir + "/docs", Kind::folder, {dir + "/docs"}},
      {"relative file", "./note.txt", Kind::file, {dir + "/note.txt"}},
      {"quoted path", "\"" + dir + "/note.txt\"", Kind::file, {dir + "/note.txt"}},
  };
  std::vector<std::pair<std::string, std::string>> entries;
  for (size_t i = 0; i < cases.size(); ++i) entries.push_back({"<CASE_" + std::to_string(i) + ">", cases[i].value});
  write_registry(m_registry, entries);

  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    std::optional<os2::testing::ObjectOpen> open = open_seen(entries[i].first.c_str());
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->kind, cases[i].kind);
    EXPECT_EQ(open->command, cases[i].command);
  }
}

TEST_F(ObjectsTest, UnusableRegistryValuesGiveNoObject) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty value", ""},
      {"blanks only", "   "},
      {"program not on PATH", "no-such-program"},
      {"not executable on PATH", "not-executable"},
      {"unclosed quote", "prog \"open"},
      {"empty first word", "\"\" prog"},
      {"missing path", "./absent"},
      {"folder with arguments", "./docs extra"},
      {"file with arguments", "./note.txt extra"},
  };
  std::vector<std::pair<std::string, std::string>> entries;
  for (size_t i = 0; i < cases.size(); ++i) entries.push_back({"<BAD_" + std::to_string(i) + ">", cases[i].second});
  write_registry(m_registry, entries);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first);
    EXPECT_EQ(WinQueryObject(entries[i].first.c_str()), NULLHANDLE);
  }
}

TEST_F(ObjectsTest, ObjectIdsAreLookedUpExactly) {
  write_registry(m_registry, {{"<MMPM2_MMVOLUME>", "prog"}});
  EXPECT_NE(WinQueryObject("<MMPM2_MMVOLUME>"), NULLHANDLE);
  EXPECT_EQ(WinQueryObject("<mmpm2_mmvolume>"), NULLHANDLE);
  EXPECT_EQ(WinQueryObject("<MMPM2_MMVOLUME"), NULLHANDLE);  // a path that does not exist
  EXPECT_EQ(WinQueryObject("<NOT_THERE>"), NULLHANDLE);
  EXPECT_EQ(WinQueryObject("<>"), NULLHANDLE);
}

TEST_F(ObjectsTest, MissingRegistryIsEmptyAndNotCreated) {
  EXPECT_EQ(WinQueryObject("<MMPM2_MMVOLUME>"), NULLHANDLE);
  EXPECT_FALSE(fs::exists(m_registry));
}

TEST_F(ObjectsTest, RegistryLocationFollowsTheEnvironment) {
  const std::string config = m_dir / "config";
  fs::create_directories(config + "/chordlet");
  fs::create_directories(m_dir / "home/.config/chordlet");
  write_registry(config + "/chordlet/objects.ini", {{"<IN_XDG>", "prog"}});
  write_registry(m_dir / "home/.config/chordlet/objects.ini", {{"<IN_HOME>", "prog"}});
  write_registry(m_registry, {{"<IN_VARIABLE>", "prog"}});

  struct Case {
    const char* name;
    std::optional<std::string> objects, xdg, home;
    const char* found;
  };
  const std::vector<Case> cases = {
      {"OS2_OBJECTS first", m_registry, config, m_dir / "home", "<IN_VARIABLE>"},
      {"then XDG_CONFIG_HOME", std::nullopt, config, m_dir / "home", "<IN_XDG>"},
      {"empty OS2_OBJECTS is unset", std::string(), config, m_dir / "home", "<IN_XDG>"},
      {"then HOME", std::nullopt, std::nullopt, m_dir / "home", "<IN_HOME>"},
      {"empty XDG_CONFIG_HOME is unset", std::nullopt, std::string(), m_dir / "home", "<IN_HOME>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv objects("OS2_OBJECTS", c.objects);
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    for (const char* id : {"<IN_VARIABLE>", "<IN_XDG>", "<IN_HOME>"}) {
      EXPECT_EQ(WinQueryObject(id) != NULLHANDLE, std::string(id) == c.found) << id;
    }
  }
}

TEST_F(ObjectsTest, PathsNameProgramsFilesAndFolders) {
  const fs::path relative_note = fs::relative(m_dir.path() / "note.txt");
  struct Case {
    std::string name;
    std::optional<Kind> kind;
    std::string path;
  };
  const std::vector<Case> cases = {
      {m_dir / "tool", Kind::program, m_dir / "tool"},
      {m_dir / "docs", Kind::folder, m_dir / "docs"},
      {m_dir / "docs/", Kind::folder, m_dir / "docs"},
      {m_dir / "note.txt", Kind::file, m_dir / "note.txt"},
      {m_dir / "docs/../note.txt", Kind::file, m_dir / "note.txt"},
      {relative_note.string(), Kind::file, m_dir / "note.txt"},
      {m_dir / "absent", std::nullopt, ""},
      {"prog", std::nullopt, ""},  // PATH is not searched for paths
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<os2::testing::ObjectOpen> open = open_seen(c.name.c_str());
    ASSERT_EQ(open.has_value(), c.kind.has_value());
    if (!open) continue;
    EXPECT_EQ(open->kind, *c.kind);
    EXPECT_EQ(open->command, std::vector<std::string>{c.path});
  }
  EXPECT_EQ(WinQueryObject(nullptr), NULLHANDLE);
}

TEST_F(ObjectsTest, SameObjectGivesSameHandle) {
  write_registry(m_registry, {{"<A>", "./tool"}, {"<B>", "./tool"}, {"<C>", "./tool x"}});
  const HOBJECT a = WinQueryObject("<A>");
  ASSERT_NE(a, NULLHANDLE);
  EXPECT_EQ(WinQueryObject("<B>"), a);
  EXPECT_EQ(WinQueryObject((m_dir / "tool").c_str()), a);
  EXPECT_NE(WinQueryObject("<C>"), a);
  EXPECT_NE(WinQueryObject((m_dir / "docs").c_str()), a);
}

TEST_F(ObjectsTest, OpenPassesViewAndFlagAndRejectsUnknownHandles) {
  OpenerRecorder recorder(FALSE);
  const HOBJECT folder = WinQueryObject((m_dir / "docs").c_str());
  ASSERT_NE(folder, NULLHANDLE);
  EXPECT_FALSE(WinOpenObject(folder, OPEN_DETAILS, FALSE));  // the opener's result
  for (HOBJECT bad : {HOBJECT{0}, HOBJECT{1}, folder + 1000, HWND_DESKTOP}) {
    EXPECT_FALSE(WinOpenObject(bad, OPEN_DEFAULT, TRUE)) << bad;
  }
  const auto opens = recorder.opens();
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].view, ULONG{OPEN_DETAILS});
  EXPECT_EQ(opens[0].resurface, FALSE);
}

// ---------------------------------------------------------------- the real opener

// Programs and xdg-open are the argv recorder; its blocks go to one file.
class RealOpenerTest : public ObjectsTest {
 protected:
  RealOpenerTest() : m_record_env("ARGV_RECORD_FILE", m_dir / "runs.txt") {
    fs::create_symlink(object_test::argv_recorder_path(), m_dir / "bin/recorder");
    fs::create_symlink(object_test::argv_recorder_path(), m_dir / "bin/xdg-open");
  }
  ~RealOpenerTest() override {
    release_held();
    wait_for_no_children();
  }

  std::string recorder() const { return m_dir / "bin/recorder"; }
  // Ends the recorders started under ARGV_RECORD_HOLD = hold_file().
  std::string hold_file() const { return m_dir / "release"; }
  void release_held() const { write_file(hold_file(), ""); }
  std::vector<object_test::RecordedRun> runs(size_t count) { return object_test::wait_for_runs(m_dir / "runs.txt", count); }

  // Whether this process has a child, running or ended but not yet reaped.
  // waitid with WNOWAIT looks without reaping; it fails with ECHILD when
  // there is none.
  static bool has_children() {
    siginfo_t info{};
    int result = 0;
    do {
      result = ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT);
    } while (result < 0 && errno == EINTR);
    return result == 0;
  }

  // Every child ends and is reaped by the layer; only a fault reaches the
  // deadline.
  static void wait_for_no_children() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (has_children() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(has_children()) << "a started program was not reaped";
  }

  ScopedEnv m_record_env;
};

TEST_F(RealOpenerTest, ProgramGetsItsArgumentsInASessionOfItsOwn) {
  write_registry(m_registry, {{"<REC>", "recorder \"two words\" $HOME ';' \"\" \"a\\\"b\""}});
  const HOBJECT object = WinQueryObject("<REC>");
  ASSERT_NE(object, NULLHANDLE);
  EXPECT_TRUE(WinOpenObject(object, OPEN_DEFAULT, TRUE));
  const auto runs = this->runs(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].argv, (std::vector<std::string>{recorder(), "two words", "$HOME", "';'", "", "a\"b"}));
  EXPECT_TRUE(runs[0].session_leader);
  EXPECT_EQ(runs[0].stdin_target, "/dev/null");
  EXPECT_EQ(runs[0].extra_fds, 0);
  wait_for_no_children();
}

TEST_F(RealOpenerTest, ViewsOpenByKind) {
  write_registry(m_registry, {{"<REC>", "recorder"}});
  const HOBJECT program = WinQueryObject("<REC>");
  const HOBJECT folder = WinQueryObject((m_dir / "docs").c_str());
  const HOBJECT file = WinQueryObject((m_dir / "note.txt").c_str());
  ASSERT_NE(program, NULLHANDLE);
  ASSERT_NE(folder, NULLHANDLE);
  ASSERT_NE(file, NULLHANDLE);
  struct Case {
    HOBJECT object;
    ULONG view;
    BOOL opens;
    std::vector<std::string> argv;
  };
  const std::string xdg = m_dir / "bin/xdg-open";
  const std::vector<Case> cases = {
      {program, OPEN_DEFAULT, TRUE, {recorder()}},
      {program, OPEN_RUNNING, TRUE, {recorder()}},
      {program, OPEN_SETTINGS, FALSE, {}},
      {program, OPEN_HELP, FALSE, {}},
      {program, OPEN_PROMPTDLG, FALSE, {}},
      {program, OPEN_PALETTE, FALSE, {}},
      {program, OPEN_CONTENTS, FALSE, {}},
      {program, OPEN_DETAILS, FALSE, {}},
      {folder, OPEN_DEFAULT, TRUE, {xdg, m_dir / "docs"}},
      {folder, OPEN_CONTENTS, TRUE, {xdg, m_dir / "docs"}},
      {folder, OPEN_TREE, TRUE, {xdg, m_dir / "docs"}},
      {folder, OPEN_DETAILS, TRUE, {xdg, m_dir / "docs"}},
      {folder, OPEN_RUNNING, FALSE, {}},
      {folder, OPEN_SETTINGS, FALSE, {}},
      {file, OPEN_DEFAULT, TRUE, {xdg, m_dir / "note.txt"}},
      {file, OPEN_RUNNING, TRUE, {xdg, m_dir / "note.txt"}},
      {file, OPEN_TREE, FALSE, {}},
      {file, 9999, FALSE, {}},
  };
  size_t expected_runs = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // A new view each time, so a program still running is started again.
    EXPECT_EQ(WinOpenObject(cases[i].object, cases[i].view, FALSE), cases[i].opens);
    if (!cases[i].opens) continue;
    const auto runs = this->runs(++expected_runs);
    ASSERT_EQ(runs.size(), expected_runs);
    EXPECT_EQ(runs.back().argv, cases[i].argv);
  }
  // Once every program has ended, all runs are on record: none more.
  wait_for_no_children();
  EXPECT_EQ(object_test::recorded_runs(m_dir / "runs.txt").size(), expected_runs);
}

TEST_F(RealOpenerTest, FilesAndFoldersNeedXdgOpen) {
  fs::remove(m_dir / "bin/xdg-open");
  for (const char* name : {"docs", "note.txt"}) {
    const HOBJECT object = WinQueryObject((m_dir / name).c_str());
    ASSERT_NE(object, NULLHANDLE);
    EXPECT_FALSE(WinOpenObject(object, OPEN_DEFAULT, TRUE)) << name;
  }
}

TEST_F(RealOpenerTest, ResurfaceStartsARunningProgramOnlyOnce) {
  write_registry(m_registry, {{"<REC>", "recorder"}});
  const HOBJECT object = WinQueryObject("<REC>");
  ASSERT_NE(object, NULLHANDLE);
  {
    ScopedEnv hold("ARGV_RECORD_HOLD", hold_file());
    EXPECT_TRUE(WinOpenObject(object, OPEN_DEFAULT, TRUE));
    EXPECT_TRUE(WinOpenObject(object, OPEN_DEFAULT, TRUE));   // still runs: resurfaced
    EXPECT_TRUE(WinOpenObject(object, OPEN_DEFAULT, FALSE));  // a new view
  }
  EXPECT_EQ(runs(2).size(), 2u);
  release_held();
  wait_for_no_children();
  EXPECT_EQ(object_test::recorded_runs(m_dir / "runs.txt").size(), 2u);
  // Both have ended: the next open starts the program again.
  EXPECT_TRUE(WinOpenObject(object, OPEN_DEFAULT, TRUE));
  EXPECT_EQ(runs(3).size(), 3u);
}

// A failed open shows no box but says on standard error, in one line, which
// object failed and why.
TEST_F(RealOpenerTest, FailedOpenSaysWhyInOneLine) {
  write_file(m_dir / "no-interpreter", "#!/nonexistent/interpreter -x\necho hi\n", true);
  write_file(m_dir / "not-a-program", "just some text\n", true);
  write_file(m_dir / "removed", "#!/bin/sh\n", true);
  struct Case {
    std::string path;
    ULONG view;
    std::string reason;
  };
  const std::string folder = m_dir / "docs";
  const std::vector<Case> cases = {
      {m_dir / "no-interpreter", OPEN_DEFAULT, "its interpreter is missing: /nonexistent/interpreter"},
      {m_dir / "not-a-program", OPEN_DEFAULT, "it is marked executable but is not a program"},
      {m_dir / "removed", OPEN_DEFAULT, "it no longer exists"},
      {prog(), OPEN_SETTINGS, "the view " + std::to_string(OPEN_SETTINGS) + " has no meaning for a program here"},
      {folder, OPEN_RUNNING, "the view " + std::to_string(OPEN_RUNNING) + " has no meaning for a folder here"},
      {m_dir / "note.txt", 9999, "the view 9999 has no meaning for a file here"},
      {m_dir / "note.txt", OPEN_DEFAULT, "xdg-open is not installed (not found on PATH)"},
  };
  std::vector<HOBJECT> objects;
  for (const Case& c : cases) {
    objects.push_back(WinQueryObject(c.path.c_str()));
    ASSERT_NE(objects.back(), NULLHANDLE) << c.path;
  }
  fs::remove(m_dir / "removed");
  fs::remove(m_dir / "bin/xdg-open");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].reason);
    testing::internal::CaptureStderr();
    const BOOL opened = WinOpenObject(objects[i], cases[i].view, FALSE);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(opened);
    EXPECT_EQ(said, "WinOpenObject: cannot open " + cases[i].path + ": " + cases[i].reason + "\n");
  }
}

}  // namespace
