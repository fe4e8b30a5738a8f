// The text formats of menu templates and accelerator tables
// (src/os2/pm/resource-formats.md), read without the rest of the layer.
#include <gtest/gtest.h>
#include <os2/pm.h>

#include "pm/accelerator_table.h"
#include "pm/menu_template.h"

namespace {

using os2::pm::Accelerator;
using os2::pm::MenuTemplateItem;
using os2::pm::parse_accelerator_table;
using os2::pm::parse_menu_template;
using os2::pm::translate_accelerator;

TEST(MenuTemplate, ReadsItemsSubmenusAndEscapes) {
  auto menu = parse_menu_template(
      "# comment\n"
      "SUBMENU \"~File\", 110, MIS_TEXT | MIS_SUBMENU, 0\r\n"
      "BEGIN\n"
      "  MENUITEM \"Use key ~presses\", 334, 0, MIA_CHECKED\n"
      "  MENUITEM \"\", 0xFFFF, MIS_SEPARATOR, MIA_DISABLED\n"
      "  SUBMENU \"Deeper \\\"x\\\" \\\\\", 5, MIS_TEXT, 0x2000\n"
      "  BEGIN\n"
      "  END\n"
      "END\n"
      "\n"
      "MENUITEM \"~Help\", 113, MIS_TEXT | 0x40, 0\n");
  ASSERT_TRUE(menu.ok()) << menu.error;
  ASSERT_EQ(menu.items.size(), 2u);
  const MenuTemplateItem& file = menu.items[0];
  EXPECT_EQ(file.text, "~File");
  EXPECT_EQ(file.id, 110);
  EXPECT_EQ(file.style, MIS_TEXT | MIS_SUBMENU);
  ASSERT_EQ(file.submenu.size(), 3u);
  EXPECT_EQ(file.submenu[0].style, 0);
  EXPECT_EQ(file.submenu[0].attribute, MIA_CHECKED);
  EXPECT_EQ(file.submenu[1].id, 0xFFFF);
  EXPECT_EQ(file.submenu[2].text, "Deeper \"x\" \\");
  EXPECT_EQ(file.submenu[2].style, MIS_TEXT | MIS_SUBMENU) << "SUBMENU adds the style";
  EXPECT_EQ(file.submenu[2].attribute, MIA_CHECKED);
  EXPECT_TRUE(file.submenu[2].submenu.empty());
  EXPECT_EQ(menu.items[1].style, MIS_TEXT | MIS_SYSCOMMAND);
}

struct BadText {
  const char* name;
  const char* text;
  const char* error;  // beginning of the message
};

class MenuTemplateErrors : public ::testing::TestWithParam<BadText> {};

TEST_P(MenuTemplateErrors, AreReportedWithTheLine) {
  auto menu = parse_menu_template(GetParam().text);
  EXPECT_FALSE(menu.ok());
  EXPECT_TRUE(menu.items.empty());
  EXPECT_EQ(menu.error.rfind(GetParam().error, 0), 0u) << menu.error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuTemplateErrors,
    ::testing::Values(BadText{"unknown_word", "ITEM \"a\", 1, 0, 0\n", "line 1:"},
                      BadText{"open_quote", "MENUITEM \"a, 1, 0, 0\n", "line 1:"},
                      BadText{"id_too_big", "\nMENUITEM \"a\", 65536, 0, 0\n", "line 2:"},
                      BadText{"unknown_style", "MENUITEM \"a\", 1, MIS_NOPE, 0\n", "line 1:"},
                      BadText{"missing_field", "MENUITEM \"a\", 1, 0\n", "line 1:"},
                      BadText{"trailing", "MENUITEM \"a\", 1, 0, 0, 9\n", "line 1:"},
                      BadText{"submenu_without_begin", "SUBMENU \"a\", 1, 0, 0\nMENUITEM \"b\", 2, 0, 0\n", "line 1:"},
                      BadText{"begin_without_end", "SUBMENU \"a\", 1, 0, 0\nBEGIN\nMENUITEM \"b\", 2, 0, 0\n", "line 2:"},
                      BadText{"end_without_begin", "MENUITEM \"a\", 1, 0, 0\nEND\n", "line 2:"},
                      BadText{"negative", "MENUITEM \"a\", -1, 0, 0\n", "line 1:"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MenuTemplate, DeepNestingIsRefused) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "SUBMENU \"a\", 1, 0, 0\nBEGIN\n";
  for (int i = 0; i < 40; ++i) text += "END\n";
  EXPECT_FALSE(parse_menu_template(text).ok());
}

TEST(AcceleratorTable, ReadsKeysOfEachKind) {
  auto table = parse_accelerator_table(
      "\"H\", 333, AF_CHAR | AF_ALT\n"
      "\"VK_F10\", 1, AF_VIRTUALKEY\n"
      "\"0x1E\", 2, AF_VIRTUALKEY | AF_SHIFT\n"
      "\"30\", 3, AF_SCANCODE | AF_CONTROL | AF_SYSCOMMAND\n"
      "\"\\\"\", 4, AF_CHAR\n");
  ASSERT_TRUE(table.ok()) << table.error;
  ASSERT_EQ(table.entries.size(), 5u);
  EXPECT_EQ(table.entries[0].key, 'H');
  EXPECT_EQ(table.entries[0].command, 333);
  EXPECT_EQ(table.entries[0].flags, AF_CHAR | AF_ALT);
  EXPECT_EQ(table.entries[1].key, VK_F10);
  EXPECT_EQ(table.entries[2].key, VK_ENTER);
  EXPECT_EQ(table.entries[3].key, 30);
  EXPECT_EQ(table.entries[4].key, '"');
}

class AcceleratorErrors : public ::testing::TestWithParam<BadText> {};

TEST_P(AcceleratorErrors, AreReportedWithTheLine) {
  auto table = parse_accelerator_table(GetParam().text);
  EXPECT_FALSE(table.ok());
  EXPECT_TRUE(table.entries.empty());
  EXPECT_EQ(table.error.rfind(GetParam().error, 0), 0u) << table.error;
}

INSTANTIATE_TEST_SUITE_P(Cases, AcceleratorErrors,
                         ::testing::Values(BadText{"two_chars", "\"ab\", 1, AF_CHAR\n", "line 1:"},
                                           BadText{"no_kind", "\"a\", 1, AF_ALT\n", "line 1:"},
                                           BadText{"two_kinds", "\"a\", 1, AF_CHAR | AF_SCANCODE\n", "line 1:"},
                                           BadText{"bad_vk", "\"VK_NOPE\", 1, AF_VIRTUALKEY\n", "line 1:"},
                                           BadText{"scan_too_big", "\"256\", 1, AF_SCANCODE\n", "line 1:"},
                                           BadText{"no_flags", "\n\n\"a\", 1\n", "line 3:"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AcceleratorTable, FirstMatchingEntryWins) {
  const Accelerator table[] = {{AF_CHAR | AF_ALT, 'x', 1}, {AF_CHAR | AF_ALT, 'x', 2}};
  QMSG key{7, WM_CHAR, MPFROMSH2CH(KC_CHAR | KC_ALT, 1, 45), MPFROM2SHORT('x', 0), 99, {0, 0}, 0};
  auto command = translate_accelerator(table, key, 5);
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->hwnd, 5u);
  EXPECT_EQ(command->msg, static_cast<ULONG>(WM_COMMAND));
  EXPECT_EQ(SHORT1FROMMP(command->mp1), 1);
  EXPECT_EQ(command->time, 99u);
  key.msg = WM_USER;
  EXPECT_FALSE(translate_accelerator(table, key, 5).has_value()) << "only WM_CHAR";
}

TEST(AcceleratorTable, LoneKeyEntriesMatchTheLoneRelease) {
  const Accelerator table[] = {{AF_VIRTUALKEY | AF_LONEKEY, VK_ALT, 9}};
  QMSG press{1, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 56), MPFROM2SHORT(0, VK_ALT), 0, {0, 0}, 0};
  EXPECT_FALSE(translate_accelerator(table, press, 1).has_value());
  QMSG release = press;
  release.mp1 = MPFROMSH2CH(KC_VIRTUALKEY | KC_KEYUP | KC_LONEKEY, 1, 56);
  EXPECT_TRUE(translate_accelerator(table, release, 1).has_value());
}

}  // namespace
