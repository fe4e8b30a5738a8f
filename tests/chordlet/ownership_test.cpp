// A running action keeps its arguments and its library through a re-read
// and through the end of the program (run under AddressSanitizer and
// ThreadSanitizer: a freed argument or unloaded code would show there).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dispatch.h"
#include "keymacros.h"
#include "modifiers.h"
#include "plugins.h"
#include "profile.h"
#include "program.h"
#include "support.h"

namespace {

using chordlet_test::ProfileWriter;
using chordlet_test::SplitTabs;
using chordlet_test::kPatienceMs;
using chordlet_test::WaitForLines;

constexpr ULONG kF1Press = (59u << 24) | (1u << 16) | KC_SCANCODE;
constexpr ULONG kF1Release = (59u << 24) | (1u << 16) | KC_SCANCODE | KC_KEYUP | KC_PREVDOWN | KC_LONEKEY;

class OwnershipTest : public chordlet_test::ChordletTest {
 protected:
  void SetUp() override {
    ChordletTest::SetUp();
    m_record = m_dir.file("record.txt");
    m_release = m_dir.file("release");
    ::setenv("CHDL_RECORD_FILE", m_record.c_str(), 1);
    {
      // The action runs until the test creates the release file.
      ProfileWriter profile;
      profile.Text("PLUGINS", "Slow", "chdl_record,Hold");
      profile.Text("KEYS", "F1", "Slow('" + m_release + "', 'first argument', 'second')");
    }
  }
  void TearDown() override {
    ReleaseActions();  // none is left waiting when a check failed early
    ChordletTest::TearDown();
  }
  void Load() {
    ASSERT_EQ(LoadModifiers(), 0);
    ASSERT_EQ(LoadPlugins(), 0);
    ASSERT_EQ(LoadKeyMacros(), 0);
    CloseProfile();
  }
  // What RemoveSettings releases.
  void Release() {
    FreeModifiers();
    FreePlugins();
    FreeKeyMacros();
    ForgetPendingMacro();
  }
  void StartSlowAction() {
    EXPECT_EQ(DispatchKeyEvent(kF1Press), 0);
    EXPECT_EQ(DispatchKeyEvent(kF1Release), 0);
    auto lines = WaitForLines(m_record, 1, kPatienceMs);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(SplitTabs(lines[0])[0], "Hold:begin");
  }
  // Lets every running action end.
  void ReleaseActions() { std::ofstream{m_release}; }
  void ExpectSlowEnded(std::size_t lines_expected) {
    auto lines = WaitForLines(m_record, lines_expected, kPatienceMs);
    ASSERT_EQ(lines.size(), lines_expected);
    auto fields = SplitTabs(lines.back());
    EXPECT_EQ(fields, (std::vector<std::string>{"Hold:end", "3", fields[2], m_release, "first argument", "second"}));
  }
  // Waits for what the action's thread does after it returns.
  static bool Eventually(const std::function<bool()>& condition) {
    for (int waited = 0; waited < kPatienceMs && !condition(); waited += 2) DosSleep(2);
    return condition();
  }
  std::string m_record;
  std::string m_release;
};

TEST_F(OwnershipTest, ASlowActionOutlivesAReRead) {
  Load();
  std::weak_ptr<PluginModule> library = g_keyMacroList[0].module;
  std::weak_ptr<MacroArguments> arguments = g_keyMacroList[0].params;
  StartSlowAction();
  Release();
  Load();  // the re-read loads the library again while the old run goes on
  EXPECT_FALSE(library.expired());
  EXPECT_FALSE(arguments.expired());
  ReleaseActions();
  ExpectSlowEnded(2);
  // The run let go of the old arguments; the library is held by the new
  // configuration as well, since it is the same module.
  EXPECT_TRUE(Eventually([&] { return arguments.expired(); }));
}

TEST_F(OwnershipTest, ASlowActionOutlivesTheEndOfTheProgram) {
  Load();
  std::weak_ptr<PluginModule> library = g_keyMacroList[0].module;
  StartSlowAction();
  Release();
  EXPECT_FALSE(library.expired());  // only the running action holds it now
  ReleaseActions();
  ExpectSlowEnded(2);
  // Freed by the action's thread after it returned.
  EXPECT_TRUE(Eventually([&] { return library.expired(); }));
}

TEST_F(OwnershipTest, ConcurrentRunsShareOneArgumentArray) {
  Load();
  for (int run = 0; run < 3; ++run) {
    EXPECT_EQ(DispatchKeyEvent(kF1Press), 0);
    EXPECT_EQ(DispatchKeyEvent(kF1Release), 0);
  }
  auto lines = WaitForLines(m_record, 3, kPatienceMs);
  EXPECT_EQ(lines.size(), 3u);  // three begins, and none ends before the release
  Release();
  ReleaseActions();
  lines = WaitForLines(m_record, 6, kPatienceMs);
  ASSERT_EQ(lines.size(), 6u);
  int ends = 0;
  for (const std::string& line : lines) {
    auto fields = SplitTabs(line);
    if (fields[0] != "Hold:end") continue;
    ++ends;
    EXPECT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[4], "first argument");
  }
  EXPECT_EQ(ends, 3);
}

}  // namespace
