// The menu template of an RT_MENU resource: items in menu order, each with
// its pull-down items when it opens one.
#pragma once

#include <os2/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace os2::pm {

struct MenuTemplateItem {
  std::string text;
  USHORT id = 0;
  USHORT style = 0;
  USHORT attribute = 0;
  std::vector<MenuTemplateItem> submenu;  // items of the pull-down (MIS_SUBMENU)
};

struct MenuTemplate {
  std::vector<MenuTemplateItem> items;
  std::string error;  // empty when the text was read completely
  bool ok() const { return error.empty(); }
};

MenuTemplate parse_menu_template(std::string_view text);

}  // namespace os2::pm
