// Menu popups on a real display: a hand-made menu (mnemonics, a separator, a
// disabled, a checked and an owner-drawn item, a cascade) run on a thread of
// the test and driven by XTest keys and clicks; what the screen shows of it;
// and show_menu_async with the window system's side played by this file.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/backend.h"
#include "desktop/x11/connection.h"
#include "desktop/x11/coordinates.h"
#include "desktop/x11/draw/draw_text.h"
#include "desktop/x11/draw/draw_window.h"
#include "desktop/x11/own/menu_layout.h"
#include "desktop/x11/own/menu_popup.h"
#include "png_capture.h"
#include "wait_for.h"
#include "x_session.h"
#include "xtest_injector.h"

namespace {

using namespace os2::desktop::x11;
using os2::desktop::MenuPicture;
using os2::desktop::MenuPictureItem;
using os2::desktop::PaintOp;
using x11_test::kDeadline;
using x11_test::wait_for;
namespace keycode = x11_test::keycode;

// Keys the tests press that the injector does not name (evdev code + 8).
constexpr uint8_t kLeft = 113;
constexpr uint8_t kRight = 114;
constexpr uint8_t kHome = 110;
constexpr uint8_t kEnd = 115;
constexpr uint8_t kKeypadEnter = 104;
constexpr uint8_t kM = 58;
constexpr uint8_t kP = 33;
constexpr uint8_t kQ = 24;
constexpr uint8_t kB = 56;
constexpr uint8_t kShifted = 0;  // marker: Shift held around the next key

constexpr HWND kMenu = 0x1001;
constexpr HWND kSubmenu = 0x1002;
constexpr LONG kOwnerDrawnColour = 0x00C000;  // a green no other part of a menu has

MenuPictureItem text_item(USHORT id, const char* text, USHORT attribute = 0) {
  MenuPictureItem item;
  item.id = id;
  item.style = MIS_TEXT;
  item.attribute = attribute;
  item.text = text;
  return item;
}

// Open, Save (checked), separator, Print (disabled), More (cascade), a
// green owner-drawn item, Quit.
MenuPicture sample_menu() {
  MenuPicture menu;
  menu.exists = true;
  menu.menu = kMenu;
  menu.owner = 0x2001;
  menu.items.push_back(text_item(101, "~Open\tCtrl+O"));
  menu.items.push_back(text_item(102, "~Save", MIA_CHECKED));
  MenuPictureItem separator;
  separator.style = MIS_SEPARATOR;
  menu.items.push_back(separator);
  menu.items.push_back(text_item(103, "~Print", MIA_DISABLED));
  MenuPictureItem more = text_item(104, "~More");
  more.style |= MIS_SUBMENU;
  more.submenu = kSubmenu;
  menu.items.push_back(more);
  MenuPictureItem drawn;
  drawn.id = 105;
  drawn.style = MIS_OWNERDRAW;
  drawn.width = 160;
  drawn.height = 26;
  PaintOp fill;
  fill.kind = PaintOp::Kind::fill;
  fill.rect = RECTL{0, 0, 160, 26};
  fill.color = kOwnerDrawnColour;
  fill.background = kOwnerDrawnColour;
  drawn.drawing.push_back(fill);
  menu.items.push_back(drawn);
  menu.items.push_back(text_item(106, "~Quit"));
  return menu;
}

MenuPicture sample_submenu() {
  MenuPicture menu;
  menu.exists = true;
  menu.menu = kSubmenu;
  menu.owner = 0x2001;
  menu.items.push_back(text_item(201, "~Alpha"));
  menu.items.push_back(text_item(202, "~Beta"));
  return menu;
}

MenuPicture read_sample_submenu(HWND menu) { return menu == kSubmenu ? sample_submenu() : MenuPicture{}; }

// ---------------------------------------------------------------- pure parts

TEST(MenuLabel, TildeMarksTheMnemonicAndATabTheRightPart) {
  struct Case {
    std::string text;
    std::string shown;
    std::string accelerator;
    std::string underlined;
    char32_t mnemonic;
  };
  const Case cases[] = {
      {"~Open", "Open", "", "O", U'o'},
      {"E~xit\tAlt+X", "Exit", "Alt+X", "x", U'x'},
      {"No mnemonic", "No mnemonic", "", "", 0},
      {"Use key ~presses instead releases", "Use key presses instead releases", "", "p", U'p'},
      {"~Ärger", "Ärger", "", "Ä", U'ä'},
      {"Trailing~", "Trailing", "", "", 0},
      {"~A and ~B", "A and B", "", "A", U'a'},  // the first one counts
      {"bad \xFF ~z", "bad \xEF\xBF\xBD z", "", "z", U'z'},
      // Case folds over the whole Cyrillic and Greek capitals, first and last.
      {"~Август", "Август", "", "А", U'а'},
      {"~Январь", "Январь", "", "Я", U'я'},
      {"~январь", "январь", "", "я", U'я'},
      {"~Ѐ", "Ѐ", "", "Ѐ", U'ѐ'},
      {"~Ёлка", "Ёлка", "", "Ё", U'ё'},
      {"~Џ", "Џ", "", "Џ", U'џ'},
      {"~Α", "Α", "", "Α", U'α'},
      {"~Ω", "Ω", "", "Ω", U'ω'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const menu::Label label = menu::parse_label(c.text);
    EXPECT_EQ(label.text, c.shown);
    EXPECT_EQ(label.accelerator, c.accelerator);
    EXPECT_EQ(label.text.substr(label.mnemonic_begin, label.mnemonic_end - label.mnemonic_begin), c.underlined);
    EXPECT_EQ(label.mnemonic, c.mnemonic);
  }
}

TEST(MenuNavigation, ArrowsSkipWhatCannotBeChosenAndWrap) {
  const std::vector<MenuPictureItem> items = sample_menu().items;
  using Index = std::optional<std::size_t>;
  struct Case {
    Index from;
    int step;
    Index to;
  };
  const Case cases[] = {
      {std::nullopt, 1, 0}, {std::nullopt, -1, 6}, {0, 1, 1}, {1, 1, 4},  // separator and disabled skipped
      {4, -1, 1},           {6, 1, 0},            {0, -1, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(menu::next_selectable(items, c.from, c.step), c.to)
        << "from " << (c.from ? std::to_string(*c.from) : "none") << " step " << c.step;
  }
  std::vector<MenuPictureItem> none = {items[2], items[3]};
  EXPECT_EQ(menu::next_selectable(none, std::nullopt, 1), std::nullopt);
  EXPECT_EQ(menu::next_selectable({}, std::nullopt, 1), std::nullopt);

  EXPECT_EQ(menu::find_mnemonic(items, U'S'), Index(1));
  EXPECT_EQ(menu::find_mnemonic(items, U'q'), Index(6));
  EXPECT_EQ(menu::find_mnemonic(items, U'p'), std::nullopt);  // disabled
  EXPECT_EQ(menu::find_mnemonic(items, U'z'), std::nullopt);
  EXPECT_EQ(menu::keysym_char(0x0061), U'a');
  EXPECT_EQ(menu::keysym_char(0x00c4), U'Ä');
  EXPECT_EQ(menu::keysym_char(0x01000416), U'Ж');
  EXPECT_EQ(menu::keysym_char(0xff0d), 0u);  // Return types nothing
}

TEST(MenuPlacement, FlipsAtTheScreenEdgesAndStaysOnScreen) {
  struct Case {
    const char* name;
    int x, y;
    int expected_x, expected_y;
  };
  // A 200 x 300 menu on a 1000 x 800 screen, flipping at its own corner.
  const Case cases[] = {
      {"fits", 100, 100, 100, 100},
      {"right edge: flips left", 900, 100, 700, 100},
      {"bottom: flips up", 100, 700, 100, 400},
      {"corner: both", 950, 790, 750, 490},
      {"flipped still outside: kept on screen", 150, 200, 150, 200},
  };
  for (const Case& c : cases) {
    const menu::Placement at = menu::place_popup(200, 300, c.x, c.y, c.x, c.y, 1000, 800);
    EXPECT_EQ(at.x, c.expected_x) << c.name;
    EXPECT_EQ(at.y, c.expected_y) << c.name;
  }
  const menu::Placement huge = menu::place_popup(300, 900, 50, 600, 50, 600, 1000, 800);
  EXPECT_EQ(huge.y, 0);  // taller than the screen: from its top

  // A cascade beside its parent's row, or on the parent's other side.
  const draw::Rect row{1, 28, 198, 24};
  const menu::Placement right = menu::place_cascade(150, 100, row, 100, 100, 200, 1000, 800);
  EXPECT_GT(right.x, 290);
  EXPECT_LT(right.x, 300);
  EXPECT_EQ(right.y, 100 + 24);
  const menu::Placement left = menu::place_cascade(150, 100, row, 750, 100, 200, 1000, 800);
  EXPECT_LE(left.x + 150, 755);
  const menu::Placement low = menu::place_cascade(150, 100, row, 100, 760, 200, 1000, 800);
  EXPECT_EQ(low.y, 700);  // moved up, not over its row
}

TEST(MenuLayout, RowsStackInsideTheBorderAndOwnerDrawnKeepItsHeight) {
  cairo_t* cr = draw::measuring_context();
  const MenuPicture picture = sample_menu();
  const menu::Layout layout = menu::layout_menu(cr, picture);
  cairo_destroy(cr);
  ASSERT_EQ(layout.items.size(), picture.items.size());
  EXPECT_GE(layout.width, 160 + 2);
  double y = layout.items[0].y;
  for (std::size_t i = 0; i < layout.items.size(); ++i) {
    EXPECT_EQ(layout.items[i].y, y) << i;
    EXPECT_EQ(layout.items[i].width, layout.width - 2) << i;  // every row as wide as the menu
    y += layout.items[i].height;
  }
  EXPECT_EQ(layout.items[5].height, 26);
  EXPECT_LT(layout.items[2].height, layout.items[1].height);  // a separator is a thin row
  EXPECT_LE(y, layout.height);
  EXPECT_EQ(layout.hit(layout.items[6].x + 5, layout.items[6].y + 2), std::optional<std::size_t>(6));
  EXPECT_EQ(layout.hit(-1, 5), std::nullopt);
}

TEST(MenuLayout, OwnerDrawnItemsWidenTheMenuToWhatWasDrawnWithinBounds) {
  cairo_t* cr = draw::measuring_context();
  MenuPicture picture;
  picture.exists = true;
  MenuPictureItem drawn;
  drawn.style = MIS_OWNERDRAW;
  drawn.width = 10;
  drawn.height = 25;
  PaintOp fill;
  fill.rect = RECTL{1, 0, 300, 25};  // drawn for a menu 300 wide
  drawn.drawing.push_back(fill);
  picture.items.push_back(drawn);
  EXPECT_GE(menu::layout_menu(cr, picture).width, 300);

  picture.items[0].width = 2000000000;  // wild sizes still make a window X can take
  picture.items[0].height = 2000000000;
  picture.items[0].drawing[0].rect.xRight = 2100000000;
  picture.items.push_back(picture.items[0]);
  const menu::Layout wild = menu::layout_menu(cr, picture);
  EXPECT_LE(wild.width, 32767);
  EXPECT_LE(wild.height, 32767);
  EXPECT_GT(wild.height, 0);
  cairo_destroy(cr);
}

// ---------------------------------------------------------------- on a display

class MenuTest : public x11_test::X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    if (IsSkipped()) return;
    std::string error;
    m_connection = Connection::open(error);
    ASSERT_TRUE(m_connection) << error;
    draw::install_drawn_windows(*m_connection);
    m_connection->on_connection_lost([this] { draw::wake_drawn_windows(*m_connection); });
    m_connection->start();
    m_injector = std::make_unique<x11_test::XTestInjector>(display());
    m_peer = xcb_connect(display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(m_peer), 0);
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_peer)).data->root;
  }

  void TearDown() override {
    // A menu a failed test left open is dismissed, so its thread ends.
    if (m_connection) close_menu();
    if (m_shown.valid()) m_shown.wait();
    m_connection.reset();
    m_injector.reset();
    if (m_peer != nullptr) xcb_disconnect(m_peer);
    X11Test::TearDown();
  }

  // The menu windows on screen, bottom first.
  std::vector<xcb_window_t> shown_menus() {
    std::vector<xcb_window_t> found;
    auto* tree = xcb_query_tree_reply(m_peer, xcb_query_tree(m_peer, m_root), nullptr);
    if (tree == nullptr) return found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      auto* attributes = xcb_get_window_attributes_reply(
          m_peer, xcb_get_window_attributes(m_peer, children[i]), nullptr);
      const bool candidate = attributes != nullptr && attributes->override_redirect != 0 &&
                             attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(attributes);
      if (!candidate) continue;
      // WM_CLASS read as it stands: xcb-icccm's reader runs past a value
      // without its final NUL, as other clients' windows may have.
      auto* wm_class = xcb_get_property_reply(
          m_peer, xcb_get_property(m_peer, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
      if (wm_class != nullptr) {
        const std::string value(static_cast<const char*>(xcb_get_property_value(wm_class)),
                                static_cast<std::size_t>(xcb_get_property_value_length(wm_class)));
        if (value.size() >= 6 && value.compare(value.size() - 6, 6, std::string("\0Menu\0", 6)) == 0) {
          found.push_back(children[i]);
        }
      }
      std::free(wm_class);
    }
    std::free(tree);
    return found;
  }

  struct Shown {
    xcb_window_t window = XCB_NONE;
    int x = 0, y = 0, width = 0, height = 0;
  };
  Shown geometry_of(xcb_window_t window) {
    Shown shown{window};
    auto* reply = xcb_get_geometry_reply(m_peer, xcb_get_geometry(m_peer, window), nullptr);
    if (reply != nullptr) {
      shown = {window, reply->x, reply->y, reply->width, reply->height};
      std::free(reply);
    }
    return shown;
  }

  // Waits until `count` menu windows are on screen and the topmost has been
  // drawn (its border is there): it draws only once it holds the grabs.
  Shown wait_for_menus(std::size_t count = 1) {
    Shown top;
    const bool ready = wait_for([&] {
      const std::vector<xcb_window_t> menus = shown_menus();
      if (menus.size() != count) return false;
      top = geometry_of(menus.back());
      try {
        const x11_test::Image image = x11_test::capture(m_peer, top.window);
        const uint32_t border = image.at(0, image.height / 2);
        return ((border >> 16) & 0xFF) < 0xB0 && ((border >> 8) & 0xFF) < 0xB0;  // not the bare background
      } catch (const std::exception&) {
        return false;
      }
    });
    EXPECT_TRUE(ready) << "no drawn menu (" << count << " expected, " << shown_menus().size() << " shown)";
    return top;
  }

  bool menus_gone() {
    return wait_for([&] { return shown_menus().empty(); });
  }

  void press_keys(const std::vector<uint8_t>& keys) {
    bool shifted = false;
    for (uint8_t key : keys) {
      if (key == kShifted) {
        shifted = true;
        continue;
      }
      if (shifted) m_injector->press(keycode::kShiftL);
      m_injector->tap(key);
      if (shifted) m_injector->release(keycode::kShiftL);
      shifted = false;
    }
    m_injector->sync();
  }

  void click_at(int x, int y) {
    m_injector->move(x, y);
    m_injector->button_press(1);
    m_injector->button_release(1);
    m_injector->sync();
  }
  void click_row(const Shown& shown, const draw::Rect& row) {
    click_at(shown.x + static_cast<int>(row.x + row.width / 2), shown.y + static_cast<int>(row.y + row.height / 2));
  }

  menu::Layout layout_of(const MenuPicture& picture) {
    cairo_t* cr = draw::measuring_context();
    menu::Layout layout = menu::layout_menu(cr, picture);
    cairo_destroy(cr);
    return layout;
  }

  // Runs the sample menu on a thread of its own, at (x, y).
  void show(int x = 200, int y = 150, USHORT initial_item = 0) {
    m_shown = std::async(std::launch::async, [this, x, y, initial_item] {
      return run_menu_popup(*m_connection, sample_menu(), x, y, initial_item, read_sample_submenu);
    });
  }
  std::optional<MenuChoice> choice() {
    if (m_shown.wait_for(kDeadline) != std::future_status::ready) {
      ADD_FAILURE() << "menu not closed";
      return MenuChoice{};
    }
    std::optional<MenuChoice> result = m_shown.get();
    EXPECT_TRUE(menus_gone());
    return result;
  }

  std::unique_ptr<Connection> m_connection;
  std::unique_ptr<x11_test::XTestInjector> m_injector;
  xcb_connection_t* m_peer = nullptr;
  xcb_window_t m_root = XCB_NONE;
  std::future<std::optional<MenuChoice>> m_shown;
};

