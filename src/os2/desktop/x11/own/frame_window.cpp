#include "desktop/x11/own/frame_window.h"

#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/backend.h"
#include "desktop/x11/coordinates.h"
#include "desktop/x11/draw/icon_image.h"
#include "desktop/x11/own/frame_drawing.h"
#include "desktop/x11/own/menu_popup.h"
#include "desktop/x11/protocol.h"

namespace os2::desktop::x11 {
namespace {

std::string capitalised(std::string_view name) {
  std::string text(name);
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

bool contains(const RECTL& rect, LONG x, LONG y) {
  return x >= rect.xLeft && x < rect.xRight && y >= rect.yBottom && y < rect.yTop;
}

bool has_switch_entry_shown(HWND frame) {
  HSWITCH entry = WinQuerySwitchHandle(frame, 0);
  SWCNTRL control{};
  return entry != NULLHANDLE && WinQuerySwitchEntry(entry, &control) == 0 &&
         (control.uchVisibility & SWL_INVISIBLE) == 0;
}

}  // namespace

FrameWindow::FrameWindow(Connection& connection, HWND frame, IdChanged id_changed)
    : m_connection(connection), m_frame(frame), m_id_changed(std::move(id_changed)) {}

FrameWindow::~FrameWindow() {
  if (m_icon != nullptr) cairo_surface_destroy(m_icon);
}

void FrameWindow::start() {
  std::thread([self = shared_from_this()] { self->run(); }).detach();
}

void FrameWindow::changed() {
  std::lock_guard lock(m_mutex);
  m_dirty = true;
  if (m_window) m_window->wake();
  m_wakeup.notify_all();
}

void FrameWindow::destroyed() {
  std::lock_guard lock(m_mutex);
  m_gone = true;
  if (m_window) m_window->wake();
  m_wakeup.notify_all();
}

void FrameWindow::track(USHORT flags) {
  std::lock_guard lock(m_mutex);
  m_track = flags;
  if (m_window) m_window->wake();
  m_wakeup.notify_all();
}

int FrameWindow::screen_height() const { return m_connection.screen_height(); }

void FrameWindow::run() {
  for (;;) {
    bool dirty = false;
    std::optional<USHORT> track;
    {
      std::unique_lock lock(m_mutex);
      if (!m_window) m_wakeup.wait(lock, [&] { return m_dirty || m_gone; });
      if (m_gone) break;
      dirty = std::exchange(m_dirty, false);
      track = std::exchange(m_track, std::nullopt);
    }
    if (dirty) {
      FramePicture picture = os2::pm::frame_picture(m_frame);
      if (!picture.exists) break;
      apply(picture);
    }
    if (track && m_window && m_window->shown()) {
      // The window manager moves or sizes the window from the pointer's
      // place while a button is down, else from the keyboard.
      xcb_connection_t* xcb = m_connection.xcb();
      xcb_query_pointer_reply_t* pointer =
          xcb_query_pointer_reply(xcb, xcb_query_pointer(xcb, m_connection.root()), nullptr);
      const bool button = pointer != nullptr && (pointer->mask & XCB_BUTTON_MASK_1) != 0;
      const bool move = *track == TF_MOVE;
      const std::uint32_t direction = button ? (move ? netwm::kMove : netwm::kSizeBottomRight)
                                              : (move ? netwm::kMoveKeyboard : netwm::kSizeKeyboard);
      xcb_ungrab_pointer(xcb, XCB_CURRENT_TIME);  // the window manager needs the pointer
      xcb_ewmh_request_wm_moveresize(&m_connection.ewmh(), m_connection.screen_number(), m_window->id(),
                                     pointer != nullptr ? pointer->root_x : 0, pointer != nullptr ? pointer->root_y : 0,
                                     static_cast<xcb_ewmh_moveresize_direction_t>(direction),
                                     button ? XCB_BUTTON_INDEX_1 : XCB_BUTTON_INDEX_ANY,
                                     static_cast<xcb_ewmh_client_source_type_t>(netwm::kSourceUser));
      xcb_flush(xcb);
      std::free(pointer);
    }
    if (!m_window) continue;
    std::optional<draw::Event> event = m_window->next_event();
    if (!event) {
      if (m_window->lost()) break;
      continue;
    }
    handle(*event);
  }
  std::unique_ptr<draw::DrawnWindow> window;
  {
    std::lock_guard lock(m_mutex);
    window = std::move(m_window);
  }
  if (window) m_id_changed(m_frame, window->id(), XCB_NONE);
}

FrameWindow::Geometry FrameWindow::geometry_of(const FramePicture& picture) const {
  const bool normal = picture.state == 0;
  const LONG x = normal ? picture.x : picture.normal.x;
  const LONG y = normal ? picture.y : picture.normal.y;
  const LONG cx = std::max<LONG>(normal ? picture.cx : picture.normal.cx, 1);
  const LONG cy = std::max<LONG>(normal ? picture.cy : picture.normal.cy, 1);
  return Geometry{static_cast<int>(x), x_top(static_cast<int32_t>(y), static_cast<int32_t>(cy), screen_height()),
                  static_cast<int>(cx), static_cast<int>(cy)};
}

void FrameWindow::apply(const FramePicture& picture) {
  m_picture = picture;
  if (!m_window) {
    if (!picture.visible) return;  // made when first shown
    create_window(picture);
  }
  if (picture.title != m_title) set_title(picture.title);
  const bool skip = !has_switch_entry_shown(m_frame);
  if (m_skip_taskbar != skip) set_skip_taskbar(skip);

  const Geometry geometry = geometry_of(picture);
  if (!m_window->shown()) {
    if (picture.visible) {
      m_window->place(geometry.x, geometry.y, geometry.width, geometry.height);
      m_x_geometry = m_normal = geometry;
      m_x_state = picture.state == SWP_MINIMIZE ? SWP_MINIMIZE : 0;
      m_activations = picture.activations;
      m_window->show_placed(picture.state == SWP_MINIMIZE);
      if (picture.state == SWP_MAXIMIZE) request_state(SWP_MAXIMIZE);
    }
  } else if (!picture.visible) {
    m_window->hide();
  } else {
    if (picture.state != m_x_state) request_state(picture.state);
    if (picture.state == 0 && geometry != m_x_geometry) {
      m_window->place(geometry.x, geometry.y, geometry.width, geometry.height);
      m_x_geometry = m_normal = geometry;
    }
    if (picture.activations != m_activations) {
      m_activations = picture.activations;
      if (picture.state != SWP_MINIMIZE) m_window->activate();
    }
  }
  if (!m_drawn || picture.generation != m_drawn_generation) draw();
}

void FrameWindow::create_window(const FramePicture& picture) {
  draw::DrawnWindow::Options options;
  options.title = picture.title;
  options.width = static_cast<int>(std::max<LONG>(picture.cx, 1));
  options.height = static_cast<int>(std::max<LONG>(picture.cy, 1));
  options.kind = draw::DrawnWindow::Kind::normal;
  options.fixed_size = (picture.create_flags & FCF_SIZEBORDER) == 0;
  const std::string window_class = capitalised(program_invocation_short_name);
  options.window_class = window_class.c_str();
  auto window = std::make_unique<draw::DrawnWindow>(m_connection, options);
  const xcb_window_t id = window->id();
  {
    std::lock_guard lock(m_mutex);
    m_window = std::move(window);
  }
  m_title = picture.title;
  set_static_properties(picture);
  m_id_changed(m_frame, XCB_NONE, id);
}

void FrameWindow::set_static_properties(const FramePicture& picture) {
  xcb_connection_t* xcb = m_connection.xcb();
  const xcb_window_t id = m_window->id();
  const ULONG flags = picture.create_flags;
  std::uint32_t functions = motif::kFunctionMove | motif::kFunctionClose;
  std::uint32_t decorations = 0;
  if ((flags & (FCF_SIZEBORDER | FCF_DLGBORDER | FCF_BORDER | FCF_TITLEBAR)) != 0) decorations |= motif::kDecorBorder;
  if ((flags & FCF_TITLEBAR) != 0) decorations |= motif::kDecorTitle;
  if ((flags & FCF_SIZEBORDER) != 0) {
    functions |= motif::kFunctionResize;
    decorations |= motif::kDecorResize;
  }
  if ((flags & (FCF_MINBUTTON | FCF_HIDEBUTTON)) != 0) {
    functions |= motif::kFunctionMinimize;
    decorations |= motif::kDecorMinimize;
  }
  if ((flags & FCF_MAXBUTTON) != 0) {
    functions |= motif::kFunctionMaximize;
    decorations |= motif::kDecorMaximize;
  }
  const std::uint32_t hints[] = {motif::kFunctions | motif::kDecorations, functions, decorations, 0, 0};
  const xcb_atom_t motif_atom = m_connection.atoms().motif_wm_hints;
  xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, id, motif_atom, motif_atom, 32, motif::kHintFields, hints);

