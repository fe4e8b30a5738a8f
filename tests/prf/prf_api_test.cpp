// What programs rely on: key lists, sizes, strings, integers, deletes,
// stored order, handles and the PM errors.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "prf_test_support.h"

namespace {

using namespace prf_test;

class PrfApi : public ::testing::Test {
 protected:
  void SetUp() override {
    m_hini = PrfOpenProfile(0, m_path.c_str());
    ASSERT_NE(m_hini, NULLHANDLE);
    last_error();
  }
  void TearDown() override {
    if (m_hini != NULLHANDLE) PrfCloseProfile(m_hini);
  }

  // The raw list PrfQueryProfileData gives for app (NULL: the app list).
  std::string list_of(PCSZ app) {
    ULONG size = 0;
    if (!PrfQueryProfileSize(m_hini, app, nullptr, &size)) return "<missing>";
    std::string buffer(size, '\x7f');
    ULONG length = size;
    EXPECT_TRUE(PrfQueryProfileData(m_hini, app, nullptr, buffer.data(), &length));
    EXPECT_EQ(length + 1, size);  // reported without the final NUL
    return buffer;
  }

  Bytes value_of(PCSZ app, PCSZ key) {
    Bytes buffer(70000);
    ULONG length = static_cast<ULONG>(buffer.size());
    if (!PrfQueryProfileData(m_hini, app, key, buffer.data(), &length)) return bytes_of("<missing>");
    buffer.resize(length);
    return buffer;
  }

  TempDir m_dir;
  std::string m_path = m_dir.file("api.ini");
  HINI m_hini = NULLHANDLE;
};

TEST_F(PrfApi, KeyListHoldsEveryNameThenOneMoreNul) {
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "SECTION", "A", "1"));
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "SECTION", "BB", "2"));
  ULONG size = 0;
  ASSERT_TRUE(PrfQueryProfileSize(m_hini, "SECTION", nullptr, &size));
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(list_of("SECTION"), std::string("A\0BB\0\0", 6));
  EXPECT_EQ(list_of(nullptr), std::string("SECTION\0\0", 9));
}

TEST_F(PrfApi, EmptyProfileListsNothing) {
  ULONG size = 99;
  ASSERT_TRUE(PrfQueryProfileSize(m_hini, nullptr, nullptr, &size));
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(list_of(nullptr), std::string("\0", 1));
}

TEST_F(PrfApi, MissingSectionOrKeyFailsWithSizeZero) {
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "SECTION", "A", "1"));
  struct Case {
    PCSZ app;
    PCSZ key;
  };
  for (Case c : {Case{"NOPE", nullptr}, Case{"NOPE", "A"}, Case{"SECTION", "B"}, Case{"section", "A"}}) {
    ULONG size = 77;
    EXPECT_FALSE(PrfQueryProfileSize(m_hini, c.app, c.key, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(last_error(), ULONG{PMERR_NOT_IN_IDX});
    char buffer[8];
    ULONG length = sizeof buffer;
    EXPECT_FALSE(PrfQueryProfileData(m_hini, c.app, c.key, buffer, &length));
    EXPECT_EQ(last_error(), ULONG{PMERR_NOT_IN_IDX});
  }
}

TEST_F(PrfApi, FourByteIntegersAreStoredAsWritten) {
  const LONG value = 126;
  ASSERT_TRUE(PrfWriteProfileData(m_hini, "MODIFIERS", "LWin", &value, sizeof value));
  EXPECT_EQ(value_of("MODIFIERS", "LWin"), (Bytes{126, 0, 0, 0}));
  LONG read = 0;
  ULONG length = sizeof read;
  ASSERT_TRUE(PrfQueryProfileData(m_hini, "MODIFIERS", "LWin", &read, &length));
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(read, 126);
}

TEST_F(PrfApi, TooSmallBufferFailsAndReportsWhatWasCopied) {
  const std::uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(PrfWriteProfileData(m_hini, "S", "K", eight, sizeof eight));
  LONG read = 0;
  ULONG length = sizeof read;
  EXPECT_FALSE(PrfQueryProfileData(m_hini, "S", "K", &read, &length));
  EXPECT_EQ(last_error(), ULONG{PMERR_BUFFER_TOO_SMALL});
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(read, 0x04030201);
  // A key list that does not fit is cut and not double-NUL terminated.
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "S", "Second", "x"));
  char list[5];
  std::memset(list, 'z', sizeof list);
  length = sizeof list;
  EXPECT_FALSE(PrfQueryProfileData(m_hini, "S", nullptr, list, &length));
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(std::string(list, 5), std::string("K\0Sec", 5));
}

