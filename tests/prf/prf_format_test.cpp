// The file format: byte-exact layout, round trips, and damaged files that
// must be refused without being touched.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "prf_test_support.h"

namespace {

using namespace prf_test;

class PrfFormat : public ::testing::Test {
 protected:
  TempDir m_dir;
  std::string m_path = m_dir.file("test.ini");
};

TEST_F(PrfFormat, SampleOffsetsMatchTheDocumentedLayout) {
  Bytes image = ImageBuilder::build(sample_apps());
  EXPECT_EQ(ImageBuilder::get32(image, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ImageBuilder::get32(image, 4), 0x14u);           // first app
  EXPECT_EQ(ImageBuilder::get32(image, 0x14 + 16), 0x28u);   // app name
  EXPECT_EQ(ImageBuilder::get32(image, 0x14 + 4), 0x30u);    // first key
  EXPECT_EQ(ImageBuilder::get32(image, 0x30 + 12), 0x48u);   // key name
  EXPECT_EQ(ImageBuilder::get32(image, 0x30 + 20), 0x54u);   // value
  EXPECT_EQ(ImageBuilder::get32(image, 0x30 + 0), 0x220u);   // next key follows the value
  EXPECT_EQ(ImageBuilder::get32(image, 8), image.size());
}

TEST_F(PrfFormat, MissingFileIsCreatedAsEmptyProfile) {
  HINI hini = PrfOpenProfile(0, m_path.c_str());
  ASSERT_NE(hini, NULLHANDLE);
  const Bytes expected = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(read_file(m_path), expected);
  EXPECT_EQ(ImageBuilder::build({}), expected);
  EXPECT_TRUE(PrfCloseProfile(hini));
}

TEST_F(PrfFormat, OneKeyProfileIsWrittenByteForByte) {
  HINI hini = PrfOpenProfile(0, m_path.c_str());
  ASSERT_TRUE(PrfWriteProfileString(hini, "A", "k", "v"));
  const Bytes expected = {
      0xFF, 0xFF, 0xFF, 0xFF, 0x14, 0, 0, 0, 0x46, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // header, size 70
      0, 0, 0, 0, 0x2A, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 0x28, 0, 0, 0,              // app record
      'A', 0,                                                                        // app name at 0x28
      0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 0x42, 0, 0, 0, 2, 0, 2, 0, 0x44, 0, 0, 0,  // key record at 0x2A
      'k', 0, 'v', 0};                                                               // name 0x42, value 0x44
  EXPECT_EQ(read_file(m_path), expected);
  EXPECT_EQ(ImageBuilder::build({{"A", {{"k", bytes_of(std::string("v\0", 2))}}}}), expected);
  PrfCloseProfile(hini);
}

TEST_F(PrfFormat, CanonicalProfileRoundTripsByteForByte) {
  const Bytes original = ImageBuilder::build(sample_apps());
  write_file(m_path, original);
  HINI hini = PrfOpenProfile(0, m_path.c_str());
  ASSERT_NE(hini, NULLHANDLE);
  // Every value reads back as built.
  for (const AppSpec& app : sample_apps()) {
    for (const KeySpec& key : app.keys) {
      Bytes value(key.value.size() + 8, 0xEE);
      ULONG length = static_cast<ULONG>(value.size());
      ASSERT_TRUE(PrfQueryProfileData(hini, app.name.c_str(), key.name.c_str(), value.data(), &length));
      value.resize(length);
      EXPECT_EQ(value, key.value) << app.name << "/" << key.name;
    }
  }
  // Rewriting a value with the same bytes rewrites the file: identical.
  const std::vector<AppSpec> apps = sample_apps();
  const KeySpec& first = apps[0].keys[0];
  ASSERT_TRUE(PrfWriteProfileData(hini, "UCMSamp", "CmdTemplate", first.value.data(),
                                  static_cast<ULONG>(first.value.size())));
  const Bytes rewritten = read_file(m_path);
  EXPECT_EQ(rewritten.size(), original.size());
  const auto differ = std::mismatch(rewritten.begin(), rewritten.end(), original.begin(), original.end());
  EXPECT_TRUE(differ.first == rewritten.end()) << "first difference at " << (differ.first - rewritten.begin());
  EXPECT_TRUE(PrfCloseProfile(hini));
}

TEST_F(PrfFormat, WriteKeepsOtherSectionsByteForByte) {
  const Bytes original = ImageBuilder::build(sample_apps());
  write_file(m_path, original);
  const std::size_t second_app = ImageBuilder::get32(original, 0x14);
  HINI hini = PrfOpenProfile(0, m_path.c_str());
  ASSERT_NE(hini, NULLHANDLE);
  const LONG x = 640;
  ASSERT_TRUE(PrfWriteProfileData(hini, "PARAMETERS", "X", &x, sizeof x));
  ASSERT_TRUE(PrfWriteProfileString(hini, "PARAMETERS", "New", "appended"));
  const Bytes now = read_file(m_path);
  // The first application (everything before the second app record) is unchanged.
  ASSERT_GT(now.size(), second_app);
  EXPECT_TRUE(std::equal(original.begin() + 20, original.begin() + static_cast<long>(second_app), now.begin() + 20));
  // And the whole file is what the documented layout gives for the new content.
  std::vector<AppSpec> apps = sample_apps();
  apps[1].keys[0].value = {0x80, 0x02, 0, 0};
  apps[1].keys.push_back({"New", bytes_of(std::string("appended\0", 9))});
  EXPECT_EQ(now, ImageBuilder::build(apps));
  EXPECT_EQ(m_dir.entries(), std::vector<std::string>{"test.ini"});  // no temporary file left
  PrfCloseProfile(hini);
}

// Opening must fail with PMERR_INI_FILE_CORRUPT and leave the file as it was.
void expect_refused(const std::string& path, const Bytes& image, const std::string& what) {
  write_file(path, image);
  last_error();
  HINI hini = PrfOpenProfile(0, path.c_str());
  EXPECT_EQ(hini, NULLHANDLE) << what;
  EXPECT_EQ(last_error(), ULONG{PMERR_INI_FILE_CORRUPT}) << what;
  EXPECT_EQ(read_file(path), image) << what;
  if (hini != NULLHANDLE) PrfCloseProfile(hini);
}

TEST_F(PrfFormat, EdgesOfTheFormatAreAccepted) {
  // A zero-length value as the last thing in the file: its offset is the
  // file's end, and it reads back empty.
  write_file(m_path, ImageBuilder::build({{"A", {{"k", {1, 2}}, {"Empty", {}}}}}));
  HINI hini = PrfOpenProfile(0, m_path.c_str());
  ASSERT_NE(hini, NULLHANDLE);
  ULONG length = 99;
  EXPECT_TRUE(PrfQueryProfileSize(hini, "A", "Empty", &length));
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(PrfCloseProfile(hini));

  // The longest names the 16-bit length fields allow (with their NUL) are
  // written and read back; one byte more is refused.
  const std::string longest(0xFFFE, 'n');
  const std::string tooLong(0xFFFF, 'n');
  hini = PrfOpenProfile(0, m_path.c_str());
  ASSERT_NE(hini, NULLHANDLE);
  const BYTE value[] = {7, 8, 9};
  EXPECT_TRUE(PrfWriteProfileData(hini, longest.c_str(), longest.c_str(), value, sizeof value));
  EXPECT_FALSE(PrfWriteProfileData(hini, tooLong.c_str(), "k", value, sizeof value));
  EXPECT_FALSE(PrfWriteProfileData(hini, "A", tooLong.c_str(), value, sizeof value));
  EXPECT_TRUE(PrfCloseProfile(hini));
  hini = PrfOpenProfile(0, m_path.c_str());
  ASSERT_NE(hini, NULLHANDLE);
  BYTE read[8] = {};
  length = sizeof read;
  EXPECT_TRUE(PrfQueryProfileData(hini, longest.c_str(), longest.c_str(), read, &length));
  EXPECT_EQ(Bytes(read, read + length), Bytes(value, value + sizeof value));
  length = 0;
  EXPECT_TRUE(PrfQueryProfileSize(hini, "A", "Empty", &length));
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(PrfCloseProfile(hini));
}

TEST_F(PrfFormat, EveryTruncationIsRefused) {
  // Small values keep the number of cuts down; every record kind is still there.
  const Bytes original = ImageBuilder::build({{"UCMSamp", {{"CmdTemplate", {1, 2, 3}}, {"Empty", {}}}},
                                              {"PARAMETERS", {{"X", {100, 0, 0, 0}}}}});
  for (std::size_t length = 0; length < original.size(); ++length) {
    Bytes cut(original.begin(), original.begin() + static_cast<long>(length));
    expect_refused(m_path, cut, numbered("cut at ", length));
    // Also with the header's size field agreeing, so the record checks must catch it.
    if (length >= 12) {
      ImageBuilder::put32(cut, 8, length);
      expect_refused(m_path, cut, numbered("cut with matching size at ", length));
    }
  }
}

struct Damage {
  const char* name;
  std::function<void(Bytes&)> apply;
};

TEST_F(PrfFormat, DamagedProfilesAreRefusedAndUntouched) {
  // Offsets in the sample: app 1 at 0x14, its keys at 0x30, 0x220, ...; app 2 follows.
  const Bytes original = ImageBuilder::build(sample_apps());
  const std::size_t app1 = 0x14;
  const std::size_t app2 = ImageBuilder::get32(original, app1);
  const std::size_t key1 = 0x30;
  const std::size_t key2 = ImageBuilder::get32(original, key1);
  const std::size_t size = original.size();
  auto put32 = [](std::size_t at, std::size_t value) {
    return [=](Bytes& image) { ImageBuilder::put32(image, at, value); };
  };
  auto put16 = [](std::size_t at, std::size_t value) {
    return [=](Bytes& image) { ImageBuilder::put16(image, at, value); };
  };
  const std::vector<Damage> corpus = {
      {"bad signature", put32(0, 0xFFFFFFFE)},
      {"size field too small", put32(8, size - 1)},
      {"size field too large", put32(8, size + 1)},
      {"first app offset past the end", put32(4, size)},
      {"first app offset at the last bytes", put32(4, size - 10)},
      {"first app offset inside the header", put32(4, 4)},
      {"first app offset huge", put32(4, 0xFFFFFFF0u)},
      {"app chain loops on itself", put32(app2, app2)},
      {"app chain loops back to the first", put32(app2, app1)},
      {"next app offset past the end", put32(app1, size + 100)},
      {"first key offset past the end", put32(app1 + 4, size)},
      {"key chain loops on itself", put32(key2, key2)},
      {"key chain loops back", put32(key2, key1)},
      {"key chain runs into the app record", put32(key1, app1)},
      {"app name lengths differ", put16(app1 + 14, 9)},
      {"key name lengths differ", put16(key1 + 10, 11)},
      {"value lengths differ", put16(key1 + 18, 459)},
      {"value past the end", [&](Bytes& image) {
         ImageBuilder::put16(image, key1 + 16, 0xFFFF);
         ImageBuilder::put16(image, key1 + 18, 0xFFFF);
       }},
      {"value offset past the end", put32(key1 + 20, size)},
      {"value offset inside the header", put32(key1 + 20, 2)},
      {"value offset huge", put32(key1 + 20, 0xFFFFFFFFu)},
      {"app name offset past the end", put32(app1 + 16, size - 2)},
      {"app name without NUL", [&](Bytes& image) { image[0x28 + 7] = 'x'; }},
      {"key name without NUL", [&](Bytes& image) { image[0x48 + 11] = 'x'; }},
      {"app name with a NUL inside", [&](Bytes& image) { image[0x28 + 3] = 0; }},
      {"app name length zero", [&](Bytes& image) {
         ImageBuilder::put16(image, app1 + 12, 0);
         ImageBuilder::put16(image, app1 + 14, 0);
       }},
      {"duplicate key name", [&](Bytes& image) { std::memcpy(&image[0x48], "ClrTemplate", 11); }},
      {"duplicate app name", [&](Bytes& image) {
         // Point the second app's name at the first app's name (same length 8 needed).
         ImageBuilder::put16(image, app2 + 12, 8);
         ImageBuilder::put16(image, app2 + 14, 8);
         ImageBuilder::put32(image, app2 + 16, 0x28);
       }},
      {"zero-length file", [](Bytes& image) { image.clear(); }},
      {"header only, 19 bytes", [](Bytes& image) { image.resize(19); }},
  };
  for (const Damage& damage : corpus) {
    Bytes image = original;
    damage.apply(image);
    ASSERT_NE(image, original) << damage.name;
    expect_refused(m_path, image, damage.name);
  }
}

TEST_F(PrfFormat, RandomDamageNeverCrashesAndReadsStayInBounds) {
  const Bytes original = ImageBuilder::build(sample_apps());
  std::mt19937 random(20240601);
  for (int round = 0; round < 300; ++round) {
    Bytes image = original;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; ++i) image[random() % image.size()] = static_cast<std::uint8_t>(random());
    write_file(m_path, image);
    HINI hini = PrfOpenProfile(0, m_path.c_str());
    if (hini == NULLHANDLE) {
      EXPECT_EQ(read_file(m_path), image);
      continue;
    }
    // Whatever opened must enumerate and read cleanly.
    ULONG size = 0;
    ASSERT_TRUE(PrfQueryProfileSize(hini, nullptr, nullptr, &size));
    std::vector<char> apps(size);
    ASSERT_TRUE(PrfQueryProfileData(hini, nullptr, nullptr, apps.data(), &size));
    for (const char* app = apps.data(); *app != '\0'; app += std::strlen(app) + 1) {
      ULONG keys_size = 0;
      if (!PrfQueryProfileSize(hini, app, nullptr, &keys_size)) continue;
      std::vector<char> keys(keys_size);
      ASSERT_TRUE(PrfQueryProfileData(hini, app, nullptr, keys.data(), &keys_size));
      for (const char* key = keys.data(); *key != '\0'; key += std::strlen(key) + 1) {
        char value[70000];
        ULONG length = sizeof value;
        EXPECT_TRUE(PrfQueryProfileData(hini, app, key, value, &length));
      }
    }
    PrfCloseProfile(hini);
  }
}

TEST_F(PrfFormat, FileDamagedAfterOpenIsNeverOverwritten) {
  write_file(m_path, ImageBuilder::build(sample_apps()));
  HINI hini = PrfOpenProfile(0, m_path.c_str());
  ASSERT_NE(hini, NULLHANDLE);
  Bytes garbage = ImageBuilder::build(sample_apps());
  ImageBuilder::put32(garbage, 4, 0x7FFFFFFF);
  write_file(m_path, garbage);
  last_error();
  EXPECT_FALSE(PrfWriteProfileString(hini, "PARAMETERS", "Y", "1"));
  EXPECT_EQ(last_error(), ULONG{PMERR_INI_FILE_CORRUPT});
  EXPECT_EQ(read_file(m_path), garbage);
  // Reads keep serving what was read while the file was sound.
  ULONG size = 0;
  EXPECT_TRUE(PrfQueryProfileSize(hini, "UCMSamp", "CmdTemplate", &size));
  EXPECT_EQ(size, 460u);
  PrfCloseProfile(hini);
  EXPECT_EQ(read_file(m_path), garbage);
}

}  // namespace
