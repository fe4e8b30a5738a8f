#include "support.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stringlist.h>
#include <thread>

#include "dispatch.h"
#include "errorbox.h"
#include "hook.h"
#include "keymacros.h"
#include "modifiers.h"
#include "plugins.h"
#include "profile.h"
#include "program.h"

namespace chordlet_test {

namespace {

constexpr char kErrorNumberLine[] = "\nError number is ";

ULONG CaptureBox(HWND, HWND, PCSZ text, PCSZ caption, ULONG id, ULONG style) {
  Boxes().push_back({caption != nullptr ? caption : "", text != nullptr ? text : "", id, style});
  return MBID_OK;
}

}  // namespace

std::vector<CapturedBox>& Boxes() {
  static auto* boxes = new std::vector<CapturedBox>();
  return *boxes;
}

std::vector<BoxText> BoxTexts() {
  std::vector<BoxText> texts;
  for (const CapturedBox& box : Boxes()) texts.emplace_back(box.caption, BodyOf(box.text));
  return texts;
}

void ClearBoxes() { Boxes().clear(); }

std::string BodyOf(const std::string& text) {
  std::size_t at = text.rfind(kErrorNumberLine);
  return at == std::string::npos ? text : text.substr(0, at);
}

ProfileWriter::ProfileWriter(const std::string& file) : m_hini(PrfOpenProfile(NULLHANDLE, file.c_str())) {
  EXPECT_NE(m_hini, NULLHANDLE) << "cannot open " << file;
  // All writes go to the file in one go when the writer closes.
  if (m_hini != NULLHANDLE) os2_prf_begin_batch(m_hini);
}

ProfileWriter::~ProfileWriter() {
  if (m_hini != NULLHANDLE) PrfCloseProfile(m_hini);
}

ProfileWriter& ProfileWriter::Text(const char* section, const char* key, const std::string& value) {
  EXPECT_TRUE(PrfWriteProfileData(m_hini, section, key, value.c_str(), static_cast<ULONG>(value.size() + 1)));
  return *this;
}

ProfileWriter& ProfileWriter::Bytes(const char* section, const char* key, const std::vector<uint8_t>& value) {
  static const uint8_t kNothing = 0;  // an empty value still needs data: null deletes
  const void* data = value.empty() ? &kNothing : value.data();
  EXPECT_TRUE(PrfWriteProfileData(m_hini, section, key, data, static_cast<ULONG>(value.size())));
  return *this;
}

ProfileWriter& ProfileWriter::Long(const char* section, const char* key, LONG value) {
  EXPECT_TRUE(PrfWriteProfileData(m_hini, section, key, &value, sizeof value));
  return *this;
}

TempDir::TempDir() {
  m_previous = std::filesystem::current_path().string();
  std::filesystem::current_path(path());
}

// Runs before the base class removes the folder.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::current_path(m_previous, ignored);
}

void ResetChordlet() {
  ReleaseHook();
  FreeModifiers();
  FreePlugins();
  FreeKeyMacros();
  ForgetPendingMacro();
  CloseProfile();
  g_modifierTable.nameBudget = 0;
  g_modifierTable.pressedNamesStale = true;
  HAB hab = g_program.hab;
  g_program = ProgramState{};
  g_program.hab = hab;
}

void ChordletTest::SetUp() {
  ::setenv("LIBPATH", CHORDLET_TEST_LIBPATH, 1);
  SetStringListErrorBox(&StringListErrorBox);
  SetMessageBoxFunction(&CaptureBox);
  ResetChordlet();
  ClearBoxes();
}

void ChordletTest::TearDown() {
  ResetChordlet();
  SetMessageBoxFunction(nullptr);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> WaitForLines(const std::string& path, std::size_t count, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::vector<std::string> lines = ReadLines(path);
    if (lines.size() >= count || std::chrono::steady_clock::now() >= deadline) return lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace chordlet_test