TEST_F(PrfApi, StringsCountTheirNul) {
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "PLUGINS", "SwitchTo", "chdl_std,SwitchTo"));
  ULONG size = 0;
  ASSERT_TRUE(PrfQueryProfileSize(m_hini, "PLUGINS", "SwitchTo", &size));
  EXPECT_EQ(size, 18u);
  std::vector<char> buffer(size);
  EXPECT_EQ(PrfQueryProfileString(m_hini, "PLUGINS", "SwitchTo", "", buffer.data(), size), 18u);
  EXPECT_STREQ(buffer.data(), "chdl_std,SwitchTo");
}

struct StringCase {
  const char* name;
  Bytes stored;  // empty name: key not written
  PCSZ default_text;
  ULONG buffer_size;
  ULONG expected_result;
  std::string expected_text;
  ULONG expected_error;
};

TEST_F(PrfApi, StringQueriesTable) {
  const std::vector<StringCase> cases = {
      {"fits", bytes_of(std::string("abc\0", 4)), "d", 10, 4, "abc", 0},
      {"exact fit", bytes_of(std::string("abc\0", 4)), "d", 4, 4, "abc", 0},
      {"cut and NUL-ended", bytes_of(std::string("abcdef\0", 7)), "d", 4, 4, "abc", PMERR_BUFFER_TOO_SMALL},
      {"stored without NUL", bytes_of("abc"), "d", 10, 4, "abc", 0},
      {"stored with inner NUL", bytes_of(std::string("ab\0cd\0", 6)), "d", 10, 3, "ab", 0},
      {"empty string", bytes_of(std::string("\0", 1)), "d", 10, 1, "", 0},
      {"missing: default", {}, "default", 20, 8, "default", 0},
      {"missing: default cut", {}, "default", 4, 4, "def", PMERR_BUFFER_TOO_SMALL},
      {"missing, no default", {}, nullptr, 20, 0, "", PMERR_NOT_IN_IDX},
  };
  for (const StringCase& c : cases) {
    PrfWriteProfileData(m_hini, "S", "K", nullptr, 0);
    if (!c.stored.empty()) {
      ASSERT_TRUE(PrfWriteProfileData(m_hini, "S", "K", c.stored.data(), static_cast<ULONG>(c.stored.size())));
    }
    last_error();
    std::vector<char> buffer(c.buffer_size, 'z');
    EXPECT_EQ(PrfQueryProfileString(m_hini, "S", "K", c.default_text, buffer.data(), c.buffer_size), c.expected_result)
        << c.name;
    if (c.expected_result != 0) {
      EXPECT_EQ(std::string(buffer.data()), c.expected_text) << c.name;
    }
    EXPECT_EQ(last_error(), c.expected_error) << c.name;
  }
}

// A 0-byte value (it occurs in profiles made elsewhere) reads as the empty
// string and the number 0, and copies nothing as data.
TEST_F(PrfApi, EmptyValueReadsAsEmptyStringAndZero) {
  const char nothing = 0;
  ASSERT_TRUE(PrfWriteProfileData(m_hini, "S", "K", &nothing, 0));
  char buffer[4] = {'z', 'z', 'z', 'z'};
  EXPECT_EQ(PrfQueryProfileString(m_hini, "S", "K", "default", buffer, sizeof buffer), 1u);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(last_error(), 0u);
  EXPECT_EQ(PrfQueryProfileInt(m_hini, "S", "K", 5), 0);
  ULONG length = 0;
  EXPECT_TRUE(PrfQueryProfileData(m_hini, "S", "K", nullptr, &length));
  EXPECT_EQ(length, 0u);
  length = sizeof buffer;
  EXPECT_TRUE(PrfQueryProfileData(m_hini, "S", "K", buffer, &length));
  EXPECT_EQ(length, 0u);
}

