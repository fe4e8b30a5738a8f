// Runs every transcript under tests/desktop/transcripts through the pure key
// translator, and those of the x11 desktop's raw events through its raw key
// stream first (see transcript_runner.h for the format). On a mismatch the
// whole transcript is printed with expected and actual side by side.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "desktop/keys/key_translator.h"
#include "desktop/x11/input/keyboard_stream.h"
#include "transcript_runner.h"

namespace {

using os2::desktop::KeyMessage;
using os2::desktop::KeyTranslator;
using os2::desktop::x11::KeyboardStream;
using os2::desktop::x11::RepeatSchedule;
using Kind = transcript::Step::Kind;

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
  KeyboardStream stream;
  {
    RepeatSchedule::Settings every_key;
    every_key.repeating.set();
    stream.configure(every_key);
  }
  const KeyboardStream::TimePoint start{};
  std::vector<std::optional<KeyMessage>> actual(steps.size());
  for (size_t index = 0; index < steps.size(); ++index) {
    const transcript::Step& step = steps[index];
    if (step.reset) {
      translator.reset();
      stream.reset();
      continue;
    }
    const auto at = start + std::chrono::milliseconds(step.value);
    switch (step.kind) {
      case Kind::settings:
        stream.configure(step.settings);
        break;
      case Kind::evdev:
        actual[index] = translator.translate(step.code, step.value);
        break;
      case Kind::xpress:
        actual[index] = stream.press(static_cast<uint8_t>(step.code), at, std::nullopt);
        break;
      case Kind::xrelease:
        actual[index] = stream.release(static_cast<uint8_t>(step.code), std::nullopt);
        break;
      case Kind::tick:
        if (const auto keycode = stream.due_repeat(at)) actual[index] = stream.repeat(*keycode, std::nullopt);
        break;
    }
  }
  const std::string report = transcript::mismatch_report(GetParam(), steps, actual);
  if (!report.empty()) ADD_FAILURE() << report;
}

std::string transcript_name(const testing::TestParamInfo<std::filesystem::path>& info) {
  return transcript::test_name(info.param);
}

INSTANTIATE_TEST_SUITE_P(Keyboard, Transcript, testing::ValuesIn(transcript::transcript_files()), transcript_name);

}  // namespace
