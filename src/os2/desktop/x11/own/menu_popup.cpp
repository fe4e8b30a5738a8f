#include "desktop/x11/own/menu_popup.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/backend.h"
#include "desktop/x11/coordinates.h"
#include "desktop/x11/draw/draw_window.h"
#include "desktop/x11/own/menu_layout.h"

namespace os2::desktop::x11 {
namespace {

constexpr const char* kWindowClass = "Menu";

// A grab fails while another client still holds the pointer (the button
// that opened the menu is still down on its window): asked again this often,
// this many times, before the menu makes do with the keyboard focus.
constexpr auto kGrabRetry = std::chrono::milliseconds(10);
constexpr int kGrabAttempts = 100;

// The pointer has to move this far (or press inside the menu) before a
// button release chooses: the release of the press that opened the menu
// must not choose what happens to lie under it.
constexpr int kDragDistance = 3;

// Cascades open at most this deep (a menu that is its own submenu would
// otherwise open window after window).
constexpr std::size_t kMaxLevels = 16;

// The cancel token of one menu: another menu starting, or close_menu(),
// dismisses it through its window's wake-up.
class MenuRun {
 public:
  void cancel() {
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_window != nullptr) m_window->wake();
  }
  bool cancelled() {
    std::lock_guard lock(m_mutex);
    return m_cancelled;
  }
  // The window that cancel() wakes from now on; false when already cancelled.
  bool attach(draw::DrawnWindow* window) {
    std::lock_guard lock(m_mutex);
    if (m_cancelled) return false;
    m_window = window;
    return true;
  }
  void detach() {
    std::lock_guard lock(m_mutex);
    m_window = nullptr;
  }

 private:
  std::mutex m_mutex;
  bool m_cancelled = false;
  draw::DrawnWindow* m_window = nullptr;
};

// The process's menus take turns: the newest one registered is the current
// one and dismisses the others; it waits until the one shown is gone.
struct Turns {
  std::mutex mutex;
  std::condition_variable changed;
  std::shared_ptr<MenuRun> current;
  bool busy = false;  // a menu is being read or shown
};
Turns& turns() {
  static Turns* instance = new Turns;  // never destroyed: a menu's thread may outlive static destruction
  return *instance;
}

// Makes a new menu the current one, dismissing the one before. Does not wait.
std::shared_ptr<MenuRun> register_turn() {
  auto run = std::make_shared<MenuRun>();
  Turns& all = turns();
  std::lock_guard lock(all.mutex);
  if (all.current) all.current->cancel();
  all.current = run;
  all.changed.notify_all();
  return run;
}

// Waits until no other menu is shown; false when the menu was dismissed
// meanwhile (a newer one came).
bool wait_turn(MenuRun& run) {
  Turns& all = turns();
  std::unique_lock lock(all.mutex);
  all.changed.wait(lock, [&] { return !all.busy || run.cancelled(); });
  if (run.cancelled()) return false;
  all.busy = true;
  return true;
}

void end_turn(const std::shared_ptr<MenuRun>& run) {
  Turns& all = turns();
  std::lock_guard lock(all.mutex);
  all.busy = false;
  if (all.current == run) all.current.reset();
  all.changed.notify_all();
}

// One open menu with its cascade, run on the calling thread. Every popup
// window's events come through the first popup's queue (it also holds the
// grabs), so one loop serves them all in order.
class MenuSession {
 public:
  MenuSession(Connection& connection, MenuRun& run, const std::function<MenuPicture(HWND)>& read_submenu)
      : m_connection(connection), m_run(run), m_read_submenu(read_submenu) {}

  ~MenuSession() { close(); }
  MenuSession(const MenuSession&) = delete;
  MenuSession& operator=(const MenuSession&) = delete;

