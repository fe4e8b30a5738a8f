// The text form on its own: which form a value takes, escaping, and parse
// errors.
#include <gtest/gtest.h>

#include "text_form.h"

namespace {

using prfedit::Bytes;

Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct FormCase {
  Bytes value;
  std::string text;
};

TEST(TextForm, ValuesTakeTheirNaturalForm) {
  const std::vector<FormCase> cases = {
      {bytes(std::string("DesktopMenu()\0", 14)), "\"DesktopMenu()\""},
      {bytes(std::string("\0", 1)), "\"\""},
      {bytes(std::string("UP\0", 3)), "\"UP\""},
      {bytes(std::string("say \"hi\" \\ \t\n\r\x84\0", 16)), "\"say \\\"hi\\\" \\\\ \\t\\n\\r\\x84\""},
      {{126, 0, 0, 0}, "int 126"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "int -1"},
      {bytes("abcd"), "int 1684234849"},  // 4 bytes without NUL
      {bytes(std::string("ab\0", 3)), "\"ab\""},
      {bytes(std::string("abc\0", 4)), "\"abc\""},  // a string wins over int
      {bytes("abc"), "hex 61 62 63"},              // string without NUL
      {bytes(std::string("a\0b\0", 4)), "int 6422625"},
      {bytes(std::string("a\0bc\0", 5)), "hex 61 00 62 63 00"},
      {bytes(std::string("\x01z\0", 3)), "hex 01 7a 00"},
      {{}, "hex"},
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(prfedit::format_value(c.value), c.text);
    Bytes back;
    std::string error;
    ASSERT_TRUE(prfedit::parse_value(c.text, back, error)) << c.text << ": " << error;
    EXPECT_EQ(back, c.value) << c.text;
  }
}

TEST(TextForm, NamesAreQuotedWhenNeeded) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"LWin&d", "LWin&d"},
      {"ctrl+LWin&s_up", "ctrl+LWin&s_up"},
      {"with space", "\"with space\""},
      {"a]b", "\"a]b\""},
      {"a=b", "\"a=b\""},
      {"[x", "\"[x\""},
      {"#hash", "\"#hash\""},
      {";semi", "\";semi\""},
      {"q\"\\", "\"q\\\"\\\\\""},
      {"\x90\xA0", "\"\\x90\\xa0\""},
  };
  for (const auto& [name, text] : cases) {
    EXPECT_EQ(prfedit::format_name(name), text);
    prfedit::TextDocument document{{{name, {{name, {1}}}}}};
    prfedit::TextDocument back;
    std::string error;
    ASSERT_TRUE(prfedit::parse_document(prfedit::format_document(document), back, error)) << error;
    ASSERT_EQ(back.sections.size(), 1u);
    EXPECT_EQ(back.sections[0].name, name);
    EXPECT_EQ(back.sections[0].keys.at(0).name, name);
  }
}

TEST(TextForm, DocumentsKeepOrderAndAcceptCommentsAndCrLf) {
  const std::string text =
      "# comment\r\n"
      "; another\n"
      "[B]\n"
      "  z = int 1\n"
      "a=\"x\"\n"
      "\n"
      "[ A ]\n"
      "\"k k\" = hex 00ff\n";
  prfedit::TextDocument document;
  std::string error;
  ASSERT_TRUE(prfedit::parse_document(text, document, error)) << error;
  ASSERT_EQ(document.sections.size(), 2u);
  EXPECT_EQ(document.sections[0].name, "B");
  EXPECT_EQ(document.sections[0].keys[0].name, "z");
  EXPECT_EQ(document.sections[0].keys[1].name, "a");
  EXPECT_EQ(document.sections[1].name, "A");
  EXPECT_EQ(document.sections[1].keys[0].value, (Bytes{0x00, 0xFF}));
}

TEST(TextForm, ParseErrorsNameTheLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"k = int 1\n", "line 1: key outside of a section"},
      {"[S]\nk int 1\n", "line 2: expected '=' after the key name"},
      {"[S]\nk = int x\n", "line 2: int needs a decimal number"},
      {"[S]\nk = int 4294967296\n", "line 2: int out of range for 4 bytes"},
      {"[S]\nk = int -2147483649\n", "line 2: int out of range for 4 bytes"},
      {"[S]\nk = hex 0\n", "line 2: hex bytes need two digits each"},
      {"[S]\nk = hex zz\n", "line 2: 'z' is not a hex digit"},
      {"[S]\nk = \"open\n", "line 2: missing closing '\"'"},
      {"[S]\nk = \"a\" b\n", "line 2: unexpected text after the closing '\"'"},
      {"[S]\nk = \"\\q\"\n", "line 2: unknown escape \\q"},
      {"[S]\nk = \"\\x4\"\n", "line 2: \\x needs two hex digits"},
      {"[S]\nk = 5\n", "line 2: a value is \"string\", int N or hex XX ..."},
      {"[S]\nk = int 1\nk = int 2\n", "line 3: key k appears twice in its section"},
      {"[S]\n[S]\n", "line 2: section [S] appears twice"},
      {"[S\n", "line 1: a section line is [NAME]"},
      {"[]\n", "line 1: missing name"},
      {"[S]\n\"\" = int 1\n", "line 2: empty name"},
      {"[S]\n\"a\\x00\" = int 1\n", "line 2: a name cannot hold a NUL"},
  };
  for (const auto& [text, message] : cases) {
    prfedit::TextDocument document;
    std::string error;
    EXPECT_FALSE(prfedit::parse_document(text, document, error)) << text;
    EXPECT_EQ(error, message) << text;
  }
}

TEST(TextForm, IntAcceptsTheUnsignedRangeToo) {
  Bytes value;
  std::string error;
  ASSERT_TRUE(prfedit::parse_int("4294967295", value, error));
  EXPECT_EQ(value, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  ASSERT_TRUE(prfedit::parse_int("-2147483648", value, error));
  EXPECT_EQ(value, (Bytes{0, 0, 0, 0x80}));
}

}  // namespace
