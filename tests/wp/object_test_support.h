// Helpers of the Workplace object tests (also used by the chdl_std tests):
// environment, temporary folders, an objects registry written with the Prf
// functions, and the blocks the argv recorder program writes.
#pragma once

#include <gtest/gtest.h>

#include <os2/prf.h>
#include <os2/testing/objects.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace object_test {

using test_support::ScopedEnv;
using test_support::TempDir;

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes, bool executable = false) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  ::chmod(path.c_str(), executable ? 0755 : 0644);
}

// Writes the section OBJECTS of a registry profile: each pair is an object ID
// and its value, stored as a string with its NUL.
inline void write_registry(const std::filesystem::path& file,
                           const std::vector<std::pair<std::string, std::string>>& objects) {
  const HINI hini = PrfOpenProfile(NULLHANDLE, file.c_str());
  ASSERT_NE(hini, NULLHANDLE);
  for (const auto& [id, value] : objects) {
    EXPECT_TRUE(PrfWriteProfileString(hini, "OBJECTS", id.c_str(), value.c_str())) << id;
  }
  EXPECT_TRUE(PrfCloseProfile(hini));
}

// Records what WinOpenObject would open instead of opening it.
class OpenerRecorder {
 public:
  explicit OpenerRecorder(BOOL result = TRUE) {
    os2::testing::set_object_opener([this, result](const os2::testing::ObjectOpen& open) {
      std::lock_guard lock(m_mutex);
      m_opens.push_back(open);
      return result;
    });
  }
  ~OpenerRecorder() { os2::testing::set_object_opener({}); }
  OpenerRecorder(const OpenerRecorder&) = delete;
  OpenerRecorder& operator=(const OpenerRecorder&) = delete;

  std::vector<os2::testing::ObjectOpen> opens() const {
    std::lock_guard lock(m_mutex);
    return m_opens;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<os2::testing::ObjectOpen> m_opens;
};

// One run of the argv recorder program.
struct RecordedRun {
  std::vector<std::string> argv;
  bool session_leader = false;
  std::string stdin_target;
  int extra_fds = -1;
};

inline std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out += (text[i + 1] == 'n') ? '\n' : text[i + 1];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The complete blocks in the record file.
inline std::vector<RecordedRun> recorded_runs(const std::filesystem::path& file) {
  std::vector<RecordedRun> runs;
  std::istringstream in(read_file(file));
  std::string line;
  RecordedRun run;
  while (std::getline(in, line)) {
    if (line.rfind("begin ", 0) == 0) {
      run = {};
    } else if (line.rfind("arg ", 0) == 0) {
      run.argv.push_back(unescape(line.substr(4)));
    } else if (line.rfind("session-leader ", 0) == 0) {
      run.session_leader = line.substr(15) == "1";
    } else if (line.rfind("stdin ", 0) == 0) {
      run.stdin_target = line.substr(6);
    } else if (line.rfind("extra-fds ", 0) == 0) {
      run.extra_fds = std::stoi(line.substr(10));
    } else if (line == "end") {
      runs.push_back(run);
    }
  }
  return runs;
}

// Waits for at least count runs; only a fault reaches the deadline.
inline std::vector<RecordedRun> wait_for_runs(const std::filesystem::path& file, size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::vector<RecordedRun> runs = recorded_runs(file);
  while (runs.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    runs = recorded_runs(file);
  }
  return runs;
}

inline const char* argv_recorder_path() { return ARGV_RECORDER; }

}  // namespace object_test
