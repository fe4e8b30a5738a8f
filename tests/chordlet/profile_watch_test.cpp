// The digest by which the profile watch tells a change of chordlet's
// configuration from chordlet's own writes of PARAMETERS.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hook/profile_watch.h"
#include "support.h"
#include "support/temp_dir.h"

namespace {

using chordlet_hook::ConfigurationDigest;
using chordlet_test::ProfileWriter;

struct DigestCase {
  const char* change;
  std::function<void(const std::string& path)> apply;
  bool differs;
};

TEST(ProfileWatch, OnlyTheConfigurationSectionsCount) {
  test_support::TempDir dir;
  const std::string path = dir / "chordlet.ini";
  const auto original = [&] {
    std::filesystem::remove(path);
    ProfileWriter p(path);
    p.Long("MODIFIERS", "LWin", 0).Text("PLUGINS", "Record", "chdl_record,Record");
    p.Text("KEYS", "F1", "Record('one')").Long("PARAMETERS", "X", 10);
  };
  const std::vector<DigestCase> cases = {
      {"nothing", [](const std::string&) {}, false},
      {"PARAMETERS written", [](const std::string& p) { ProfileWriter(p).Long("PARAMETERS", "X", 99); }, false},
      {"another section", [](const std::string& p) { ProfileWriter(p).Text("NOTES", "a", "b"); }, false},
      {"a KEYS value", [](const std::string& p) { ProfileWriter(p).Text("KEYS", "F1", "Record('two')"); }, true},
      {"a KEYS key added", [](const std::string& p) { ProfileWriter(p).Text("KEYS", "F2", "Record('one')"); }, true},
      {"a MODIFIERS value", [](const std::string& p) { ProfileWriter(p).Long("MODIFIERS", "LWin", 126); }, true},
      {"a PLUGINS value", [](const std::string& p) { ProfileWriter(p).Text("PLUGINS", "Record", "x,1"); }, true},
      {"removed", [](const std::string& p) { std::filesystem::remove(p); }, true},
      {"damaged", [](const std::string& p) { std::ofstream(p, std::ios::binary | std::ios::trunc) << "junk"; }, true},
  };
  for (const DigestCase& c : cases) {
    SCOPED_TRACE(c.change);
    original();
    const std::uint64_t before = ConfigurationDigest(path);
    EXPECT_EQ(ConfigurationDigest(path), before);
    c.apply(path);
    EXPECT_EQ(ConfigurationDigest(path) != before, c.differs);
  }
  // A missing profile is never created by looking at it.
  std::filesystem::remove(path);
  ConfigurationDigest(path);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// An edit that moves characters across the border between a key's name and
// its value, or between a value and the next key's name, keeps the bytes in
// the same order: it is a change all the same and must be re-read.
TEST(ProfileWatch, EditsAcrossTheBordersOfEntriesAreChanges) {
  using Entries = std::vector<std::pair<std::string, std::string>>;
  struct BorderCase {
    const char* edit;
    Entries before;
    Entries after;
  };
  const std::vector<BorderCase> cases = {
      {"a name's end moved into its value", {{"ab", "c"}}, {{"a", "bc"}}},
      {"a value's start moved into its name", {{"a", "bc"}}, {{"ab", "c"}}},
      {"a whole value moved into its name", {{"ab", "c"}}, {{"abc", ""}}},
      {"a value's end moved into the next name", {{"a", "bc"}, {"d", "e"}}, {{"a", "b"}, {"cd", "e"}}},
  };
  test_support::TempDir dir;
  const std::string path = dir / "chordlet.ini";
  // The entries in KEYS, stored as bytes without a NUL so nothing else marks the border.
  const auto write = [&](const Entries& entries) {
    std::filesystem::remove(path);
    ProfileWriter p(path);
    for (const auto& [key, value] : entries) p.Bytes("KEYS", key.c_str(), std::vector<uint8_t>(value.begin(), value.end()));
  };
  for (const BorderCase& c : cases) {
    SCOPED_TRACE(c.edit);
    write(c.before);
    const std::uint64_t before = ConfigurationDigest(path);
    write(c.before);
    EXPECT_EQ(ConfigurationDigest(path), before) << "the same entries written again";
    write(c.after);
    EXPECT_NE(ConfigurationDigest(path), before);
  }
}

}  // namespace
