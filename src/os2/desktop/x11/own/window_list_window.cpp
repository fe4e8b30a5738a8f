#include "desktop/x11/own/window_list_window.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "desktop/x11/draw/draw_text.h"
#include "desktop/x11/draw/draw_window.h"

namespace os2::desktop::x11 {
namespace {

constexpr const char* kTitle = "Window List";
constexpr std::string_view kUntitled = "(untitled)";
constexpr std::string_view kNoEntries = "No windows";
constexpr const char* kWindowClass = "WindowList";

// Layout, in pixels.
constexpr double kMargin = 10;
constexpr double kRowHeight = 24;
constexpr double kRowChrome = 22 + 14;  // mark before a title, room after it
constexpr double kMinListWidth = 320;
constexpr double kMaxListWidth = 640;
constexpr double kMaxWidthShare = 0.8;   // of the screen
constexpr double kMaxHeightShare = 0.6;  // of the screen
constexpr double kScrollbarWidth = 6;
constexpr std::size_t kWheelRows = 3;

}  // namespace

std::vector<ListedEntry> listed_entries(const std::vector<SWENTRY>& entries) {
  std::vector<ListedEntry> listed;
  for (const SWENTRY& entry : entries) {
    const SWCNTRL& control = entry.swctl;
    if ((control.uchVisibility & SWL_INVISIBLE) != 0) continue;
    const std::string_view title(control.szSwtitle, strnlen(control.szSwtitle, sizeof control.szSwtitle));
    listed.push_back({entry.hswitch, title.empty() ? std::string(kUntitled) : draw::valid_utf8(title),
                      (control.uchVisibility & SWL_GRAYED) != 0});
  }
  return listed;
}

draw::Rect ListLayout::row(std::size_t position) const {
  return {list.x + 1, list.y + 1 + static_cast<double>(position) * row_height, list.width - 2, row_height};
}

ListLayout layout_window_list(cairo_t* cr, const std::vector<ListedEntry>& entries, int screen_width,
                              int screen_height) {
  ListLayout layout;
  layout.row_height = kRowHeight;
  draw::use_font(cr, draw::kBoldFont);  // the widest a title is drawn
  double widest = draw::text_width(cr, kNoEntries);
  for (const ListedEntry& entry : entries) widest = std::max(widest, draw::text_width(cr, entry.title));
  const double max_width = std::max(kMinListWidth, std::min(kMaxListWidth, screen_width * kMaxWidthShare));
  const double list_width = std::ceil(std::clamp(widest + kRowChrome + kScrollbarWidth, kMinListWidth, max_width));
  const auto max_rows = static_cast<std::size_t>(
      std::max(1.0, std::floor((screen_height * kMaxHeightShare - 2 * kMargin - 2) / kRowHeight)));
  layout.visible_rows = std::clamp<std::size_t>(entries.size(), 1, max_rows);
  layout.list = {kMargin, kMargin, list_width, static_cast<double>(layout.visible_rows) * kRowHeight + 2};
  layout.width = static_cast<int>(list_width + 2 * kMargin);
  layout.height = static_cast<int>(layout.list.height + 2 * kMargin);
  return layout;
}

namespace {

// One shown list. Its window and rows belong to its own thread; other
// threads only hand it new entries or ask it to close, through m_mutex.
class WindowList {
 public:
  WindowList(Connection& connection, const std::vector<SWENTRY>& entries, HSWITCH active,
             std::function<void(HSWITCH)> pick)
      : m_connection(connection),
        m_window(std::make_unique<draw::DrawnWindow>(
            connection, draw::DrawnWindow::Options{kTitle, 1, 1, draw::DrawnWindow::Kind::dialog, false, false, true,
                                                   kWindowClass})),
        m_pick(std::move(pick)) {
    set_entries(entries, active);
  }

  static void start(const std::shared_ptr<WindowList>& list) {
    std::thread([list] { list->run(); }).detach();
  }