using Expected = std::optional<std::pair<HWND, USHORT>>;
std::string describe(const std::optional<MenuChoice>& choice) {
  if (!choice) return "dismissed";
  return "menu " + std::to_string(choice->menu) + " item " + std::to_string(choice->id);
}
std::string describe(const Expected& expected) {
  if (!expected) return "dismissed";
  return "menu " + std::to_string(expected->first) + " item " + std::to_string(expected->second);
}
bool same(const std::optional<MenuChoice>& choice, const Expected& expected) {
  if (!choice || !expected) return !choice && !expected;
  return choice->menu == expected->first && choice->id == expected->second;
}

TEST_F(MenuTest, KeysChooseOrDismiss) {
  struct Case {
    const char* name;
    std::vector<uint8_t> keys;
    Expected expected;
    USHORT initial_item = 0;
  };
  const Expected dismissed;
  const Case cases[] = {
      {"down down enter", {keycode::kDown, keycode::kDown, keycode::kReturn}, {{kMenu, 102}}},
      {"down skips separator and disabled",
       {keycode::kDown, keycode::kDown, keycode::kDown, keycode::kDown, kKeypadEnter},
       {{kMenu, 105}}},  // Open, Save, More, the owner-drawn item
      {"up wraps to the last", {keycode::kUp, keycode::kReturn}, {{kMenu, 106}}},
      {"down wraps to the first", {kEnd, keycode::kDown, keycode::kReturn}, {{kMenu, 101}}},
      {"home", {keycode::kUp, kHome, keycode::kReturn}, {{kMenu, 101}}},
      {"mnemonic", {keycode::kS}, {{kMenu, 102}}},
      {"mnemonic with shift", {kShifted, kQ}, {{kMenu, 106}}},
      {"disabled mnemonic does nothing", {kP, keycode::kEscape}, dismissed},
      {"escape", {keycode::kEscape}, dismissed},
      {"enter without a selection does nothing", {keycode::kReturn, keycode::kEscape}, dismissed},
      {"initial item", {keycode::kReturn}, {{kMenu, 106}}, 106},
      {"initial item disabled: none", {keycode::kDown, keycode::kReturn}, {{kMenu, 101}}, 103},
      {"right opens the cascade", {kM, keycode::kReturn}, {{kSubmenu, 201}}},
      {"right and down in the cascade",
       {keycode::kUp, keycode::kUp, keycode::kUp, kRight, keycode::kDown, keycode::kReturn},
       {{kSubmenu, 202}}},
      {"mnemonic in the cascade", {kM, kB}, {{kSubmenu, 202}}},
      {"escape closes only the cascade", {kM, keycode::kEscape, keycode::kUp, keycode::kReturn}, {{kMenu, 102}}},
      {"left closes the cascade", {kM, kLeft, keycode::kDown, keycode::kReturn}, {{kMenu, 105}}},
      {"escape twice", {kM, keycode::kEscape, keycode::kEscape}, dismissed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show(200, 150, c.initial_item);
    if (wait_for_menus().window == XCB_NONE) return;
    press_keys(c.keys);
    const std::optional<MenuChoice> got = choice();
    EXPECT_TRUE(same(got, c.expected)) << describe(got) << " instead of " << describe(c.expected);
  }
}

TEST_F(MenuTest, ClicksChooseOrDismiss) {
  const menu::Layout layout = layout_of(sample_menu());
  const Expected dismissed;
  struct Case {
    const char* name;
    std::size_t row;  // clicked; past the rows: outside the menu
    std::vector<uint8_t> keys_after;
    Expected expected;
  };
  const Case cases[] = {
      {"click on an item", 0, {}, {{kMenu, 101}}},
      {"click on the owner-drawn item", 5, {}, {{kMenu, 105}}},
      {"click on a disabled item does nothing", 3, {keycode::kEscape}, dismissed},
      {"click on the separator does nothing", 2, {keycode::kEscape}, dismissed},
      {"click outside dismisses", 99, {}, dismissed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show();
    const Shown shown = wait_for_menus();
    if (shown.window == XCB_NONE) return;
    if (c.row < layout.items.size()) {
      click_row(shown, layout.items[c.row]);
    } else {
      click_at(shown.x + shown.width + 40, shown.y + 10);
    }
    press_keys(c.keys_after);
    const std::optional<MenuChoice> got = choice();
    EXPECT_TRUE(same(got, c.expected)) << describe(got) << " instead of " << describe(c.expected);
  }

  SCOPED_TRACE("click on the cascade's item");
  show();
  const Shown shown = wait_for_menus();
  ASSERT_NE(shown.window, XCB_NONE);
  click_row(shown, layout.items[4]);
  const Shown cascade = wait_for_menus(2);
  ASSERT_NE(cascade.window, XCB_NONE);
  EXPECT_GE(cascade.x, shown.x + shown.width - 5);  // beside the menu, level with its row
  EXPECT_EQ(cascade.y, shown.y + static_cast<int>(layout.items[4].y) - 4);
  click_row(cascade, layout_of(sample_submenu()).items[1]);
  const std::optional<MenuChoice> got = choice();
  EXPECT_TRUE(same(got, Expected{{kSubmenu, 202}})) << describe(got);
}

TEST_F(MenuTest, PointerOverASubmenuRowOpensItsCascadeAndOtherRowsCloseIt) {
  const menu::Layout layout = layout_of(sample_menu());
  const auto move_to = [&](const Shown& shown, const draw::Rect& row) {
    m_injector->move(shown.x + static_cast<int>(row.x + row.width / 2), shown.y + static_cast<int>(row.y + row.height / 2));
    m_injector->sync();
  };
  show();
  const Shown shown = wait_for_menus();
  ASSERT_NE(shown.window, XCB_NONE);
  move_to(shown, layout.items[4]);
  ASSERT_NE(wait_for_menus(2).window, XCB_NONE);
  move_to(shown, layout.items[0]);  // another row of the parent
  ASSERT_NE(wait_for_menus(1).window, XCB_NONE);
  move_to(shown, layout.items[4]);
  const Shown cascade = wait_for_menus(2);
  ASSERT_NE(cascade.window, XCB_NONE);
  click_row(cascade, layout_of(sample_submenu()).items[0]);
  const std::optional<MenuChoice> got = choice();
  EXPECT_TRUE(same(got, Expected{{kSubmenu, 201}})) << describe(got);
}

TEST_F(MenuTest, ReleaseOfTheOpeningPressDoesNotChoose) {
  const menu::Layout layout = layout_of(sample_menu());
  const draw::Rect& open = layout.items[0];
  // The button goes down on a window of the process (as on a frame's menu
  // button), right where the menu will open over it; the process then holds
  // the pointer until the release, and the menu takes that grab over.
  const int x = 300;
  const int y = 200;
  xcb_connection_t* own = m_connection->xcb();
  const xcb_window_t button = xcb_generate_id(own);
  const uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE};
  xcb_create_window(own, XCB_COPY_FROM_PARENT, button, m_connection->root(), x - 50, y - 50, 100, 100, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                    values);
  xcb_map_window(own, button);
  m_connection->flush();
  ASSERT_TRUE(wait_for([&] {
    auto* attributes = xcb_get_window_attributes_reply(m_peer, xcb_get_window_attributes(m_peer, button), nullptr);
    const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
  }));
  m_injector->move(x, y);
  m_injector->button_press(1);
  m_injector->sync();
  show(x - static_cast<int>(open.x + 10), y - static_cast<int>(open.y + open.height / 2));
  ASSERT_NE(wait_for_menus().window, XCB_NONE);
  m_injector->button_release(1);
  m_injector->sync();
  press_keys({keycode::kDown, keycode::kDown, keycode::kReturn});  // still open, nothing selected yet
  const std::optional<MenuChoice> got = choice();
  EXPECT_TRUE(same(got, Expected{{kMenu, 102}})) << describe(got);
  xcb_destroy_window(own, button);
  m_connection->flush();
}

TEST_F(MenuTest, MenuFlipsAtTheScreenCorner) {
  const menu::Layout layout = layout_of(sample_menu());
  show(session().width() - 10, session().height() - 10);
  const Shown shown = wait_for_menus();
  ASSERT_NE(shown.window, XCB_NONE);
  EXPECT_EQ(shown.width, layout.width);
  EXPECT_EQ(shown.height, layout.height);
  EXPECT_EQ(shown.x, session().width() - 10 - layout.width);
  EXPECT_EQ(shown.y, session().height() - 10 - layout.height);
  press_keys({keycode::kEscape});
  EXPECT_FALSE(choice().has_value());
}

TEST_F(MenuTest, ScreenShowsCheckMarkOwnerDrawnFillAndHighlight) {
  const menu::Layout layout = layout_of(sample_menu());
  show(200, 150, 101);  // Open highlighted
  const Shown shown = wait_for_menus();
  ASSERT_NE(shown.window, XCB_NONE);
  x11_test::Image image;
  const auto count = [&](const draw::Rect& area, auto wanted) {
    int found = 0;
    for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.height); ++y) {
      for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width); ++x) {
        if (wanted(image.at(x, y))) ++found;
      }
    }
    return found;
  };
  const auto channel = [](uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); };
  const auto dark = [&](uint32_t p) { return channel(p, 16) < 0x60 && channel(p, 8) < 0x60 && channel(p, 0) < 0x60; };
  const auto green = [&](uint32_t p) { return channel(p, 16) < 0x20 && channel(p, 8) > 0xA0 && channel(p, 0) < 0x20; };
  const auto selection = [&](uint32_t p) { return channel(p, 0) > 0x90 && channel(p, 16) < 0x50; };  // palette blue
  const draw::Rect save = layout.items[1];
  const draw::Rect check_column{save.x + 4, save.y + 2, 18, save.height - 4};
  const draw::Rect drawn{layout.items[5].x, layout.items[5].y, 160, 26};  // what the owner filled
  const bool painted = wait_for([&] {
    image = x11_test::capture(m_peer, shown.window);
    return count(check_column, dark) >= 6 && count(drawn, green) >= drawn.width * drawn.height * 0.9 &&
           count(layout.items[0], selection) >= layout.items[0].width * layout.items[0].height / 2;
  });
  x11_test::write_png(image, "x11-menu.png");  // beside the test, for a person to look at
  EXPECT_TRUE(painted) << "check mark pixels " << count(check_column, dark) << ", green pixels "
                       << count(drawn, green) << ", highlight pixels " << count(layout.items[0], selection);
  // No check mark where there is none.
  EXPECT_EQ(count({layout.items[6].x + 4, layout.items[6].y + 2, 18, layout.items[6].height - 4}, dark), 0);
  press_keys({kM});  // the cascade, for the picture of both
  const Shown cascade = wait_for_menus(2);
  if (cascade.window != XCB_NONE) {
    const int left = std::min(shown.x, cascade.x);
    const int right = std::max(shown.x + shown.width, cascade.x + cascade.width);
    const x11_test::Image screen = x11_test::capture(m_peer, m_root);
    x11_test::Image both;
    both.width = right - left + 20;
    both.height = shown.height + 20;
    for (int y = 0; y < both.height; ++y) {
      for (int x = 0; x < both.width; ++x) both.pixels.push_back(screen.at(left - 10 + x, shown.y - 10 + y));
    }
    x11_test::write_png(both, "x11-menu-cascade.png");
  }
  press_keys({keycode::kEscape, keycode::kEscape});
  EXPECT_FALSE(choice().has_value());
}