  if (!picture.icon.empty()) {
    const std::vector<IconImage> images =
        parse_icon_images(std::string_view(reinterpret_cast<const char*>(picture.icon.data()), picture.icon.size()));
    const std::vector<std::uint32_t> data = net_wm_icon_data(images);
    if (!data.empty()) {
      xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, id, m_connection.ewmh()._NET_WM_ICON, XCB_ATOM_CARDINAL, 32,
                          static_cast<std::uint32_t>(data.size()), data.data());
    }
    // The system menu button shows the smallest image.
    const auto smallest = std::min_element(images.begin(), images.end(), [](const IconImage& a, const IconImage& b) {
      return a.width * a.height < b.width * b.height;
    });
    if (smallest != images.end()) m_icon = icon_surface(*smallest);
  }
  xcb_flush(xcb);
}

void FrameWindow::set_title(const std::string& title) {
  m_title = title;
  draw::set_window_title(m_connection, m_window->id(), title);
  xcb_flush(m_connection.xcb());
}

// A frame without a visible switch-list entry is kept out of task bars and
// pagers: listed exactly when the window system lists it.
void FrameWindow::set_skip_taskbar(bool skip) {
  m_skip_taskbar = skip;
  xcb_ewmh_connection_t& ewmh = m_connection.ewmh();
  const xcb_window_t id = m_window->id();
  if (!m_window->shown()) {
    std::vector<xcb_atom_t> states;
    if (skip) states = {ewmh._NET_WM_STATE_SKIP_TASKBAR, ewmh._NET_WM_STATE_SKIP_PAGER};
    xcb_ewmh_set_wm_state(&ewmh, id, static_cast<std::uint32_t>(states.size()), states.data());
  } else {
    xcb_ewmh_request_change_wm_state(&ewmh, m_connection.screen_number(), id,
                                     skip ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE,
                                     ewmh._NET_WM_STATE_SKIP_TASKBAR, ewmh._NET_WM_STATE_SKIP_PAGER,
                                     static_cast<xcb_ewmh_client_source_type_t>(netwm::kSourceUser));
  }
  xcb_flush(m_connection.xcb());
}