  // Replaces the entries of a list still shown; false once it is closing.
  bool update(const std::vector<SWENTRY>& entries, HSWITCH active, std::function<void(HSWITCH)> pick) {
    std::lock_guard lock(m_mutex);
    if (m_state != State::running) return false;
    m_update = Update{entries, active, std::move(pick)};
    m_window->wake();
    return true;
  }

  void close() {
    std::lock_guard lock(m_mutex);
    if (m_state != State::running) return;
    m_close_requested = true;
    m_window->wake();
  }

  // The listed windows changed: read them again from source.
  void refresh(WindowListSource source) {
    std::lock_guard lock(m_mutex);
    if (m_state != State::running || !source) return;
    m_refresh = std::move(source);
    m_window->wake();
  }

  void wait_until_gone() {
    std::unique_lock lock(m_mutex);
    m_gone.wait(lock, [this] { return m_state == State::gone; });
  }

 private:
  enum class State { running, closing, gone };
  struct Update {
    std::vector<SWENTRY> entries;
    HSWITCH active;
    std::function<void(HSWITCH)> pick;
  };
  enum class Outcome { stay, close, pick };

  void run() {
    m_window->show();
    Outcome outcome = Outcome::stay;
    while (outcome == Outcome::stay) {
      const std::optional<draw::Event> event = m_window->next_event();
      outcome = event ? handle(*event) : woken();
    }
    std::function<void(HSWITCH)> pick;
    {
      std::lock_guard lock(m_mutex);
      m_state = State::closing;
      pick = std::move(m_pick);
    }
    m_window.reset();  // gone before the switch, so the picked window gets the focus
    if (outcome == Outcome::pick && pick) pick(m_entries[m_selected].handle);
    {
      std::lock_guard lock(m_mutex);
      m_state = State::gone;
    }
    m_gone.notify_all();
  }

  Outcome woken() {
    if (m_window->lost()) return Outcome::close;
    std::optional<Update> update;
    WindowListSource refresh;
    {
      std::lock_guard lock(m_mutex);
      if (m_close_requested) return Outcome::close;
      update = std::exchange(m_update, std::nullopt);
      if (update) m_pick = std::move(update->pick);
      refresh = std::exchange(m_refresh, WindowListSource{});
    }
    if (update) {
      set_entries(update->entries, update->active);
      m_window->activate();
      paint();
    } else if (refresh) {
      // The selection stays on its window while that is listed.
      const std::optional<HSWITCH> selected =
          m_selected < m_entries.size() ? std::optional<HSWITCH>(m_entries[m_selected].handle) : std::nullopt;
      const auto [entries, active] = refresh();
      set_entries(entries, active, selected);
      paint();
    }
    return Outcome::stay;
  }

  void set_entries(const std::vector<SWENTRY>& entries, HSWITCH active,
                   std::optional<HSWITCH> selected = std::nullopt) {
    m_entries = listed_entries(entries);
    m_active = active;
    m_selected = 0;
    const HSWITCH wanted = selected.value_or(active);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
      if (m_entries[i].handle == wanted) m_selected = i;
    }
    cairo_t* cr = draw::measuring_context();
    m_layout = layout_window_list(cr, m_entries, m_connection.screen_width(), m_connection.screen_height());
    cairo_destroy(cr);
    m_first = 0;
    m_armed.reset();
    keep_selection_visible();
    m_window->resize(m_layout.width, m_layout.height);
  }

