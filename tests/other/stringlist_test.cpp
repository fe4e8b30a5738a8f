// StringList: Init, Free, Sort and SplitString, including running out of
// memory at every allocation of a split.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "stringlist.h"
#include "stringlist_alloc.h"

namespace {

std::vector<std::string> strings_of(const StringList& list) {
  std::vector<std::string> strings;
  for (LONG i = 0; i < list.count; ++i) strings.emplace_back(list.items[i]);
  return strings;
}

StringList make_list(const std::vector<std::string>& strings) {
  StringList list;
  InitStringList(&list);
  std::string joined;
  for (const std::string& s : strings) joined += s + '\n';
  if (!joined.empty()) joined.pop_back();
  EXPECT_EQ(SplitString(&list, joined.c_str(), static_cast<LONG>(joined.size()), '\n', 0), 0);
  return list;
}

// Every report SplitString makes.
struct Report {
  std::string caption;
  std::string body;
};
std::vector<Report>* g_reports = nullptr;

LONG record_report(PCSZ caption, PSZ body) {
  if (g_reports != nullptr) g_reports->push_back({caption, body});
  return 0;
}

class StringListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reports = &m_reports;
    SetStringListErrorBox(record_report);
    InitStringList(&m_list);
  }
  void TearDown() override {
    FreeStringList(&m_list);
    SetStringListErrorBox(nullptr);
    g_reports = nullptr;
  }
  StringList m_list{};
  std::vector<Report> m_reports;
};

TEST_F(StringListTest, InitAndFreeLeaveAnEmptyList) {
  StringList list{7, reinterpret_cast<char**>(0x1)};
  EXPECT_EQ(InitStringList(&list), 0);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.items, nullptr);
  EXPECT_EQ(FreeStringList(&list), 0);
  EXPECT_EQ(FreeStringList(&list), 0);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.items, nullptr);

  list = make_list({"a", "b"});
  EXPECT_EQ(FreeStringList(&list), 0);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.items, nullptr);
}

// Stands for the size of the case's text.
constexpr LONG kWhole = INT32_MIN;

struct SplitCase {
  const char* label;
  std::string text;
  LONG length;
  char separator;
  LONG stop_at_empty;
  std::vector<std::string> expected;
};

class SplitTest : public StringListTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitTest, PiecesThenANullPointer) {
  const SplitCase& c = GetParam();
  LONG length = c.length == kWhole ? static_cast<LONG>(c.text.size()) : c.length;
  ASSERT_EQ(SplitString(&m_list, c.text.data(), length, c.separator, c.stop_at_empty), 0);
  EXPECT_EQ(strings_of(m_list), c.expected);
  ASSERT_NE(m_list.items, nullptr);
  EXPECT_EQ(m_list.items[m_list.count], nullptr);
  EXPECT_TRUE(m_reports.empty());
}

