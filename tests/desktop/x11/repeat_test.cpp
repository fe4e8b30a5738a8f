// Key repeats of the x11 desktop, made from XKB's settings and fed with times:
// delay, interval, the per-key mask, only the last key repeating, releases of
// keys that are not down dropped.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "desktop/x11/input/repeat_schedule.h"

namespace {

using os2::desktop::x11::RepeatSchedule;
using namespace std::chrono_literals;

constexpr uint8_t kA = 38;
constexpr uint8_t kS = 39;
constexpr uint8_t kShift = 50;

RepeatSchedule::Settings settings(std::chrono::milliseconds delay = 660ms, std::chrono::milliseconds interval = 40ms) {
  RepeatSchedule::Settings result;
  result.delay = delay;
  result.interval = interval;
  result.repeating.set();
  result.repeating.reset(kShift);
  return result;
}

// The repeats taken when the reader wakes at each given time after t0.
std::vector<std::pair<int, uint8_t>> repeats_at(RepeatSchedule& schedule, RepeatSchedule::TimePoint t0,
                                                std::initializer_list<int> wake_ms) {
  std::vector<std::pair<int, uint8_t>> taken;
  for (const int ms : wake_ms) {
    if (const auto key = schedule.take_repeat(t0 + std::chrono::milliseconds(ms))) taken.emplace_back(ms, *key);
  }
  return taken;
}

TEST(X11RepeatSchedule, FirstRepeatAfterTheDelayThenEveryInterval) {
  RepeatSchedule schedule;
  schedule.configure(settings());
  const RepeatSchedule::TimePoint t0{};
  EXPECT_TRUE(schedule.press(kA, t0));
  EXPECT_EQ(schedule.next_repeat(), t0 + 660ms);
  const std::vector<std::pair<int, uint8_t>> expected{{660, kA}, {700, kA}, {740, kA}};
  EXPECT_EQ(repeats_at(schedule, t0, {0, 659, 660, 661, 699, 700, 739, 740}), expected);
  EXPECT_EQ(schedule.next_repeat(), t0 + 780ms);
  EXPECT_TRUE(schedule.release(kA));
  EXPECT_EQ(schedule.next_repeat(), std::nullopt);
  EXPECT_TRUE(repeats_at(schedule, t0, {780, 2000}).empty());
}

TEST(X11RepeatSchedule, LateReaderCatchesUpByOneRepeatNotABurst) {
  RepeatSchedule schedule;
  schedule.configure(settings());
  const RepeatSchedule::TimePoint t0{};
  schedule.press(kA, t0);
  const std::vector<std::pair<int, uint8_t>> expected{{1000, kA}};
  EXPECT_EQ(repeats_at(schedule, t0, {1000, 1000, 1001}), expected);
  EXPECT_EQ(schedule.next_repeat(), t0 + 1040ms);
}

TEST(X11RepeatSchedule, OnlyTheLastPressedRepeatingKeyRepeats) {
  RepeatSchedule schedule;
  schedule.configure(settings());
  const RepeatSchedule::TimePoint t0{};
  schedule.press(kA, t0);
  schedule.press(kS, t0 + 100ms);
  EXPECT_EQ(schedule.next_repeat(), t0 + 760ms);
  // A modifier going down does not stop the repeat, nor start its own.
  schedule.press(kShift, t0 + 200ms);
  const std::vector<std::pair<int, uint8_t>> expected{{760, kS}};
  EXPECT_EQ(repeats_at(schedule, t0, {760}), expected);
  // Releasing a key other than the repeating one leaves the repeat going.
  schedule.release(kA);
  EXPECT_EQ(schedule.next_repeat(), t0 + 800ms);
  schedule.release(kS);
  EXPECT_EQ(schedule.next_repeat(), std::nullopt);
}

TEST(X11RepeatSchedule, KeysOutsideTheMaskAndDisabledRepeatsNeverRepeat) {
  RepeatSchedule schedule;
  schedule.configure(settings());
  const RepeatSchedule::TimePoint t0{};
  schedule.press(kShift, t0);
  EXPECT_EQ(schedule.next_repeat(), std::nullopt);

  RepeatSchedule::Settings off = settings();
  off.enabled = false;
  schedule.configure(off);
  schedule.press(kA, t0);
  EXPECT_EQ(schedule.next_repeat(), std::nullopt);
}

TEST(X11RepeatSchedule, NewSettingsApplyToARepeatUnderWay) {
  RepeatSchedule schedule;
  schedule.configure(settings());
  const RepeatSchedule::TimePoint t0{};
  schedule.press(kA, t0);
  ASSERT_TRUE(schedule.take_repeat(t0 + 660ms).has_value());
  schedule.configure(settings(660ms, 100ms));
  ASSERT_TRUE(schedule.take_repeat(t0 + 700ms).has_value());
  EXPECT_EQ(schedule.next_repeat(), t0 + 800ms);
  // Taken out of the mask: it stops.
  RepeatSchedule::Settings without_a = settings();
  without_a.repeating.reset(kA);
  schedule.configure(without_a);
  EXPECT_EQ(schedule.next_repeat(), std::nullopt);
}

TEST(X11RepeatSchedule, ZeroIntervalDoesNotRepeatOnEveryWake) {
  RepeatSchedule schedule;
  schedule.configure(settings(0ms, 0ms));
  const RepeatSchedule::TimePoint t0{};
  schedule.press(kA, t0);
  EXPECT_EQ(repeats_at(schedule, t0, {0, 0, 0}).size(), 1u);
}

TEST(X11RepeatSchedule, ReleasesOfKeysNotDownAreDroppedAndPressesOfKeysDownPass) {
  RepeatSchedule schedule;
  schedule.configure(settings());
  const RepeatSchedule::TimePoint t0{};
  EXPECT_FALSE(schedule.release(kA));
  EXPECT_TRUE(schedule.press(kA, t0));
  EXPECT_TRUE(schedule.press(kA, t0 + 300ms));  // a second press does not restart the delay
  EXPECT_EQ(schedule.next_repeat(), t0 + 660ms);
  EXPECT_TRUE(schedule.release(kA));
  EXPECT_FALSE(schedule.release(kA));  // an injector's duplicate release
  schedule.press(kS, t0);
  schedule.reset();
  EXPECT_FALSE(schedule.is_down(kS));
  EXPECT_EQ(schedule.next_repeat(), std::nullopt);
}

}  // namespace
