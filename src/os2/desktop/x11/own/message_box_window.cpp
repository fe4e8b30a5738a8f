#include "desktop/x11/own/message_box_window.h"

#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "desktop/shared/event_log.h"
#include "desktop/x11/draw/draw_text.h"
#include "desktop/x11/draw/draw_window.h"

namespace os2::desktop::x11 {
namespace {

// Button labels.
constexpr std::string_view kOk = "OK";
constexpr std::string_view kCancel = "Cancel";
constexpr std::string_view kYes = "Yes";
constexpr std::string_view kNo = "No";
constexpr std::string_view kRetry = "Retry";
constexpr std::string_view kAbort = "Abort";
constexpr std::string_view kIgnore = "Ignore";
constexpr std::string_view kEnter = "Enter";

constexpr const char* kWindowClass = "MessageBox";

constexpr ULONG kButtonSetMask = 0x000F;
constexpr ULONG kIconMask = 0x00F0;
constexpr ULONG kDefaultButtonMask = 0x0F00;

// Layout, in pixels. The text column is at least about 40 average characters
// wide, as PM's boxes are, and at most a comfortable reading width.
constexpr double kMargin = 18;
constexpr double kIconSize = 32;
constexpr double kIconGap = 14;
constexpr double kMinTextWidth = 280;
constexpr double kMaxTextWidth = 520;
constexpr double kMaxScreenShare = 0.8;  // of the screen a box may cover
constexpr double kButtonGap = 8;
constexpr double kButtonRowGap = 20;
constexpr double kBottomMargin = 14;

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

}  // namespace

BoxChoices box_choices(ULONG style) {
  BoxChoices choices;
  switch (style & kButtonSetMask) {
    case MB_OK: choices.buttons = {{kOk, MBID_OK}}; break;
    case MB_OKCANCEL: choices.buttons = {{kOk, MBID_OK}, {kCancel, MBID_CANCEL}}; break;
    case MB_RETRYCANCEL: choices.buttons = {{kRetry, MBID_RETRY}, {kCancel, MBID_CANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
      choices.buttons = {{kAbort, MBID_ABORT}, {kRetry, MBID_RETRY}, {kIgnore, MBID_IGNORE}};
      break;
    case MB_YESNO: choices.buttons = {{kYes, MBID_YES}, {kNo, MBID_NO}}; break;
    case MB_YESNOCANCEL: choices.buttons = {{kYes, MBID_YES}, {kNo, MBID_NO}, {kCancel, MBID_CANCEL}}; break;
    case MB_CANCEL: choices.buttons = {{kCancel, MBID_CANCEL}}; break;
    case MB_ENTER: choices.buttons = {{kEnter, MBID_ENTER}}; break;
    case MB_ENTERCANCEL: choices.buttons = {{kEnter, MBID_ENTER}, {kCancel, MBID_CANCEL}}; break;
    default: return choices;
  }
  const std::size_t wanted = (style & kDefaultButtonMask) == MB_DEFBUTTON3   ? 2
                             : (style & kDefaultButtonMask) == MB_DEFBUTTON2 ? 1
                                                                            : 0;
  choices.default_button = std::min(wanted, choices.buttons.size() - 1);
  // Escape cancels where there is a Cancel button; a box with one button
  // takes Escape as that button; otherwise (Yes/No, Abort/Retry/Ignore) the
  // user has to choose.
  for (const BoxButton& button : choices.buttons) {
    if (button.id == MBID_CANCEL) choices.escape_answer = MBID_CANCEL;
  }
  if (choices.escape_answer == 0 && choices.buttons.size() == 1) choices.escape_answer = choices.buttons[0].id;
  switch (style & kIconMask) {
    case MB_ICONQUESTION: choices.icon = draw::Icon::question; break;
    case MB_ICONEXCLAMATION: choices.icon = draw::Icon::warning; break;
    case MB_ICONASTERISK: choices.icon = draw::Icon::information; break;
    case MB_ICONHAND: choices.icon = draw::Icon::error; break;
    default: choices.icon = draw::Icon::none; break;  // also MB_CUSTOMICON: no icon of ours to show
  }
  return choices;
}

BoxLayout layout_box(cairo_t* cr, std::string_view text, const BoxChoices& choices, int screen_width,
                     int screen_height) {
  BoxLayout layout;
  draw::use_font(cr, draw::kTextFont);
  const draw::LineMetrics metrics = draw::line_metrics(cr);
  layout.line_height = std::ceil(metrics.height);

  const double widest = std::max(kMinTextWidth, std::min(kMaxTextWidth, screen_width * kMaxScreenShare / 1.5));
  layout.lines = draw::wrap_text(cr, text, widest);
  double text_width = kMinTextWidth;
  for (const std::string& line : layout.lines) text_width = std::max(text_width, draw::text_width(cr, line));
  text_width = std::ceil(std::min(text_width, widest));

  const bool has_icon = choices.icon != draw::Icon::none;
  layout.text_x = kMargin + (has_icon ? kIconSize + kIconGap : 0);

  double button_width = draw::kMinButtonWidth;
  for (const BoxButton& button : choices.buttons) button_width = std::max(button_width, draw::button_width(cr, button.label));
  const auto count = static_cast<double>(choices.buttons.size());
  const double buttons_width = count > 0 ? button_width * count + kButtonGap * (count - 1) : 0;
  layout.width = static_cast<int>(std::max(layout.text_x + text_width + kMargin, buttons_width + 2 * kMargin));

  // A text taller than the screen allows is cut, its last line ending in an ellipsis.
  const double chrome = kMargin + kButtonRowGap + draw::kButtonHeight + kBottomMargin;
  const auto max_lines = static_cast<std::size_t>(
      std::max(1.0, std::floor((screen_height * kMaxScreenShare - chrome) / layout.line_height)));
  if (layout.lines.size() > max_lines) {
    layout.lines.resize(max_lines);
    layout.lines.back() = draw::elide_text(cr, layout.lines.back() + std::string(kEllipsis), text_width);
  }
  const double text_height = layout.line_height * static_cast<double>(layout.lines.size());
  const double content_height = std::max(text_height, has_icon ? kIconSize : 0.0);
  layout.text_y = kMargin + std::floor((content_height - text_height) / 2);
  if (has_icon) layout.icon = {kMargin, kMargin + std::floor((content_height - kIconSize) / 2), kIconSize, kIconSize};

  const double buttons_y = kMargin + content_height + kButtonRowGap;
  double x = std::floor((layout.width - buttons_width) / 2);
  for (std::size_t i = 0; i < choices.buttons.size(); ++i) {
    layout.buttons.push_back({x, buttons_y, button_width, draw::kButtonHeight});
    x += button_width + kButtonGap;
  }
  layout.height = static_cast<int>(buttons_y + draw::kButtonHeight + kBottomMargin);
  return layout;
}

namespace {

// The boxes shown now, so that a close signal can answer them.
struct OpenBoxes {
  std::mutex mutex;
  std::vector<draw::DrawnWindow*> windows;
  bool closed = false;
};

OpenBoxes& open_boxes() {
  static OpenBoxes boxes;
  return boxes;
}

// A box while it runs; false when boxes are closed already.
class OpenBox {
 public:
  explicit OpenBox(draw::DrawnWindow& window) : m_window(window) {
    OpenBoxes& boxes = open_boxes();
    std::lock_guard lock(boxes.mutex);
    m_open = !boxes.closed;
    if (m_open) boxes.windows.push_back(&m_window);
  }
  ~OpenBox() {
    OpenBoxes& boxes = open_boxes();
    std::lock_guard lock(boxes.mutex);
    std::erase(boxes.windows, &m_window);
  }
  OpenBox(const OpenBox&) = delete;
  OpenBox& operator=(const OpenBox&) = delete;
  bool open() const { return m_open; }

 private:
  draw::DrawnWindow& m_window;
  bool m_open = false;
};

// One shown box: its window, its layout and the state of its buttons. Lives
// on the calling thread only.
class MessageBoxWindow {
 public:
  MessageBoxWindow(Connection& connection, const MessageBoxRequest& request, BoxChoices choices)
      : m_choices(std::move(choices)),
        m_focused(m_choices.default_button),
        m_window(connection, {draw::valid_utf8(request.caption), 1, 1, draw::DrawnWindow::Kind::dialog, true, true,
                              false, kWindowClass}) {
    cairo_t* cr = draw::measuring_context();
    m_layout = layout_box(cr, draw::valid_utf8(request.text), m_choices, connection.screen_width(),
                          connection.screen_height());
    cairo_destroy(cr);
    m_window.resize(m_layout.width, m_layout.height);
    m_delete_window = connection.atoms().wm_delete_window;
    m_protocols = connection.ewmh().WM_PROTOCOLS;
  }

  // ICCCM: the window manager keeps the box above its owner's window.
  void set_owner(xcb_window_t owner) {
    xcb_icccm_set_wm_transient_for(m_window.connection().xcb(), m_window.id(), owner);
  }

  ULONG run() {
    const OpenBox registered(m_window);
    if (!registered.open()) return MBID_CANCEL;
    m_window.show();
    while (true) {
      const std::optional<draw::Event> event = m_window.next_event();
      if (!event) {
        if (m_window.lost()) return MBID_ERROR;  // the display went away
        if (message_boxes_closed()) return MBID_CANCEL;
        continue;
      }
      if (const std::optional<ULONG> answer = handle(*event)) return *answer;
    }
  }

 private:
  std::optional<ULONG> handle(const draw::Event& event) {
    switch (event.type()) {
      case XCB_EXPOSE:
        if (event.as<xcb_expose_event_t>().count == 0) paint();
        break;
      case XCB_KEY_PRESS: return key(m_window.keysym(event.as<xcb_key_press_event_t>()));
      case XCB_BUTTON_PRESS: {
        const auto& press = event.as<xcb_button_press_event_t>();
        if (press.detail != XCB_BUTTON_INDEX_1) break;
        m_armed = hit(press.event_x, press.event_y);
        if (m_armed) m_focused = *m_armed;
        m_pressed = m_armed.has_value();
        paint();
        break;
      }
      case XCB_MOTION_NOTIFY: {
        if (!m_armed) break;
        const auto& motion = event.as<xcb_motion_notify_event_t>();
        const bool inside = hit(motion.event_x, motion.event_y) == m_armed;
        if (inside != m_pressed) {
          m_pressed = inside;
          paint();
        }
        break;
      }
      case XCB_BUTTON_RELEASE: {
        const auto& release = event.as<xcb_button_release_event_t>();
        if (release.detail != XCB_BUTTON_INDEX_1 || !m_armed) break;
        const std::optional<std::size_t> armed = std::exchange(m_armed, std::nullopt);
        m_pressed = false;
        if (hit(release.event_x, release.event_y) == armed) return m_choices.buttons[*armed].id;
        paint();
        break;
      }
      case XCB_CLIENT_MESSAGE: {
        const auto& message = event.as<xcb_client_message_event_t>();
        if (message.type == m_protocols && message.format == 32 && message.data.data32[0] == m_delete_window) {
          return MBID_CANCEL;  // closed, as PM answers a box closed without a button
        }
        break;
      }
      case XCB_DESTROY_NOTIFY: return MBID_CANCEL;
      default: break;
    }
    return std::nullopt;
  }

  std::optional<ULONG> key(xcb_keysym_t symbol) {
    const std::size_t count = m_choices.buttons.size();
    switch (symbol) {
      case keysym::kReturn:
      case keysym::kKeypadEnter:
      case keysym::kSpace: return m_choices.buttons[m_focused].id;
      case keysym::kEscape:
        if (m_choices.escape_answer != 0) return m_choices.escape_answer;
        break;
      case keysym::kTab:
      case keysym::kRight:
      case keysym::kDown:
        m_focused = (m_focused + 1) % count;
        paint();
        break;
      case keysym::kBackTab:
      case keysym::kLeft:
      case keysym::kUp:
        m_focused = (m_focused + count - 1) % count;
        paint();
        break;
      default: break;
    }
    return std::nullopt;
  }

  std::optional<std::size_t> hit(double x, double y) const {
    for (std::size_t i = 0; i < m_layout.buttons.size(); ++i) {
      if (m_layout.buttons[i].contains(x, y)) return i;
    }
    return std::nullopt;
  }

  void paint() {
    cairo_t* cr = m_window.begin_paint();
    const draw::Palette& colours = draw::palette();
    draw::fill_rect(cr, {0, 0, static_cast<double>(m_layout.width), static_cast<double>(m_layout.height)},
                    colours.background);
    draw::draw_icon(cr, m_choices.icon, m_layout.icon.x, m_layout.icon.y, m_layout.icon.width);
    draw::use_font(cr, draw::kTextFont);
    draw::set_colour(cr, colours.text);
    const draw::LineMetrics metrics = draw::line_metrics(cr);
    double top = m_layout.text_y;
    for (const std::string& line : m_layout.lines) {
      draw::show_text(cr, m_layout.text_x, std::round(top + metrics.ascent), line);
      top += m_layout.line_height;
    }
    for (std::size_t i = 0; i < m_layout.buttons.size(); ++i) {
      draw::ButtonState state;
      state.is_default = i == m_focused;  // Enter presses the focused button
      state.focused = i == m_focused;
      state.pressed = m_pressed && m_armed == i;
      draw::draw_button(cr, m_layout.buttons[i], m_choices.buttons[i].label, state);
    }
    m_window.end_paint();
  }

  BoxChoices m_choices;
  BoxLayout m_layout;
  std::size_t m_focused;
  std::optional<std::size_t> m_armed;  // button under a held mouse button
  bool m_pressed = false;              // ... and the pointer still on it
  xcb_atom_t m_delete_window = XCB_NONE;
  xcb_atom_t m_protocols = XCB_NONE;
  draw::DrawnWindow m_window;
};

}  // namespace

bool close_message_boxes() {
  OpenBoxes& boxes = open_boxes();
  std::lock_guard lock(boxes.mutex);
  boxes.closed = true;
  for (draw::DrawnWindow* window : boxes.windows) window->wake();
  return !boxes.windows.empty();
}

bool message_boxes_closed() {
  OpenBoxes& boxes = open_boxes();
  std::lock_guard lock(boxes.mutex);
  return boxes.closed;
}

ULONG show_message_box(Connection& connection, const MessageBoxRequest& request, xcb_window_t owner) {
  BoxChoices choices = box_choices(request.style);
  if (choices.buttons.empty()) return MBID_ERROR;
  if (message_boxes_closed()) return MBID_CANCEL;
  if (connection.on_reader_thread()) {
    // The box's events come through this very thread, so it cannot wait for
    // them here: the box is reported on standard error and answered as on
    // the memory desktop.
    write_to_stderr(box_report(request));
    return MBID_OK;
  }
  ULONG answer = MBID_ERROR;
  draw::with_full_stack([&] {
    MessageBoxWindow box(connection, request, std::move(choices));
    if (owner != XCB_NONE) box.set_owner(owner);
    answer = box.run();
  });
  return answer;
}

}  // namespace os2::desktop::x11