TEST_F(MenuTest, AMenuThatIsItsOwnSubmenuOpensABoundedCascade) {
  MenuPicture looped;
  looped.exists = true;
  looped.menu = kSubmenu;
  MenuPictureItem again = text_item(301, "~Again");
  again.style |= MIS_SUBMENU;
  again.submenu = kSubmenu;
  looped.items.push_back(again);
  m_shown = std::async(std::launch::async, [&] {
    return run_menu_popup(*m_connection, looped, 100, 100, 301, [&](HWND) { return looped; });
  });
  ASSERT_NE(wait_for_menus().window, XCB_NONE);
  press_keys(std::vector<uint8_t>(20, kRight));
  ASSERT_NE(wait_for_menus(16).window, XCB_NONE);
  press_keys(std::vector<uint8_t>(16, keycode::kEscape));
  EXPECT_FALSE(choice().has_value());
}

TEST_F(MenuTest, MenuIsDismissedWhenTheDisplayGoesAway) {
  show();
  ASSERT_NE(wait_for_menus().window, XCB_NONE);
  ASSERT_EQ(::kill(session().server_pid(), SIGTERM), 0);
  ASSERT_EQ(m_shown.wait_for(kDeadline), std::future_status::ready);
  EXPECT_FALSE(m_shown.get().has_value());
}