  std::optional<MenuChoice> run(const MenuPicture& menu, int x, int y, USHORT initial_item) {
    open_level(menu, [&](int width, int height) {
      return menu::place_popup(width, height, x, y, x, y, m_connection.screen_width(), m_connection.screen_height());
    });
    if (!m_run.attach(m_levels.front()->window.get())) return std::nullopt;
    // The first picture is drawn only after the grabs are settled (the map's
    // exposure waits in the queue), so a menu on screen already answers keys.
    grab();
    start_pointer();
    Level& root = *m_levels.front();
    for (std::size_t i = 0; i < root.picture.items.size(); ++i) {
      if (initial_item != 0 && root.picture.items[i].id == initial_item && menu::selectable(root.picture.items[i])) {
        root.selected = i;
        break;
      }
    }
    while (!m_done) {
      const std::optional<draw::Event> event = root.window->next_event();
      if (!event) {
        if (root.window->lost() || m_run.cancelled()) break;
        continue;
      }
      handle(*event);
    }
    m_run.detach();  // before the window goes
    const std::optional<MenuChoice> choice = m_choice;
    close();
    return choice;
  }

 private:
  struct Level {
    MenuPicture picture;
    menu::Layout layout;
    std::unique_ptr<draw::DrawnWindow> window;
    int x = 0;
    int y = 0;
    std::optional<std::size_t> selected;
  };

  template <class Place>
  void open_level(const MenuPicture& picture, Place place) {
    auto level = std::make_unique<Level>();
    level->picture = picture;
    cairo_t* cr = draw::measuring_context();
    level->layout = menu::layout_menu(cr, level->picture);
    cairo_destroy(cr);
    draw::DrawnWindow::Options options;
    options.title = "Menu";
    options.width = level->layout.width;
    options.height = level->layout.height;
    options.kind = draw::DrawnWindow::Kind::normal;
    options.window_class = kWindowClass;
    options.popup = true;
    options.events_to = m_levels.empty() ? nullptr : m_levels.front()->window.get();
    level->window = std::make_unique<draw::DrawnWindow>(m_connection, options);
    const menu::Placement at = place(level->layout.width, level->layout.height);
    level->x = at.x;
    level->y = at.y;
    level->window->show_at(at.x, at.y);
    m_levels.push_back(std::move(level));
  }

  // Opens the submenu of an item of the level; keyboard: its first item
  // selected, as a person moving with the arrows expects.
  void open_child(std::size_t level_index, std::size_t item, bool keyboard) {
    close_above(level_index);
    Level& parent = *m_levels[level_index];
    const MenuPictureItem& entry = parent.picture.items[item];
    if (entry.submenu == NULLHANDLE || !menu::selectable(entry)) return;
    parent.selected = item;
    paint(parent);
    if (m_levels.size() >= kMaxLevels) return;
    MenuPicture picture = m_read_submenu(entry.submenu);
    if (!picture.exists || picture.items.empty()) return;
    if (picture.menu == NULLHANDLE) picture.menu = entry.submenu;
    const draw::Rect row = parent.layout.items[item];
    open_level(picture, [&](int width, int height) {
      return menu::place_cascade(width, height, row, parent.x, parent.y, parent.layout.width,
                                 m_connection.screen_width(), m_connection.screen_height());
    });
    Level& child = *m_levels.back();
    if (keyboard) child.selected = menu::next_selectable(child.picture.items, std::nullopt, 1);
  }

  // Closes every cascade above the level.
  void close_above(std::size_t level_index) {
    while (m_levels.size() > level_index + 1) m_levels.pop_back();
    xcb_flush(m_connection.xcb());
  }

