// The profile parser on its own, compiled into the test (it is internal to the
// layer): the reason it gives for a refused image, and the edges it accepts.
// Through the PM calls every refusal looks the same (prf_format_test).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prf/profile_format.h"
#include "prf_test_support.h"

namespace {

using namespace prf_test;
using os2::prf::parse_profile;
using os2::prf::ProfileModel;

// Offsets of the record fields (the documented layout).
constexpr std::size_t kNextApp = 0, kFirstKey = 4;
constexpr std::size_t kNextKey = 0, kValueLength = 16, kValueLengthCopy = 18, kValueOffset = 20;

struct Refusal {
  const char* name;
  std::size_t at;  // a 32-bit field
  std::size_t value;
  const char* problem;
};

// Every record is read at most once: a chain that comes back to a record
// already read is refused as a loop, whichever chain it is and whatever the
// record is. A loop within one chain would also repeat a name, which the model
// refuses too; a key chain that runs into another application's keys repeats
// none, so only the loop check refuses it.
TEST(PrfParser, ChainsThatComeBackAreRefusedAsLoops) {
  const Bytes original = ImageBuilder::build(sample_apps());
  const std::size_t app1 = 0x14;
  const std::size_t app2 = ImageBuilder::get32(original, app1 + kNextApp);
  const std::size_t key1 = ImageBuilder::get32(original, app1 + kFirstKey);
  const std::size_t key2 = ImageBuilder::get32(original, key1 + kNextKey);
  const Refusal cases[] = {
      {"app chain loops on itself", app2 + kNextApp, app2, "application chain loops"},
      {"app chain loops back to the first", app2 + kNextApp, app1, "application chain loops"},
      {"key chain loops on itself", key2 + kNextKey, key2, "key chain loops"},
      {"key chain loops back", key2 + kNextKey, key1, "key chain loops"},
      {"key chain runs into the app record", key1 + kNextKey, app1, "key chain loops"},
      {"second app's keys are the first app's", app2 + kFirstKey, key1, "key chain loops"},
  };
  ProfileModel model;
  std::string problem;
  ASSERT_TRUE(parse_profile(original, model, problem)) << problem;
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image = original;
    ImageBuilder::put32(image, c.at, c.value);
    ProfileModel damaged;
    problem.clear();
    EXPECT_FALSE(parse_profile(image, damaged, problem));
    EXPECT_EQ(problem, c.problem);
  }
}

// A zero-length value as the last thing in the file has the file's end as its
// offset; it is read as an empty value, and so is the key after it.
TEST(PrfParser, ZeroLengthValueAtTheFilesEndIsEmpty) {
  const Bytes image = ImageBuilder::build({{"A", {{"k", {1, 2}}, {"Empty", {}}}}});
  const std::size_t last_key = image.size() - 24 - sizeof("Empty");
  ASSERT_EQ(ImageBuilder::get32(image, last_key + kValueOffset), image.size());
  ASSERT_EQ(ImageBuilder::get32(image, last_key + kValueLength) & 0xFFFF, 0u);
  ASSERT_EQ(ImageBuilder::get32(image, last_key + kValueLengthCopy) & 0xFFFF, 0u);
  ProfileModel model;
  std::string problem;
  ASSERT_TRUE(parse_profile(image, model, problem)) << problem;
  const auto* empty = model.find_key("A", "Empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->value.empty());
  ASSERT_NE(model.find_key("A", "k"), nullptr);
  EXPECT_EQ(model.find_key("A", "k")->value, (Bytes{1, 2}));
}

}  // namespace