using std::string_literals::operator""s;

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTest,
    ::testing::Values(
        SplitCase{"empties_kept", "a,,b", kWhole, ',', 0, {"a", "", "b"}},
        SplitCase{"stop_at_first_empty", "a,,b", kWhole, ',', 1, {"a"}},
        SplitCase{"trailing_separator", "a,", kWhole, ',', 0, {"a", ""}},
        SplitCase{"trailing_separator_stopped", "a,", kWhole, ',', 1, {"a"}},
        SplitCase{"empty_text", "", kWhole, ',', 0, {}},
        SplitCase{"negative_length", "a,b", -5, ',', 0, {}},
        SplitCase{"only_separator", ",", kWhole, ',', 0, {"", ""}},
        SplitCase{"leading_separator_stopped", ",a", kWhole, ',', 1, {}},
        SplitCase{"no_separator", "LWin", kWhole, '+', 0, {"LWin"}},
        SplitCase{"modifiers", "LWin+Ctrl+", kWhole, '+', 0, {"LWin", "Ctrl", ""}},
        SplitCase{"spaces_kept", " a , b ", kWhole, ',', 0, {" a ", " b "}},
        SplitCase{"length_cuts_text", "abc,def", 5, ',', 0, {"abc", "d"}},
        SplitCase{"profile_key_list", "first\0second\0\0"s, kWhole, '\0', 1, {"first", "second"}},
        SplitCase{"profile_key_list_no_keys", "\0"s, kWhole, '\0', 1, {}},
        SplitCase{"nul_inside_with_comma", "a\0b,c"s, kWhole, ',', 0, {"a", "c"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.label; });

TEST_F(StringListTest, SplitEmptiesWhatTheListHeld) {
  m_list = make_list({"old", "strings"});
  ASSERT_EQ(SplitString(&m_list, "new", 3, ',', 0), 0);
  EXPECT_EQ(strings_of(m_list), std::vector<std::string>{"new"});
}

TEST_F(StringListTest, SplitOfNullTextGivesOnlyTheNullPointer) {
  ASSERT_EQ(SplitString(&m_list, nullptr, 10, ',', 0), 0);
  EXPECT_EQ(m_list.count, 0);
  ASSERT_NE(m_list.items, nullptr);
  EXPECT_EQ(m_list.items[0], nullptr);
}

TEST_F(StringListTest, EveryStringIsItsOwnBlock) {
  m_list = make_list({"a", "b"});
  EXPECT_NE(m_list.items[0], m_list.items[1]);
  // Freeing one string on its own must be possible (ASan checks the block).
  std::free(m_list.items[0]);
  m_list.items[0] = nullptr;  // a null slot is skipped by FreeStringList
}

struct SortCase {
  std::vector<std::string> input;
  std::vector<std::string> expected;
};

TEST_F(StringListTest, SortIsByUnsignedBytesWithCase) {
  for (const SortCase& c : {SortCase{{"b", "B", "a", "ab"}, {"B", "a", "ab", "b"}},
                            SortCase{{"ab", "a", ""}, {"", "a", "ab"}},
                            SortCase{{"\xe4", "z", "Z"}, {"Z", "z", "\xe4"}},
                            SortCase{{"LWin", "Ctrl", "RWin", "Alt"}, {"Alt", "Ctrl", "LWin", "RWin"}},
                            SortCase{{"same", "same"}, {"same", "same"}}, SortCase{{"one"}, {"one"}}}) {
    StringList list = make_list(c.input);
    EXPECT_EQ(SortStringList(&list), 0);
    EXPECT_EQ(strings_of(list), c.expected);
    EXPECT_EQ(list.items[list.count], nullptr) << "the null pointer stays behind the strings";
    FreeStringList(&list);
  }
  StringList empty;
  InitStringList(&empty);
  EXPECT_EQ(SortStringList(&empty), 0);
}

// ---------------------------------------------------------------- out of memory

// Fails the allocation with this number (0 = the first) and counts calls.
int g_fail_at = -1;
int g_calls = 0;

void* failing_malloc(std::size_t size) { return g_calls++ == g_fail_at ? nullptr : std::malloc(size); }
void* failing_realloc(void* block, std::size_t size) {
  return g_calls++ == g_fail_at ? nullptr : std::realloc(block, size);
}

class OutOfMemoryTest : public StringListTest {
 protected:
  void SetUp() override {
    StringListTest::SetUp();
    m_previous = chdl_other::SetStringListAllocator({failing_malloc, failing_realloc});
  }
  void TearDown() override {
    chdl_other::SetStringListAllocator(m_previous);
    g_fail_at = -1;
    StringListTest::TearDown();
  }
  chdl_other::StringListAllocator m_previous{};
};

TEST_F(OutOfMemoryTest, EveryFailedAllocationIsReportedAndLeavesTheListEmpty) {
  const std::string text = "one,two,three";
  g_fail_at = -1;
  g_calls = 0;
  ASSERT_EQ(SplitString(&m_list, text.c_str(), static_cast<LONG>(text.size()), ',', 0), 0);
  const int allocations = g_calls;
  ASSERT_EQ(allocations, 7) << "three slots, three strings, the null slot";

  for (int fail_at = 0; fail_at < allocations; ++fail_at) {
    m_reports.clear();
    g_fail_at = fail_at;
    g_calls = 0;
    EXPECT_EQ(SplitString(&m_list, text.c_str(), static_cast<LONG>(text.size()), ',', 0), -1) << fail_at;
    EXPECT_EQ(m_list.count, 0);
    EXPECT_EQ(m_list.items, nullptr);
    ASSERT_EQ(m_reports.size(), 1u) << fail_at;
    EXPECT_EQ(m_reports[0].caption, "Error parsing string to parameters stru");
    EXPECT_EQ(m_reports[0].body, "Can't allocate memory for result");
  }
}

}  // namespace