// ---------------------------------------------------------------- show_menu_async

// The window system's side of show_menu_async, played here: the menus it
// reads and the choices handed back.
struct FakeWindowSystem {
  std::mutex mutex;
  std::condition_variable chosen;
  std::vector<std::pair<HWND, USHORT>> choices;
};
FakeWindowSystem& fake() {
  static FakeWindowSystem* instance = new FakeWindowSystem;  // a menu's thread may hand a choice over late
  return *instance;
}

class ShowMenuTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    std::lock_guard lock(fake().mutex);
    fake().choices.clear();
  }
  std::vector<std::pair<HWND, USHORT>> wait_for_choices(std::size_t count) {
    std::unique_lock lock(fake().mutex);
    EXPECT_TRUE(fake().chosen.wait_for(lock, kDeadline, [&] { return fake().choices.size() >= count; }));
    return fake().choices;
  }
  std::vector<std::pair<HWND, USHORT>> choices_now() {
    std::lock_guard lock(fake().mutex);
    return fake().choices;
  }
};

TEST_F(ShowMenuTest, ShowsAtTheDesktopPositionAndHandsTheChoiceBack) {
  // Desktop (150, height - 1 - 120) is X (150, 120): the origin is bottom left.
  show_menu_async(*m_connection, kMenu, POINTL{150, session().height() - 1 - 120}, 0);
  const Shown shown = wait_for_menus();
  ASSERT_NE(shown.window, XCB_NONE);
  EXPECT_EQ(shown.x, 150);
  EXPECT_EQ(shown.y, 120);
  press_keys({kM, keycode::kDown, keycode::kReturn});
  EXPECT_EQ(wait_for_choices(1), (std::vector<std::pair<HWND, USHORT>>{{kSubmenu, 202}}));
  EXPECT_TRUE(menus_gone());
}

