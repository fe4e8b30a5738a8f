// Several writers on one profile: processes and threads, each through its own
// handle, and threads sharing one handle. No write may be lost.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "prf_test_support.h"

namespace {

using namespace prf_test;

constexpr int kWriters = 4;
constexpr int kKeysEach = 25;

std::string key_name(int writer, int key) {
  std::string name = numbered("w", writer);
  name += numbered("k", key);
  return name;
}

// Writes the writer's keys through its own handle; 0 when all succeeded.
int write_keys(const std::string& path, int writer, HINI shared = NULLHANDLE) {
  HINI hini = shared != NULLHANDLE ? shared : PrfOpenProfile(0, path.c_str());
  if (hini == NULLHANDLE) return 1;
  int failures = 0;
  for (int k = 0; k < kKeysEach; ++k) {
    const LONG value = writer * 1000 + k;
    if (!PrfWriteProfileData(hini, "SHARED", key_name(writer, k).c_str(), &value, sizeof value)) ++failures;
    if (!PrfWriteProfileString(hini, numbered("OWN", writer).c_str(), "last", std::to_string(k).c_str()))
      ++failures;
  }
  if (shared == NULLHANDLE && !PrfCloseProfile(hini)) ++failures;
  return failures;
}

void expect_all_keys(const std::string& path) {
  HINI hini = PrfOpenProfile(0, path.c_str());
  ASSERT_NE(hini, NULLHANDLE);
  ULONG size = 0;
  ASSERT_TRUE(PrfQueryProfileSize(hini, "SHARED", nullptr, &size));
  for (int w = 0; w < kWriters; ++w) {
    for (int k = 0; k < kKeysEach; ++k) {
      LONG value = -1;
      ULONG length = sizeof value;
      EXPECT_TRUE(PrfQueryProfileData(hini, "SHARED", key_name(w, k).c_str(), &value, &length)) << key_name(w, k);
      EXPECT_EQ(value, w * 1000 + k);
    }
    EXPECT_EQ(PrfQueryProfileInt(hini, numbered("OWN", w).c_str(), "last", -1), kKeysEach - 1);
  }
  PrfCloseProfile(hini);
}

TEST(PrfConcurrency, ProcessesWritingOneProfileLoseNothing) {
  TempDir dir;
  const std::string path = dir.file("shared.ini");
  HINI creator = PrfOpenProfile(0, path.c_str());
  ASSERT_NE(creator, NULLHANDLE);
  ASSERT_TRUE(PrfCloseProfile(creator));

  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(write_keys(path, w));
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  expect_all_keys(path);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"shared.ini"});
}

TEST(PrfConcurrency, ThreadsWithOwnOrSharedHandlesLoseNothing) {
  TempDir dir;
  const std::string path = dir.file("threads.ini");
  HINI shared = PrfOpenProfile(0, path.c_str());
  ASSERT_NE(shared, NULLHANDLE);
  std::vector<int> failures(kWriters, 0);
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    // Half the threads share one handle, the others open their own.
    threads.emplace_back([&, w] { failures[w] = write_keys(path, w, w % 2 == 0 ? shared : NULLHANDLE); });
  }
  for (std::thread& thread : threads) thread.join();
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(failures[w], 0) << w;
  ASSERT_TRUE(PrfCloseProfile(shared));
  expect_all_keys(path);
}

TEST(PrfConcurrency, OpenHandleSeesAnotherProcessesWrite) {
  TempDir dir;
  const std::string path = dir.file("seen.ini");
  HINI hini = PrfOpenProfile(0, path.c_str());
  ASSERT_NE(hini, NULLHANDLE);
  EXPECT_EQ(PrfQueryProfileInt(hini, "S", "K", -1), -1);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    HINI own = PrfOpenProfile(0, path.c_str());
    ::_exit(own != NULLHANDLE && PrfWriteProfileString(own, "S", "K", "42") && PrfCloseProfile(own) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Another process's write shows once the re-check interval has passed.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(PrfQueryProfileInt(hini, "S", "K", -1), 42);
  PrfCloseProfile(hini);
}

}  // namespace
