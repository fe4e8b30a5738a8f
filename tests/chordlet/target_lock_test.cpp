// The single-instance lock when the private folder in /tmp cannot be trusted:
// the lock moves to an abstract socket, standard error says why, and one
// copy per desktop still holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hook/target_lock.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

using chordlet_hook::TargetLock;
using Result = TargetLock::Result;

constexpr uid_t kOtherUser = 65534;

struct UntrustedFolder {
  const char* label;
  // Prepares <prefix><uid> in a scratch folder; false when this user cannot.
  std::function<bool(const std::string& folder, const std::string& scratch)> prepare;
  const char* said;
};

TEST(TargetLockFallback, AnUntrustedPrivateFolderGivesWayToASocketAndSaysWhy) {
  test_support::ScopedEnv noRuntimeDir("XDG_RUNTIME_DIR", std::nullopt);
  const std::vector<UntrustedFolder> cases = {
      {"a symbolic link to a folder of ours",
       [](const std::string& folder, const std::string& scratch) {
         std::filesystem::create_directory(scratch + "/elsewhere");
         std::filesystem::create_directory_symlink(scratch + "/elsewhere", folder);
         return true;
       },
       " is a symbolic link"},
      {"a folder of another user",
       [](const std::string& folder, const std::string&) {
         std::filesystem::create_directory(folder);
         return ::chown(folder.c_str(), kOtherUser, kOtherUser) == 0;
       },
       " belongs to another user (uid 65534)"},
      {"a file", [](const std::string& folder, const std::string&) { return ::mkfifo(folder.c_str(), 0600) == 0; },
       " is not a folder"},
  };
  for (const UntrustedFolder& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::TempDir scratch;
    const std::string base = scratch.path().string();
    const std::string prefix = base + "/chordlet-";
    const std::string folder = prefix + std::to_string(::getuid());
    if (!c.prepare(folder, base)) {
      std::cout << "skipped (needs root): " << c.label << "\n";
      continue;
    }
    TargetLock first(prefix);
    TargetLock second(prefix);
    TargetLock otherDesktop(prefix);
    testing::internal::CaptureStderr();
    EXPECT_EQ(first.acquire("memory:uid=1"), Result::acquired);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("chordlet: " + folder + c.said), std::string::npos) << said;
    EXPECT_NE(said.find("abstract socket"), std::string::npos) << said;

    testing::internal::CaptureStderr();
    EXPECT_EQ(second.acquire("memory:uid=1"), Result::busy);
    EXPECT_EQ(otherDesktop.acquire("x11:host/0.0"), Result::acquired);
    first.release();
    EXPECT_EQ(second.acquire("memory:uid=1"), Result::acquired);
    testing::internal::GetCapturedStderr();
    // Nothing was made through the untrusted folder.
    if (c.said == std::string(" is a symbolic link")) {
      EXPECT_TRUE(std::filesystem::is_empty(base + "/elsewhere"));
    }
  }
}

TEST(TargetLockFallback, APrivateFolderOfOurOwnHoldsALockFileAndSaysNothing) {
  test_support::ScopedEnv noRuntimeDir("XDG_RUNTIME_DIR", std::nullopt);
  test_support::TempDir scratch;
  const std::string base = scratch.path().string();
  const std::string prefix = base + "/chordlet-";
  TargetLock first(prefix);
  TargetLock second(prefix);
  testing::internal::CaptureStderr();
  EXPECT_EQ(first.acquire("memory:uid=1"), Result::acquired);
  EXPECT_EQ(second.acquire("memory:uid=1"), Result::busy);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  const std::string folder = prefix + std::to_string(::getuid());
  struct stat info {};
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(std::filesystem::exists(first.path("memory:uid=1")));
}

}  // namespace