  void grab() {
    xcb_connection_t* xcb = m_connection.xcb();
    const xcb_window_t window = m_levels.front()->window->id();
    constexpr std::uint16_t kPointerEvents =
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
    for (int attempt = 0; attempt < kGrabAttempts && !(m_pointer_grabbed && m_keyboard_grabbed); ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(kGrabRetry);
      bool retry = false;
      if (!m_pointer_grabbed) {
        // owner_events false: every pointer event is the first popup's, with
        // the root position telling where it happened.
        auto* reply = xcb_grab_pointer_reply(
            xcb,
            xcb_grab_pointer(xcb, 0, window, kPointerEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                             XCB_NONE, XCB_CURRENT_TIME),
            nullptr);
        m_pointer_grabbed = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
        retry = retry || (reply != nullptr && (reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED ||
                                               reply->status == XCB_GRAB_STATUS_FROZEN));
        std::free(reply);
      }
      if (!m_keyboard_grabbed) {
        auto* reply = xcb_grab_keyboard_reply(
            xcb, xcb_grab_keyboard(xcb, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        m_keyboard_grabbed = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
        retry = retry || (reply != nullptr && (reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED ||
                                               reply->status == XCB_GRAB_STATUS_FROZEN));
        std::free(reply);
      }
      if (!retry) break;
    }
    if (!m_keyboard_grabbed) {
      // Without the keyboard the menu takes the focus, and leaves when the
      // focus goes elsewhere (a click on another window).
      auto* focus = xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr);
      m_previous_focus = focus != nullptr ? focus->focus : XCB_NONE;
      std::free(focus);
      xcb_set_input_focus(xcb, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
      m_took_focus = true;
    }
    xcb_flush(xcb);
  }

  void start_pointer() {
    xcb_connection_t* xcb = m_connection.xcb();
    auto* reply = xcb_query_pointer_reply(xcb, xcb_query_pointer(xcb, m_connection.root()), nullptr);
    if (reply != nullptr) {
      m_start_x = reply->root_x;
      m_start_y = reply->root_y;
    } else {
      m_released_armed = true;
    }
    std::free(reply);
  }

  void close() {
    if (m_levels.empty()) return;
    xcb_connection_t* xcb = m_connection.xcb();
    if (m_pointer_grabbed) xcb_ungrab_pointer(xcb, XCB_CURRENT_TIME);
    if (m_keyboard_grabbed) xcb_ungrab_keyboard(xcb, XCB_CURRENT_TIME);
    m_pointer_grabbed = m_keyboard_grabbed = false;
    if (m_took_focus && m_previous_focus != XCB_NONE) {
      // Back to where it was; a window gone meanwhile makes an error that
      // nobody waits for.
      xcb_set_input_focus(xcb, XCB_INPUT_FOCUS_POINTER_ROOT, m_previous_focus, XCB_CURRENT_TIME);
    }
    m_took_focus = false;
    while (!m_levels.empty()) m_levels.pop_back();  // cascades first: they queue on the first
    xcb_flush(xcb);
  }

  // The level and item under a root position, innermost level first.
  struct Hit {
    std::size_t level;
    std::optional<std::size_t> item;
  };
  std::optional<Hit> hit(int root_x, int root_y) const {
    for (std::size_t i = m_levels.size(); i-- > 0;) {
      const Level& level = *m_levels[i];
      const double x = root_x - level.x;
      const double y = root_y - level.y;
      if (x < 0 || y < 0 || x >= level.layout.width || y >= level.layout.height) continue;
      return Hit{i, level.layout.hit(x, y)};
    }
    return std::nullopt;
  }

  Level* level_of_window(xcb_window_t window) {
    for (const std::unique_ptr<Level>& level : m_levels) {
      if (level->window->id() == window) return level.get();
    }
    return nullptr;
  }

  void handle(const draw::Event& event) {
    switch (event.type()) {
      case XCB_EXPOSE: {
        const auto& expose = event.as<xcb_expose_event_t>();
        if (Level* level = level_of_window(expose.window); level != nullptr && expose.count == 0) paint(*level);
        break;
      }
      case XCB_KEY_PRESS: key(m_levels.front()->window->keysym(event.as<xcb_key_press_event_t>())); break;
      case XCB_BUTTON_PRESS: {
        const auto& press = event.as<xcb_button_press_event_t>();
        if (press.detail > XCB_BUTTON_INDEX_3) break;  // the wheel
        const std::optional<Hit> where = hit(press.root_x, press.root_y);
        if (!where) {
          dismiss();  // a press outside every popup
          break;
        }
        m_released_armed = true;
        if (where->item) pointed_at(where->level, *where->item);
        break;
      }
      case XCB_BUTTON_RELEASE: {
        const auto& release = event.as<xcb_button_release_event_t>();
        if (release.detail > XCB_BUTTON_INDEX_3 || !m_released_armed) break;
        const std::optional<Hit> where = hit(release.root_x, release.root_y);
        if (!where || !where->item) break;
        const MenuPictureItem& item = m_levels[where->level]->picture.items[*where->item];
        if (!menu::selectable(item)) break;
        if (menu::has_submenu(item)) {
          pointed_at(where->level, *where->item);
        } else {
          choose(where->level, *where->item);
        }
        break;
      }
      case XCB_MOTION_NOTIFY: {
        const auto& motion = event.as<xcb_motion_notify_event_t>();
        if (std::abs(motion.root_x - m_start_x) > kDragDistance || std::abs(motion.root_y - m_start_y) > kDragDistance) {
          m_released_armed = true;
        }
        const std::optional<Hit> where = hit(motion.root_x, motion.root_y);
        if (where) moved_over(where->level, where->item);
        break;
      }
      case XCB_FOCUS_OUT: {
        const auto& focus = event.as<xcb_focus_out_event_t>();
        if (m_took_focus && focus.mode == XCB_NOTIFY_MODE_NORMAL && focus.detail != XCB_NOTIFY_DETAIL_INFERIOR &&
            focus.event == m_levels.front()->window->id()) {
          dismiss();
        }
        break;
      }
      default: break;
    }
  }

  // The pointer over a row (or a level's empty edge): highlights it, opens
  // its cascade, and closes cascades of other rows.
  void moved_over(std::size_t level_index, std::optional<std::size_t> item) {
    Level& level = *m_levels[level_index];
    if (level_index + 1 < m_levels.size()) {
      if (item == level.selected || !item) return;  // still on the row whose cascade is open
      close_above(level_index);
    }
    const std::optional<std::size_t> shown =
        item && menu::selectable(level.picture.items[*item]) ? item : std::nullopt;
    if (shown == level.selected) return;  // also a row whose cascade could not be read
    if (shown && menu::has_submenu(level.picture.items[*shown])) {
      open_child(level_index, *shown, false);
      return;
    }
    level.selected = shown;
    paint(level);
  }

  // A press on a row: highlights it, opening its cascade.
  void pointed_at(std::size_t level_index, std::size_t item) {
    Level& level = *m_levels[level_index];
    const MenuPictureItem& entry = level.picture.items[item];
    if (!menu::selectable(entry)) return;
    if (menu::has_submenu(entry)) {
      if (level_index + 1 < m_levels.size() && level.selected == item) return;  // already open
      open_child(level_index, item, false);
      return;
    }
    close_above(level_index);
    level.selected = item;
    paint(level);
  }

  void key(xcb_keysym_t symbol) {
    const std::size_t top_index = m_levels.size() - 1;
    Level& top = *m_levels.back();
    const std::vector<MenuPictureItem>& items = top.picture.items;
    std::optional<std::size_t> target = top.selected;
    switch (symbol) {
      case keysym::kUp:
      case keysym::kKeypadUp: target = menu::next_selectable(items, top.selected, -1); break;
      case keysym::kDown:
      case keysym::kKeypadDown: target = menu::next_selectable(items, top.selected, 1); break;
      case keysym::kHome:
      case keysym::kKeypadHome: target = menu::next_selectable(items, std::nullopt, 1); break;
      case keysym::kEnd:
      case keysym::kKeypadEnd: target = menu::next_selectable(items, std::nullopt, -1); break;
      case keysym::kRight:
      case keysym::kKeypadRight:
        if (top.selected && menu::has_submenu(items[*top.selected])) open_child(top_index, *top.selected, true);
        return;
      case keysym::kLeft:
      case keysym::kKeypadLeft:
        if (top_index > 0) close_above(top_index - 1);
        return;
      case keysym::kEscape:
        if (top_index > 0) {
          close_above(top_index - 1);
        } else {
          dismiss();
        }
        return;
      case keysym::kReturn:
      case keysym::kKeypadEnter:
        if (top.selected) activate(top_index, *top.selected);
        return;
      default: {
        const char32_t typed = menu::keysym_char(symbol);
        if (typed == 0) return;
        if (const std::optional<std::size_t> found = menu::find_mnemonic(items, typed)) activate(top_index, *found);
        return;
      }
    }
    if (target != top.selected) {
      top.selected = target;
      paint(top);
    }
  }

  // Enter or a mnemonic on a row: its cascade opens, or it is chosen.
  void activate(std::size_t level_index, std::size_t item) {
    const MenuPictureItem& entry = m_levels[level_index]->picture.items[item];
    if (!menu::selectable(entry)) return;
    if (menu::has_submenu(entry)) {
      open_child(level_index, item, true);
    } else {
      choose(level_index, item);
    }
  }

  void choose(std::size_t level_index, std::size_t item) {
    const Level& level = *m_levels[level_index];
    const MenuPictureItem& entry = level.picture.items[item];
    if (!menu::selectable(entry) || menu::has_submenu(entry)) return;
    m_choice = MenuChoice{level.picture.menu, entry.id};
    m_done = true;
  }

  void dismiss() {
    m_choice.reset();
    m_done = true;
  }

  void paint(Level& level) {
    cairo_t* cr = level.window->begin_paint();
    menu::paint_menu(cr, level.picture, level.layout, level.selected);
    level.window->end_paint();
  }

  Connection& m_connection;
  MenuRun& m_run;
  const std::function<MenuPicture(HWND)>& m_read_submenu;
  std::vector<std::unique_ptr<Level>> m_levels;  // the first popup, then its open cascade
  bool m_pointer_grabbed = false;
  bool m_keyboard_grabbed = false;
  bool m_took_focus = false;
  xcb_window_t m_previous_focus = XCB_NONE;
  int m_start_x = 0;
  int m_start_y = 0;
  bool m_released_armed = false;
  bool m_done = false;
  std::optional<MenuChoice> m_choice;
};

std::optional<MenuChoice> run_on_turn(Connection& connection, MenuRun& run, const MenuPicture& menu, int x, int y,
                                      USHORT initial_item, const std::function<MenuPicture(HWND)>& read_submenu) {
  if (!menu.exists || menu.items.empty() || connection.broken()) return std::nullopt;
  MenuSession session(connection, run, read_submenu);
  return session.run(menu, x, y, initial_item);
}

}  // namespace

std::optional<MenuChoice> run_menu_popup(Connection& connection, const MenuPicture& menu, int x, int y,
                                         USHORT initial_item,
                                         const std::function<MenuPicture(HWND)>& read_submenu) {
  // On the reader thread the menu would never see its events.
  if (connection.on_reader_thread()) return std::nullopt;
  const std::shared_ptr<MenuRun> run = register_turn();
  if (!wait_turn(*run)) return std::nullopt;
  std::optional<MenuChoice> choice;
  draw::with_full_stack([&] { choice = run_on_turn(connection, *run, menu, x, y, initial_item, read_submenu); });
  end_turn(run);
  return choice;
}

void show_menu_async(Connection& connection, HWND menu, POINTL position, USHORT initial_item) {
  // Registered here, so that menus asked for in a row replace each other in
  // that order, whichever thread runs first.
  std::shared_ptr<MenuRun> run = register_turn();
  std::thread([&connection, run = std::move(run), menu, position, initial_item] {
    if (!wait_turn(*run)) return;
    std::optional<MenuChoice> choice;
    const MenuPicture picture = os2::pm::menu_picture(menu);
    if (!run->cancelled()) {
      const XPoint at = x_point(position, connection.screen_height());
      choice = run_on_turn(connection, *run, picture, at.x, at.y, initial_item,
                           [](HWND submenu) { return os2::pm::menu_picture(submenu); });
    }
    end_turn(run);
    if (choice) os2::pm::choose_menu_item(choice->menu, choice->id);
  }).detach();
}

void close_menu() {
  Turns& all = turns();
  std::unique_lock lock(all.mutex);
  if (all.current) all.current->cancel();
  all.current.reset();
  all.changed.notify_all();
  all.changed.wait(lock, [&] { return !all.busy; });
}

}  // namespace os2::desktop::x11
