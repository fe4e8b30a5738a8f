// DosBeep: the audible range is checked, and every accepted tone reaches the
// desktop backend with its frequency and duration.
#include <os2/dos.h>
#include <os2/testing/memory_desktop.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Beep, FrequencyOutsideTheAudibleRangeIsRefused) {
  struct Case {
    ULONG frequency;
    APIRET error;
  };
  os2::testing::clear_shown();
  std::vector<ULONG> sounded;
  for (const Case& c : {Case{0, ERROR_INVALID_FREQUENCY}, Case{36, ERROR_INVALID_FREQUENCY}, Case{37, NO_ERROR},
                        Case{440, NO_ERROR}, Case{32767, NO_ERROR}, Case{32768, ERROR_INVALID_FREQUENCY},
                        Case{0xffffffff, ERROR_INVALID_FREQUENCY}}) {
    EXPECT_EQ(DosBeep(c.frequency, 1), c.error) << c.frequency;
    if (c.error == NO_ERROR) sounded.push_back(c.frequency);
  }
  std::vector<os2::testing::SoundedBeep> beeps = os2::testing::sounded_beeps();
  ASSERT_EQ(beeps.size(), sounded.size());
  for (size_t i = 0; i < beeps.size(); ++i) {
    EXPECT_EQ(beeps[i].frequency, sounded[i]);
    EXPECT_EQ(beeps[i].duration, 1u);
  }
}

}  // namespace
