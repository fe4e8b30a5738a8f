// Small helpers of the dos tests: environment, temporary folders, files.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace dos_test {

using test_support::ScopedEnv;
using test_support::TempDir;

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string bin_path(const std::string& file) { return std::string(CHORDLET_BIN_DIR) + "/" + file; }
inline std::string test_module_path(const std::string& file) {
  return std::string(CHORDLET_TEST_MODULE_DIR) + "/" + file;
}

}  // namespace dos_test
