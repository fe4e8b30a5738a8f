// Small helpers shared by the desktop tests.
#pragma once

#include <os2/pm.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

#ifdef DESKTOP_TEST_PM_STAND_IN
#include "pm_stand_in.h"
// Without the window system there is no WinGetLastError to read.
#define EXPECT_LAST_ERROR(code) \
  do {                          \
  } while (false)
#else
#define EXPECT_LAST_ERROR(code) EXPECT_EQ(ERRORIDERROR(WinGetLastError(NULLHANDLE)), (code))
#endif

namespace desktop_test {

// A folder of its own under the system's temporary folder, removed at the end.
using TemporaryFolder = test_support::TempDir;

// Sets an environment variable for the life of the object.
using ScopedVariable = test_support::ScopedEnv;

// Waits for a condition that another thread brings about; only a fault
// reaches the deadline.
inline bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace desktop_test