TEST_F(PrfApi, StringQueryOfListsReportsLengthWithoutFinalNul) {
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "S", "A", "1"));
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "S", "BB", "2"));
  char buffer[16];
  EXPECT_EQ(PrfQueryProfileString(m_hini, "S", nullptr, "", buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer, 6), std::string("A\0BB\0\0", 6));
}

TEST_F(PrfApi, IntegersFromDecimalStrings) {
  struct Case {
    const char* stored;
    LONG expected;
  };
  for (Case c : {Case{"123", 123}, Case{"  -45", -45}, Case{"+7x", 7}, Case{"abc", 0}, Case{"99999999999", 2147483647}}) {
    ASSERT_TRUE(PrfWriteProfileString(m_hini, "S", "N", c.stored));
    EXPECT_EQ(PrfQueryProfileInt(m_hini, "S", "N", -1), c.expected) << c.stored;
  }
  EXPECT_EQ(PrfQueryProfileInt(m_hini, "S", "missing", 42), 42);
  EXPECT_EQ(PrfQueryProfileInt(m_hini, "nope", "N", 43), 43);
}

TEST_F(PrfApi, NewKeysAppendAndOverwritesKeepTheirPlace) {
  for (PCSZ key : {"C", "A", "B"}) ASSERT_TRUE(PrfWriteProfileString(m_hini, "S", key, "1"));
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "T", "x", "1"));
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "S", "A", "a much longer value than before"));
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "S", "D", "1"));
  EXPECT_EQ(list_of("S"), std::string("C\0A\0B\0D\0\0", 9));
  EXPECT_EQ(list_of(nullptr), std::string("S\0T\0\0", 5));
  // And the order survives closing and reopening.
  PrfCloseProfile(m_hini);
  m_hini = PrfOpenProfile(0, m_path.c_str());
  EXPECT_EQ(list_of("S"), std::string("C\0A\0B\0D\0\0", 9));
  EXPECT_EQ(value_of("S", "A"), bytes_of(std::string("a much longer value than before\0", 32)));
}

