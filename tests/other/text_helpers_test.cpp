// IsSpace, IsEmpty, IsNumber, DelEndSpaces, DelBegSpaces, DelSpaces and
// BeepBeep.
#include <gtest/gtest.h>

#include <os2/testing/memory_desktop.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "other.h"

namespace {

TEST(IsSpace, ExactlyFiveBytesAreWhiteSpace) {
  for (int c = 0; c < 256; ++c) {
    bool expected = c == 8 || c == 9 || c == 10 || c == 13 || c == 32;
    EXPECT_EQ(IsSpace(static_cast<UCHAR>(c)), expected ? 1 : 0) << c;
  }
  // Named cases that matter: vertical tab, form feed, NUL and no-break space.
  for (int c : {11, 12, 0, 160}) EXPECT_EQ(IsSpace(static_cast<UCHAR>(c)), 0) << c;
}

struct TestCase {
  const char* text;
  LONG expected;
};

TEST(IsEmpty, TrueOnlyForWhiteSpace) {
  for (const TestCase& c : {TestCase{"", 1}, TestCase{" \t", 1}, TestCase{"\b\t\n\r ", 1}, TestCase{" x", 0},
                            TestCase{"x ", 0}, TestCase{"\v", 0}, TestCase{"\f", 0}, TestCase{"\xa0", 0}}) {
    EXPECT_EQ(IsEmpty(c.text), c.expected) << '"' << c.text << '"';
  }
  EXPECT_EQ(IsEmpty(nullptr), 1);
}

TEST(IsNumber, TrueOnlyForDigits) {
  for (const TestCase& c : {TestCase{"", 1}, TestCase{"12", 1}, TestCase{"0", 1}, TestCase{"0123456789", 1},
                            TestCase{"-1", 0}, TestCase{" 1", 0}, TestCase{"1 ", 0}, TestCase{"1a", 0},
                            TestCase{"+1", 0}, TestCase{"1.5", 0}, TestCase{"\xb2", 0}}) {
    EXPECT_EQ(IsNumber(c.text), c.expected) << '"' << c.text << '"';
  }
  EXPECT_EQ(IsNumber(nullptr), 1);
}

struct TrimCase {
  const char* text;
  const char* end_trimmed;
  const char* begin_trimmed;
  const char* both_trimmed;
};

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, TrimsInPlace) {
  const TrimCase& c = GetParam();
  using Trim = PSZ (*)(PSZ);
  const std::vector<std::pair<Trim, const char*>> trims = {
      {DelEndSpaces, c.end_trimmed}, {DelBegSpaces, c.begin_trimmed}, {DelSpaces, c.both_trimmed}};
  for (const auto& [trim, expected] : trims) {
    std::string buffer = c.text;
    buffer += '\0';
    buffer += "GUARD";  // bytes behind the text must stay as they are
    PSZ result = trim(buffer.data());
    EXPECT_EQ(result, buffer.data());
    EXPECT_STREQ(result, expected) << '"' << c.text << '"';
    EXPECT_EQ(buffer.substr(buffer.size() - 5), "GUARD");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrimTest,
    ::testing::Values(TrimCase{"\t x\r\n", "\t x", "x\r\n", "x"}, TrimCase{"   ", "", "", ""},
                      TrimCase{"", "", "", ""}, TrimCase{"a b", "a b", "a b", "a b"},
                      TrimCase{"\b\bword\b", "\b\bword", "word\b", "word"},
                      TrimCase{"\vv\f", "\vv\f", "\vv\f", "\vv\f"}, TrimCase{" x", " x", "x", "x"},
                      TrimCase{"x ", "x", "x ", "x"}, TrimCase{"  in  side  ", "  in  side", "in  side  ", "in  side"}));

// A text made only of blanks trims to empty, and no helper reads or writes a
// byte before or after it: the text lies in an allocation of its exact size
// (the sanitizer build sees any stray read), behind blank guard bytes that a
// walk past its start would take for more text.
TEST(Trim, BlankOnlyTextBecomesEmptyWithinItsBytes) {
  using Trim = PSZ (*)(PSZ);
  constexpr char kGuard[] = " \t ";
  constexpr std::size_t kGuardLength = sizeof kGuard - 1;
  for (const char* blanks : {" ", "   ", "\b\t\n\r ", "\r\n"}) {
    for (Trim trim : {DelEndSpaces, DelBegSpaces, DelSpaces}) {
      SCOPED_TRACE(std::string("\"") + blanks + "\"");
      const std::size_t length = std::strlen(blanks);
      const auto exact = std::make_unique<char[]>(length + 1);
      std::memcpy(exact.get(), blanks, length + 1);
      EXPECT_EQ(trim(exact.get()), exact.get());
      EXPECT_STREQ(exact.get(), "");

      const auto guarded = std::make_unique<char[]>(kGuardLength + length + 1);
      std::memcpy(guarded.get(), kGuard, kGuardLength);
      std::memcpy(guarded.get() + kGuardLength, blanks, length + 1);
      PSZ text = guarded.get() + kGuardLength;
      EXPECT_EQ(trim(text), text);
      EXPECT_STREQ(text, "");
      EXPECT_EQ(std::string(guarded.get(), kGuardLength), kGuard);
    }
  }
}

TEST(Trim, NullTextIsLeftAlone) {
  EXPECT_EQ(DelEndSpaces(nullptr), nullptr);
  EXPECT_EQ(DelBegSpaces(nullptr), nullptr);
  EXPECT_EQ(DelSpaces(nullptr), nullptr);
}

TEST(BeepBeep, CountTimesHighThenLow) {
  os2::testing::clear_shown();
  auto start = std::chrono::steady_clock::now();
  BeepBeep(3);
  auto elapsed = std::chrono::steady_clock::now() - start;
  std::vector<os2::testing::SoundedBeep> beeps = os2::testing::sounded_beeps();
  ASSERT_EQ(beeps.size(), 6u);
  for (size_t i = 0; i < beeps.size(); ++i) {
    EXPECT_EQ(beeps[i].frequency, i % 2 == 0 ? 500u : 100u) << i;
    EXPECT_EQ(beeps[i].duration, 200u) << i;
  }
  EXPECT_GE(elapsed, std::chrono::milliseconds(1200));
}

TEST(BeepBeep, ZeroOrLessSoundsNothing) {
  os2::testing::clear_shown();
  for (LONG count : {0, -1, -2147483647 - 1}) BeepBeep(count);
  EXPECT_TRUE(os2::testing::sounded_beeps().empty());
}

}  // namespace