  Outcome handle(const draw::Event& event) {
    switch (event.type()) {
      case XCB_EXPOSE:
        if (event.as<xcb_expose_event_t>().count == 0) paint();
        break;
      case XCB_KEY_PRESS: return key(m_window->keysym(event.as<xcb_key_press_event_t>()));
      case XCB_BUTTON_PRESS: {
        const auto& press = event.as<xcb_button_press_event_t>();
        if (press.detail == XCB_BUTTON_INDEX_4) scroll_by(-static_cast<long>(kWheelRows));
        if (press.detail == XCB_BUTTON_INDEX_5) scroll_by(static_cast<long>(kWheelRows));
        if (press.detail != XCB_BUTTON_INDEX_1) break;
        m_armed = hit(press.event_x, press.event_y);
        if (m_armed) {
          m_selected = *m_armed;
          paint();
        }
        break;
      }
      case XCB_BUTTON_RELEASE: {
        const auto& release = event.as<xcb_button_release_event_t>();
        if (release.detail != XCB_BUTTON_INDEX_1) break;
        const std::optional<std::size_t> armed = std::exchange(m_armed, std::nullopt);
        if (armed && hit(release.event_x, release.event_y) == armed && !m_entries[*armed].grayed) {
          return Outcome::pick;
        }
        break;
      }
      case XCB_CLIENT_MESSAGE: {
        const auto& message = event.as<xcb_client_message_event_t>();
        if (message.type == m_connection.ewmh().WM_PROTOCOLS && message.format == 32 &&
            message.data.data32[0] == m_connection.atoms().wm_delete_window) {
          return Outcome::close;
        }
        break;
      }
      case XCB_DESTROY_NOTIFY: return Outcome::close;
      default: break;
    }
    return Outcome::stay;
  }

  Outcome key(xcb_keysym_t symbol) {
    const long count = static_cast<long>(m_entries.size());
    const long page = static_cast<long>(m_layout.visible_rows);
    long target = static_cast<long>(m_selected);
    switch (symbol) {
      case keysym::kReturn:
      case keysym::kKeypadEnter:
        if (count > 0 && !m_entries[m_selected].grayed) return Outcome::pick;
        return Outcome::stay;
      case keysym::kEscape: return Outcome::close;
      case keysym::kUp:
      case keysym::kKeypadUp: target -= 1; break;
      case keysym::kDown:
      case keysym::kKeypadDown: target += 1; break;
      case keysym::kPageUp: target -= page; break;
      case keysym::kPageDown: target += page; break;
      case keysym::kHome: target = 0; break;
      case keysym::kEnd: target = count - 1; break;
      default: return Outcome::stay;
    }
    if (count == 0) return Outcome::stay;
    m_selected = static_cast<std::size_t>(std::clamp(target, 0L, count - 1));
    keep_selection_visible();
    paint();
    return Outcome::stay;
  }

  void keep_selection_visible() {
    if (m_selected < m_first) m_first = m_selected;
    if (m_selected >= m_first + m_layout.visible_rows) m_first = m_selected + 1 - m_layout.visible_rows;
  }

  void scroll_by(long rows) {
    const long last_first = static_cast<long>(m_entries.size()) - static_cast<long>(m_layout.visible_rows);
    if (last_first <= 0) return;
    m_first = static_cast<std::size_t>(std::clamp(static_cast<long>(m_first) + rows, 0L, last_first));
    paint();
  }

  bool scrolls() const { return m_entries.size() > m_layout.visible_rows; }

  std::optional<std::size_t> hit(double x, double y) const {
    for (std::size_t position = 0; position < m_layout.visible_rows; ++position) {
      const std::size_t index = m_first + position;
      if (index < m_entries.size() && m_layout.row(position).contains(x, y)) return index;
    }
    return std::nullopt;
  }