TEST_F(ShowMenuTest, ANewMenuClosesTheOpenOneWithoutAChoice) {
  show_menu_async(*m_connection, kMenu, POINTL{100, 900}, 101);
  const Shown first = wait_for_menus();
  ASSERT_NE(first.window, XCB_NONE);
  show_menu_async(*m_connection, kSubmenu, POINTL{500, 900}, 0);  // replaces it
  Shown second;
  ASSERT_TRUE(wait_for([&] {
    const std::vector<xcb_window_t> menus = shown_menus();
    if (menus.size() != 1 || menus[0] == first.window) return false;
    second = geometry_of(menus[0]);
    return true;
  }));
  EXPECT_EQ(second.x, 500);
  EXPECT_EQ(wait_for_menus().window, second.window);
  press_keys({kB});
  EXPECT_EQ(wait_for_choices(1), (std::vector<std::pair<HWND, USHORT>>{{kSubmenu, 202}}));

  // And one shown from the test's own thread replaces one of show_menu_async.
  show_menu_async(*m_connection, kMenu, POINTL{100, 900}, 0);
  ASSERT_NE(wait_for_menus().window, XCB_NONE);
  show(600, 300);
  ASSERT_TRUE(wait_for([&] {
    const std::vector<xcb_window_t> menus = shown_menus();
    return menus.size() == 1 && geometry_of(menus[0]).x == 600;
  }));
  ASSERT_NE(wait_for_menus().window, XCB_NONE);
  press_keys({keycode::kEscape});
  EXPECT_FALSE(choice().has_value());

  // close_menu dismisses without a choice.
  show_menu_async(*m_connection, kMenu, POINTL{100, 900}, 101);
  ASSERT_NE(wait_for_menus().window, XCB_NONE);
  close_menu();
  EXPECT_TRUE(menus_gone());
  EXPECT_EQ(choices_now().size(), 1u);
}

}  // namespace

namespace os2::pm {

os2::desktop::MenuPicture menu_picture(HWND menu) {
  if (menu == kMenu) return sample_menu();
  return read_sample_submenu(menu);
}

bool choose_menu_item(HWND menu, USHORT id) {
  {
    std::lock_guard lock(fake().mutex);
    fake().choices.emplace_back(menu, id);
  }
  fake().chosen.notify_all();
  return true;
}

}  // namespace os2::pm
