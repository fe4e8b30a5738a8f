#include "pm/menu_template.h"

#include <os2/pm.h>

#include <array>

#include "pm/resource_text.h"

namespace os2::pm {
namespace {

constexpr std::array kStyleNames = {
    NamedValue{"MIS_TEXT", MIS_TEXT},
    NamedValue{"MIS_BITMAP", MIS_BITMAP},
    NamedValue{"MIS_SEPARATOR", MIS_SEPARATOR},
    NamedValue{"MIS_OWNERDRAW", MIS_OWNERDRAW},
    NamedValue{"MIS_SUBMENU", MIS_SUBMENU},
    NamedValue{"MIS_MULTMENU", MIS_MULTMENU},
    NamedValue{"MIS_SYSCOMMAND", MIS_SYSCOMMAND},
    NamedValue{"MIS_HELP", MIS_HELP},
    NamedValue{"MIS_STATIC", MIS_STATIC},
    NamedValue{"MIS_BUTTONSEPARATOR", MIS_BUTTONSEPARATOR},
    NamedValue{"MIS_BREAK", MIS_BREAK},
    NamedValue{"MIS_BREAKSEPARATOR", MIS_BREAKSEPARATOR},
};

constexpr std::array kAttributeNames = {
    NamedValue{"MIA_NODISMISS", MIA_NODISMISS},
    NamedValue{"MIA_FRAMED", MIA_FRAMED},
    NamedValue{"MIA_CHECKED", MIA_CHECKED},
    NamedValue{"MIA_DISABLED", MIA_DISABLED},
    NamedValue{"MIA_HILITED", MIA_HILITED},
};

// Menus nest rarely more than two levels; the limit keeps a hostile template
// from exhausting the stack.
constexpr size_t kMaxDepth = 16;

constexpr std::string_view kMissingEnd = "missing END";

std::string at_line(int number, std::string_view what) {
  return "line " + std::to_string(number) + ": " + std::string(what);
}

class Parser {
 public:
  explicit Parser(std::string_view text) : m_lines(resource_lines(text)) {}

  MenuTemplate run() {
    MenuTemplate result;
    result.items = items(0, result.error);
    if (result.error.empty() && m_next < m_lines.size()) {
      result.error = at_line(m_lines[m_next].number, "END without BEGIN");
    }
    if (!result.error.empty()) result.items.clear();
    return result;
  }

 private:
  // Reads items until END (depth > 0) or the end of the text (depth 0).
  std::vector<MenuTemplateItem> items(size_t depth, std::string& error) {
    std::vector<MenuTemplateItem> list;
    while (error.empty() && m_next < m_lines.size()) {
      const ResourceLine& line = m_lines[m_next];
      LineCursor cursor(line.text);
      std::string_view keyword = cursor.word();
      if (keyword == "END" && cursor.at_end()) {
        if (depth == 0) return list;  // reported by run()
        ++m_next;
        return list;
      }
      ++m_next;
      bool submenu = keyword == "SUBMENU";
      if (!submenu && keyword != "MENUITEM") {
        error = at_line(line.number, "expected MENUITEM, SUBMENU or END");
        break;
      }
      MenuTemplateItem item;
      if (!read_item(cursor, item)) {
        error = at_line(line.number, "expected \"text\", id, styles, attributes");
        break;
      }
      if (submenu) {
        item.style |= MIS_SUBMENU;
        if (m_next >= m_lines.size() || trim(m_lines[m_next].text) != "BEGIN") {
          error = at_line(line.number, "SUBMENU without BEGIN");
          break;
        }
        if (depth + 1 >= kMaxDepth) {
          error = at_line(line.number, "menus nested too deeply");
          break;
        }
        int begin_line = m_lines[m_next].number;
        ++m_next;
        item.submenu = items(depth + 1, error);
        if (error == kMissingEnd) error = at_line(begin_line, "BEGIN without END");
      }
      list.push_back(std::move(item));
    }
    if (error.empty() && depth > 0) error = kMissingEnd;
    return list;
  }

  static bool read_item(LineCursor& cursor, MenuTemplateItem& item) {
    std::optional<std::string> text = cursor.quoted();
    if (!text || !cursor.take(',')) return false;
    std::optional<ULONG> id = parse_number(cursor.field(), 0xFFFF);
    if (!id || !cursor.take(',')) return false;
    std::optional<ULONG> style = parse_flags(cursor.field(), kStyleNames);
    if (!style || *style > 0xFFFF || !cursor.take(',')) return false;
    std::optional<ULONG> attribute = parse_flags(cursor.field(), kAttributeNames);
    if (!attribute || *attribute > 0xFFFF || !cursor.at_end()) return false;
    item.text = std::move(*text);
    item.id = static_cast<USHORT>(*id);
    item.style = static_cast<USHORT>(*style);
    item.attribute = static_cast<USHORT>(*attribute);
    return true;
  }

  std::vector<ResourceLine> m_lines;
  size_t m_next = 0;
};

}  // namespace

MenuTemplate parse_menu_template(std::string_view text) { return Parser(text).run(); }

}  // namespace os2::pm