  void paint() {
    cairo_t* cr = m_window->begin_paint();
    const draw::Palette& colours = draw::palette();
    draw::fill_rect(cr, {0, 0, static_cast<double>(m_layout.width), static_cast<double>(m_layout.height)},
                    colours.background);
    draw::fill_rect(cr, m_layout.list, colours.list_face);
    draw::draw_sunken_frame(cr, m_layout.list);
    for (std::size_t position = 0; position < m_layout.visible_rows; ++position) {
      const std::size_t index = m_first + position;
      if (index >= m_entries.size()) break;
      draw::Rect row = m_layout.row(position);
      if (scrolls()) row.width -= kScrollbarWidth + 2;
      const ListedEntry& entry = m_entries[index];
      draw::draw_list_row(cr, row, entry.title, {index == m_selected, entry.handle == m_active, entry.grayed});
    }
    if (m_entries.empty()) {
      draw::RowState state;
      state.grayed = true;
      draw::draw_list_row(cr, m_layout.row(0), kNoEntries, state);
    }
    if (scrolls()) paint_scrollbar(cr);
    m_window->end_paint();
  }

  void paint_scrollbar(cairo_t* cr) {
    const double track_height = m_layout.list.height - 4;
    const double share = static_cast<double>(m_layout.visible_rows) / static_cast<double>(m_entries.size());
    const double thumb_height = std::max(16.0, std::floor(track_height * share));
    const double travel = static_cast<double>(m_entries.size() - m_layout.visible_rows);
    const double y = m_layout.list.y + 2 + (track_height - thumb_height) * static_cast<double>(m_first) / travel;
    const double x = m_layout.list.x + m_layout.list.width - kScrollbarWidth - 2;
    draw::fill_rect(cr, {x, y, kScrollbarWidth, thumb_height}, draw::palette().button_border);
  }

  Connection& m_connection;
  std::unique_ptr<draw::DrawnWindow> m_window;
  std::vector<ListedEntry> m_entries;
  HSWITCH m_active = 0;
  ListLayout m_layout;
  std::size_t m_selected = 0;
  std::size_t m_first = 0;              // top row shown
  std::optional<std::size_t> m_armed;  // row under a held mouse button

  std::mutex m_mutex;
  std::condition_variable m_gone;
  State m_state = State::running;
  bool m_close_requested = false;
  std::optional<Update> m_update;
  WindowListSource m_refresh;
  std::function<void(HSWITCH)> m_pick;
};

// The list shown on each connection, and where it reads its entries again.
struct Shown {
  std::mutex mutex;
  std::map<Connection*, std::shared_ptr<WindowList>> lists;
  std::map<Connection*, WindowListSource> sources;
};
Shown& shown() {
  static Shown* instance = new Shown;  // never destroyed: a list's thread may outlive static destruction
  return *instance;
}

}  // namespace

void show_window_list(Connection& connection, std::vector<SWENTRY> entries, HSWITCH active,
                      std::function<void(HSWITCH)> pick) {
  draw::with_full_stack([&] {
    std::shared_ptr<WindowList> started;
    {
      Shown& all = shown();
      std::lock_guard lock(all.mutex);
      std::shared_ptr<WindowList>& slot = all.lists[&connection];
      if (slot && slot->update(entries, active, pick)) return;
      slot = std::make_shared<WindowList>(connection, entries, active, std::move(pick));
      started = slot;
    }
    WindowList::start(started);
  });
}

void set_window_list_source(Connection& connection, WindowListSource source) {
  Shown& all = shown();
  std::lock_guard lock(all.mutex);
  all.sources[&connection] = std::move(source);
}

void window_list_changed(Connection& connection) {
  Shown& all = shown();
  std::lock_guard lock(all.mutex);
  const auto list = all.lists.find(&connection);
  const auto source = all.sources.find(&connection);
  if (list == all.lists.end() || !list->second || source == all.sources.end()) return;
  list->second->refresh(source->second);
}

void close_window_list(Connection& connection) {
  std::shared_ptr<WindowList> list;
  {
    Shown& all = shown();
    std::lock_guard lock(all.mutex);
    const auto found = all.lists.find(&connection);
    if (found == all.lists.end()) return;
    list = std::move(found->second);
    all.lists.erase(found);
  }
  list->close();
  list->wait_until_gone();
}

}  // namespace os2::desktop::x11
