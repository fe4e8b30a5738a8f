// Shared fixtures of the chordlet tests: captured error boxes, a temporary
// working folder with its chordlet.ini, and a clean program state.
#pragma once

#include <gtest/gtest.h>
#include <os2/os2.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace chordlet_test {

struct CapturedBox {
  std::string caption;
  std::string text;  // as shown: body, new line, error number
  ULONG id;
  ULONG style;
};

// Caption and body (the text without its error-number line).
using BoxText = std::pair<std::string, std::string>;

// The boxes shown since the last ClearBoxes.
std::vector<CapturedBox>& Boxes();
std::vector<BoxText> BoxTexts();
void ClearBoxes();
// The text of a box without the line "Error number is ...".
std::string BodyOf(const std::string& text);

// Writes chordlet.ini (or another profile) through the layer's Prf API.
class ProfileWriter {
 public:
  explicit ProfileWriter(const std::string& file = "chordlet.ini");
  ~ProfileWriter();
  ProfileWriter(const ProfileWriter&) = delete;
  ProfileWriter& operator=(const ProfileWriter&) = delete;

  // A text stored with its NUL, as profile editors store strings.
  ProfileWriter& Text(const char* section, const char* key, const std::string& value);
  ProfileWriter& Bytes(const char* section, const char* key, const std::vector<uint8_t>& value);
  ProfileWriter& Long(const char* section, const char* key, LONG value);

 private:
  HINI m_hini;
};

// A fresh temporary folder, made the current directory for the test.
class TempDir : public test_support::TempDir {
 public:
  TempDir();
  ~TempDir();

 private:
  std::string m_previous;
};

// Frees every table of the program and resets its state to that of a start.
void ResetChordlet();

// Base of the in-process tests: a temporary working folder, boxes captured,
// action libraries found in the build's bin folder.
class ChordletTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TempDir m_dir;
};

std::string ReadFile(const std::string& path);
std::vector<std::string> ReadLines(const std::string& path);
// How long a test waits for what another thread or process does; only a
// fault waits this long, however busy the machine is.
inline constexpr int kPatienceMs = 30000;
// Polls until the file has at least count lines or the time is up.
std::vector<std::string> WaitForLines(const std::string& path, std::size_t count, int timeoutMs);
std::vector<std::string> SplitTabs(const std::string& line);

}  // namespace chordlet_test