void FrameWindow::request_state(ULONG state) {
  xcb_connection_t* xcb = m_connection.xcb();
  xcb_ewmh_connection_t& ewmh = m_connection.ewmh();
  const xcb_window_t id = m_window->id();
  const auto maximise = [&](xcb_ewmh_wm_state_action_t action) {
    xcb_ewmh_request_change_wm_state(&ewmh, m_connection.screen_number(), id, action,
                                     ewmh._NET_WM_STATE_MAXIMIZED_VERT, ewmh._NET_WM_STATE_MAXIMIZED_HORZ,
                                     static_cast<xcb_ewmh_client_source_type_t>(netwm::kSourceUser));
  };
  if (state == SWP_MINIMIZE) {
    m_connection.send_to_root(id, m_connection.atoms().wm_change_state, {icccm::kIconicState, 0, 0, 0, 0});
  } else if (state == SWP_MAXIMIZE) {
    if (m_x_state == SWP_MINIMIZE) m_window->activate();
    maximise(XCB_EWMH_WM_STATE_ADD);
  } else {
    if (m_x_state == SWP_MINIMIZE) m_window->activate();  // de-iconifies
    if (m_x_state == SWP_MAXIMIZE) maximise(XCB_EWMH_WM_STATE_REMOVE);
  }
  m_x_state = state;
  xcb_flush(xcb);
}

void FrameWindow::draw() {
  cairo_t* cr = m_window->begin_paint();
  draw::draw_frame(cr, m_picture, m_window->width(), m_window->height(), m_icon);
  m_window->end_paint();
  m_drawn = true;
  m_drawn_generation = m_picture.generation;
}

ULONG FrameWindow::read_state() {
  xcb_ewmh_connection_t& ewmh = m_connection.ewmh();
  xcb_ewmh_get_atoms_reply_t states{};
  if (xcb_ewmh_get_wm_state_reply(&ewmh, xcb_ewmh_get_wm_state(&ewmh, m_window->id()), &states, nullptr) == 0) {
    return m_x_state;
  }
  bool hidden = false, vertical = false, horizontal = false;
  for (std::uint32_t i = 0; i < states.atoms_len; ++i) {
    hidden = hidden || states.atoms[i] == ewmh._NET_WM_STATE_HIDDEN;
    vertical = vertical || states.atoms[i] == ewmh._NET_WM_STATE_MAXIMIZED_VERT;
    horizontal = horizontal || states.atoms[i] == ewmh._NET_WM_STATE_MAXIMIZED_HORZ;
  }
  xcb_ewmh_get_atoms_reply_wipe(&states);
  if (hidden) return SWP_MINIMIZE;
  return vertical && horizontal ? SWP_MAXIMIZE : 0;
}

