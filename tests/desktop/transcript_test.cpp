// Runs every transcript under tests/desktop/transcripts through the pure key
// translator (see transcript_runner.h for the format). On a mismatch the
// whole transcript is printed with expected and actual side by side.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "desktop/keys/key_translator.h"
#include "transcript_runner.h"

namespace {

using os2::desktop::KeyMessage;
using os2::desktop::KeyTranslator;

class Transcript : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(Transcript, GivesTheExpectedMessages) {
  std::vector<transcript::Step> steps;
  try {
    steps = transcript::parse_transcript(GetParam());
  } catch (const std::exception& error) {
    FAIL() << error.what();
  }
  ASSERT_FALSE(steps.empty());

  KeyTranslator translator;
  std::vector<std::optional<KeyMessage>> actual(steps.size());
  for (size_t index = 0; index < steps.size(); ++index) {
    const transcript::Step& step = steps[index];
    if (step.reset) {
      translator.reset();
      continue;
    }
    actual[index] = translator.translate(step.code, step.value);
  }
  const std::string report = transcript::mismatch_report(GetParam(), steps, actual);
  if (!report.empty()) ADD_FAILURE() << report;
}

std::string transcript_name(const testing::TestParamInfo<std::filesystem::path>& info) {
  return transcript::test_name(info.param);
}

INSTANTIATE_TEST_SUITE_P(Keyboard, Transcript, testing::ValuesIn(transcript::transcript_files()), transcript_name);

}  // namespace