TEST_F(PrfApi, DeletesOfKeysAppsAndEverything) {
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "S", "A", "1"));
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "S", "B", "2"));
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "T", "C", "3"));
  ASSERT_TRUE(PrfWriteProfileData(m_hini, "S", "A", nullptr, 0));
  EXPECT_EQ(list_of("S"), std::string("B\0\0", 3));
  // The last key gone takes its application with it.
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "S", "B", nullptr));
  EXPECT_EQ(list_of("S"), "<missing>");
  EXPECT_EQ(list_of(nullptr), std::string("T\0\0", 3));
  // Deleting what is not there fails.
  EXPECT_FALSE(PrfWriteProfileData(m_hini, "S", "B", nullptr, 0));
  EXPECT_EQ(last_error(), ULONG{PMERR_NOT_IN_IDX});
  EXPECT_FALSE(PrfWriteProfileData(m_hini, "S", nullptr, nullptr, 0));
  EXPECT_EQ(last_error(), ULONG{PMERR_NOT_IN_IDX});
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "U", "D", "4"));
  ASSERT_TRUE(PrfWriteProfileData(m_hini, "T", nullptr, nullptr, 0));
  EXPECT_EQ(list_of(nullptr), std::string("U\0\0", 3));
  ASSERT_TRUE(PrfWriteProfileData(m_hini, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(list_of(nullptr), std::string("\0", 1));
  EXPECT_EQ(read_file(m_path), ImageBuilder::build({}));
}

TEST_F(PrfApi, EmptyAndLargestValues) {
  const char nothing = 0;
  ASSERT_TRUE(PrfWriteProfileData(m_hini, "S", "empty", &nothing, 0));
  ULONG size = 9;
  ASSERT_TRUE(PrfQueryProfileSize(m_hini, "S", "empty", &size));
  EXPECT_EQ(size, 0u);
  Bytes largest(0xFFFF, 0xAB);
  ASSERT_TRUE(PrfWriteProfileData(m_hini, "S", "largest", largest.data(), 0xFFFF));
  EXPECT_EQ(value_of("S", "largest"), largest);
  Bytes too_large(0x10000, 0xAB);
  EXPECT_FALSE(PrfWriteProfileData(m_hini, "S", "too large", too_large.data(), 0x10000));
  EXPECT_EQ(last_error(), ULONG{PMERR_INVALID_PARM});
}

TEST_F(PrfApi, BadArgumentsAreRefused) {
  const LONG v = 1;
  EXPECT_FALSE(PrfWriteProfileData(m_hini, "", "k", &v, 4));
  EXPECT_EQ(last_error(), ULONG{PMERR_INVALID_PARM});
  EXPECT_FALSE(PrfWriteProfileData(m_hini, "s", "", &v, 4));
  EXPECT_EQ(last_error(), ULONG{PMERR_INVALID_PARM});
  EXPECT_FALSE(PrfWriteProfileData(m_hini, nullptr, "k", &v, 4));
  EXPECT_EQ(last_error(), ULONG{PMERR_INVALID_PARM});
  EXPECT_FALSE(PrfWriteProfileData(m_hini, "s", nullptr, &v, 4));
  EXPECT_EQ(last_error(), ULONG{PMERR_INVALID_PARM});
  EXPECT_FALSE(PrfQueryProfileSize(m_hini, "s", "k", nullptr));
  EXPECT_EQ(last_error(), ULONG{PMERR_INVALID_PARM});
  EXPECT_EQ(PrfOpenProfile(0, nullptr), NULLHANDLE);
  EXPECT_EQ(last_error(), ULONG{PMERR_OPENING_INI_FILE});
  EXPECT_EQ(PrfOpenProfile(0, m_dir.path().c_str()), NULLHANDLE);  // a folder
  EXPECT_EQ(last_error(), ULONG{PMERR_OPENING_INI_FILE});
  EXPECT_EQ(PrfOpenProfile(0, m_dir.file("no/such/folder.ini").c_str()), NULLHANDLE);
  EXPECT_EQ(last_error(), ULONG{PMERR_OPENING_INI_FILE});
}

TEST_F(PrfApi, StaleAndUnknownHandlesAreRefused) {
  HINI closed = PrfOpenProfile(0, m_dir.file("other.ini").c_str());
  ASSERT_TRUE(PrfCloseProfile(closed));
  for (HINI bad : {HINI{NULLHANDLE}, closed, HINI{12345}, HINI_USERPROFILE, HINI_SYSTEMPROFILE}) {
    ULONG size = 0;
    char buffer[4];
    ULONG length = sizeof buffer;
    EXPECT_FALSE(PrfQueryProfileSize(bad, nullptr, nullptr, &size));
    EXPECT_EQ(last_error(), ULONG{PMERR_INVALID_INI_FILE_HANDLE});
    EXPECT_FALSE(PrfQueryProfileData(bad, "a", "b", buffer, &length));
    EXPECT_EQ(last_error(), ULONG{PMERR_INVALID_INI_FILE_HANDLE});
    EXPECT_EQ(PrfQueryProfileString(bad, "a", "b", "d", buffer, sizeof buffer), 0u);
    EXPECT_EQ(last_error(), ULONG{PMERR_INVALID_INI_FILE_HANDLE});
    EXPECT_EQ(PrfQueryProfileInt(bad, "a", "b", 5), 5);
    EXPECT_EQ(last_error(), ULONG{PMERR_INVALID_INI_FILE_HANDLE});
    EXPECT_FALSE(PrfWriteProfileString(bad, "a", "b", "c"));
    EXPECT_EQ(last_error(), ULONG{PMERR_INVALID_INI_FILE_HANDLE});
    EXPECT_FALSE(PrfCloseProfile(bad));
    EXPECT_EQ(last_error(), ULONG{PMERR_INVALID_INI_FILE_HANDLE});
  }
}

TEST_F(PrfApi, FifoIsRefusedWithoutWaiting) {
  const std::string path = m_dir.file("fifo.ini");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(PrfOpenProfile(0, path.c_str()), NULLHANDLE);
  EXPECT_EQ(last_error(), ULONG{PMERR_OPENING_INI_FILE});
}

TEST_F(PrfApi, ZeroByteFileIsCorruptAndKept) {
  const std::string path = m_dir.file("zero.ini");
  write_file(path, {});
  EXPECT_EQ(PrfOpenProfile(0, path.c_str()), NULLHANDLE);
  EXPECT_EQ(last_error(), ULONG{PMERR_INI_FILE_CORRUPT});
  EXPECT_TRUE(read_file(path).empty());
}

TEST_F(PrfApi, WritesOfOneHandleAreSeenByAnother) {
  HINI other = PrfOpenProfile(0, m_path.c_str());
  ASSERT_NE(other, NULLHANDLE);
  ASSERT_TRUE(PrfWriteProfileString(other, "S", "from other", "1"));
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "S", "from first", "2"));
  EXPECT_EQ(list_of("S"), std::string("from other\0from first\0\0", 23));
  EXPECT_EQ(PrfQueryProfileInt(other, "S", "from first", 0), 2);
  PrfCloseProfile(other);
}