std::optional<FrameWindow::Geometry> FrameWindow::read_geometry() {
  xcb_connection_t* xcb = m_connection.xcb();
  const xcb_window_t id = m_window->id();
  auto position = xcb_translate_coordinates(xcb, id, m_connection.root(), 0, 0);
  auto size = xcb_get_geometry(xcb, id);
  xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(xcb, position, nullptr);
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(xcb, size, nullptr);
  std::optional<Geometry> result;
  if (at != nullptr && geometry != nullptr) result = Geometry{at->dst_x, at->dst_y, geometry->width, geometry->height};
  std::free(at);
  std::free(geometry);
  return result;
}

// What the window manager did to the window, told to the window system.
void FrameWindow::read_back() {
  const ULONG state = read_state();
  const std::optional<Geometry> geometry = read_geometry();
  const auto pm_rect = [&](const Geometry& g) {
    const LONG bottom = pm_bottom(g.y, g.height, screen_height());
    return RECTL{g.x, bottom, g.x + g.width, bottom + g.height};
  };
  if (state != m_x_state) {
    m_x_state = state;
    os2::pm::frame_state_by_user(m_frame, state, pm_rect(m_normal));
  }
  if (!geometry || state == SWP_MINIMIZE) return;
  if (state == 0) m_normal = *geometry;
  if (*geometry != m_x_geometry) {
    m_x_geometry = *geometry;
    m_window->note_size(geometry->width, geometry->height);
    const RECTL rect = pm_rect(*geometry);
    os2::pm::frame_placed_by_user(m_frame, rect.xLeft, rect.yBottom, geometry->width, geometry->height);
  }
}

void FrameWindow::open_menu(HWND menu, const RECTL& below) {
  if (menu == NULLHANDLE) return;
  // Its top left corner just below the button or item.
  const POINTL position{m_picture.x + below.xLeft, m_picture.y + below.yBottom - 1};
  show_menu_async(m_connection, menu, position, 0);
}

void FrameWindow::click(const xcb_button_press_event_t& press, bool down) {
  const LONG x = press.event_x;
  const LONG y = m_picture.cy - 1 - press.event_y;
  if (press.detail == XCB_BUTTON_INDEX_1 && down) {
    if (contains(m_picture.system_menu_rect, x, y)) {
      open_menu(m_picture.system_menu, m_picture.system_menu_rect);
      return;
    }
    if (contains(m_picture.menu_bar_rect, x, y)) {
      LONG left = m_picture.menu_bar_rect.xLeft;
      for (const MenuBarItem& item : m_picture.menu_bar_items) {
        if (x >= left && x < left + item.width) {
          if (item.submenu != NULLHANDLE && (item.attribute & MIA_DISABLED) == 0) {
            open_menu(item.submenu, RECTL{left, m_picture.menu_bar_rect.yBottom, left + item.width,
                                          m_picture.menu_bar_rect.yTop});
          } else {
            os2::pm::choose_menu_item(m_picture.menu_bar, item.id);
          }
          break;
        }
        left += item.width;
      }
      return;
    }
  }
  ULONG msg = 0;
  if (press.detail == XCB_BUTTON_INDEX_1) msg = down ? WM_BUTTON1DOWN : WM_BUTTON1UP;
  if (press.detail == XCB_BUTTON_INDEX_3) msg = down ? WM_BUTTON2DOWN : WM_BUTTON2UP;
  if (msg != 0) os2::pm::pointer_message_by_user(m_frame, msg, POINTL{x, y});
}

void FrameWindow::handle(const draw::Event& event) {
  switch (event.type()) {
    case XCB_EXPOSE:
      if (event.as<xcb_expose_event_t>().count == 0) draw();
      break;
    case XCB_CONFIGURE_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
      read_back();
      break;
    case XCB_PROPERTY_NOTIFY: {
      const xcb_atom_t atom = event.as<xcb_property_notify_event_t>().atom;
      if (atom == m_connection.ewmh()._NET_WM_STATE || atom == m_connection.atoms().wm_state) read_back();
      break;
    }
    case XCB_CLIENT_MESSAGE: {
      const auto& message = event.as<xcb_client_message_event_t>();
      if (message.type == m_connection.ewmh().WM_PROTOCOLS &&
          message.data.data32[0] == m_connection.atoms().wm_delete_window) {
        os2::pm::frame_close_by_user(m_frame);
      }
      break;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
      const auto& focus = event.as<xcb_focus_in_event_t>();
      if (focus.detail == XCB_NOTIFY_DETAIL_POINTER || focus.mode == XCB_NOTIFY_MODE_GRAB ||
          focus.mode == XCB_NOTIFY_MODE_UNGRAB) {
        break;  // a menu holding the keyboard does not deactivate the frame
      }
      os2::pm::frame_activated_by_user(m_frame, event.type() == XCB_FOCUS_IN);
      break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
      click(event.as<xcb_button_press_event_t>(), event.type() == XCB_BUTTON_PRESS);
      break;
    default:
      break;
  }
}

}  // namespace os2::desktop::x11