TEST_F(PrfApi, FileModeIsKeptAcrossWrites) {
  ASSERT_EQ(::chmod(m_path.c_str(), 0640), 0);
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "S", "K", "v"));
  struct stat st;
  ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(PrfApi, BatchWritesLandTogether) {
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "Keep", "k", "v"));
  const Bytes before = read_file(m_path);
  ASSERT_TRUE(os2_prf_begin_batch(m_hini));
  ASSERT_TRUE(PrfWriteProfileData(m_hini, nullptr, nullptr, nullptr, 0));
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(PrfWriteProfileString(m_hini, "Batch", numbered("k", i).c_str(), "v"));
  // Reads through the handle see the batch; the file does not yet.
  EXPECT_EQ(list_of(nullptr), std::string("Batch\0\0", 7));
  EXPECT_EQ(read_file(m_path), before);
  ASSERT_TRUE(os2_prf_end_batch(m_hini, TRUE));
  HINI other = PrfOpenProfile(0, m_path.c_str());
  ULONG size = 0;
  EXPECT_TRUE(PrfQueryProfileSize(other, "Batch", nullptr, &size));
  EXPECT_FALSE(PrfQueryProfileSize(other, "Keep", nullptr, &size));
  PrfCloseProfile(other);
  EXPECT_FALSE(os2_prf_end_batch(m_hini, TRUE));  // not in a batch
  EXPECT_EQ(last_error(), ULONG{PMERR_INVALID_PARM});
}

TEST_F(PrfApi, DroppedBatchLeavesFileAndReadsAsTheyWere) {
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "Keep", "k", "v"));
  const Bytes before = read_file(m_path);
  ASSERT_TRUE(os2_prf_begin_batch(m_hini));
  EXPECT_FALSE(os2_prf_begin_batch(m_hini));  // no nesting
  ASSERT_TRUE(PrfWriteProfileData(m_hini, "Keep", nullptr, nullptr, 0));
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "Gone", "k", "v"));
  ASSERT_TRUE(os2_prf_end_batch(m_hini, FALSE));
  EXPECT_EQ(read_file(m_path), before);
  EXPECT_EQ(list_of(nullptr), std::string("Keep\0\0", 6));
}

TEST_F(PrfApi, ClosingCommitsAnOpenBatch) {
  ASSERT_TRUE(os2_prf_begin_batch(m_hini));
  ASSERT_TRUE(PrfWriteProfileString(m_hini, "S", "K", "v"));
  ASSERT_TRUE(PrfCloseProfile(m_hini));
  m_hini = PrfOpenProfile(0, m_path.c_str());
  EXPECT_EQ(PrfQueryProfileInt(m_hini, "S", "K", 5), 0);
  EXPECT_EQ(value_of("S", "K"), bytes_of(std::string("v\0", 2)));
}

}  // namespace
