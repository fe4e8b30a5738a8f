#include "desktop/x11/draw/draw_window.h"

#include <cairo-xcb.h>
#include <unistd.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "desktop/x11/draw/draw_parts.h"
#include "desktop/x11/draw/draw_text.h"
#include "desktop/x11/protocol.h"

namespace os2::desktop::x11::draw {
namespace {

constexpr std::uint32_t kEventMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                     XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                     XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_FOCUS_CHANGE |
                                     XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                     XCB_EVENT_MASK_PROPERTY_CHANGE;  // for the switch list's watch

// How long a shown window waits to be mapped before it asks again.
constexpr auto kMapAgain = std::chrono::seconds(2);

// Every drawn window of every connection, by connection and window id.
// Also counts the cairo surfaces of each connection: cairo keeps one device
// per xcb connection, found by its address, and that device has to be
// finished when the last surface goes, or a later connection that happens to
// get the same address would inherit its stale state.
struct Registry {
  std::mutex mutex;
  std::map<std::pair<xcb_connection_t*, xcb_window_t>, DrawnWindow*> windows;
  std::map<xcb_connection_t*, int> surfaces;
};
Registry& registry() {
  static Registry* instance = new Registry;  // never destroyed: the reader may route events while the process exits
  return *instance;
}

// The window an event was reported to, and whether the drawn window alone
// has use for it (input, exposure, focus, client messages). Structure events
// are shared: other parts of the backend may watch the same window.
struct Target {
  xcb_window_t window = XCB_NONE;
  bool exclusive = false;
};
Target target_of(const xcb_generic_event_t* event) {
  switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY:
      return {reinterpret_cast<const xcb_key_press_event_t*>(event)->event, true};
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
      return {reinterpret_cast<const xcb_enter_notify_event_t*>(event)->event, true};
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT:
      return {reinterpret_cast<const xcb_focus_in_event_t*>(event)->event, true};
    case XCB_EXPOSE:
      return {reinterpret_cast<const xcb_expose_event_t*>(event)->window, true};
    case XCB_CLIENT_MESSAGE:
      return {reinterpret_cast<const xcb_client_message_event_t*>(event)->window, true};
    case XCB_CONFIGURE_NOTIFY:
      return {reinterpret_cast<const xcb_configure_notify_event_t*>(event)->event, false};
    case XCB_MAP_NOTIFY:
      return {reinterpret_cast<const xcb_map_notify_event_t*>(event)->event, false};
    case XCB_UNMAP_NOTIFY:
      return {reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->event, false};
    case XCB_DESTROY_NOTIFY:
      return {reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->event, false};
    case XCB_REPARENT_NOTIFY:
      return {reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->event, false};
    case XCB_PROPERTY_NOTIFY:
      return {reinterpret_cast<const xcb_property_notify_event_t*>(event)->window, false};
    default:
      return {};
  }
}

bool route(xcb_connection_t* xcb, const xcb_generic_event_t* event) {
  const Target target = target_of(event);
  if (target.window == XCB_NONE) return false;
  Registry& all = registry();
  std::lock_guard lock(all.mutex);
  const auto found = all.windows.find({xcb, target.window});
  if (found == all.windows.end()) return false;
  found->second->deliver(event);
  return target.exclusive;
}

xcb_visualtype_t* root_visual(xcb_screen_t* screen) {
  for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem != 0; xcb_depth_next(&depths)) {
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem != 0; xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id == screen->root_visual) return visuals.data;
    }
  }
  return nullptr;
}

// The pixel value of a colour in a true-colour visual (the window's
// background until the first picture is drawn).
std::uint32_t pixel_of(const xcb_visualtype_t* visual, Rgb colour) {
  if (visual == nullptr || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR) return 0;
  const auto channel = [](std::uint32_t mask, double value) -> std::uint32_t {
    if (mask == 0) return 0;
    const int shift = __builtin_ctz(mask);
    const std::uint32_t max = mask >> shift;
    return (static_cast<std::uint32_t>(value * max + 0.5) << shift) & mask;
  };
  return channel(visual->red_mask, colour.r) | channel(visual->green_mask, colour.g) |
         channel(visual->blue_mask, colour.b);
}

std::string host_name() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace

void wake_drawn_windows(Connection& connection) {
  Registry& all = registry();
  std::lock_guard lock(all.mutex);
  for (const auto& [key, window] : all.windows) {
    if (key.first == connection.xcb()) window->wake();
  }
}

void install_drawn_windows(Connection& connection) {
  xcb_connection_t* xcb = connection.xcb();
  connection.add_event_handler([xcb](const xcb_generic_event_t* event) { return route(xcb, event); });
}

cairo_t* measuring_context() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  cairo_surface_destroy(surface);  // the context keeps it
  return cr;
}

DrawnWindow::DrawnWindow(Connection& connection, const Options& options)
    : m_connection(connection),
      m_width(std::max(options.width, 1)),
      m_height(std::max(options.height, 1)),
      m_events_to(options.events_to),
      m_fixed_size(options.fixed_size) {
  xcb_connection_t* xcb = connection.xcb();
  xcb_screen_t* screen = connection.screen();
  m_window = xcb_generate_id(xcb);
  {
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    all.windows[{xcb, m_window}] = this;
  }
  xcb_create_window_value_list_t values{};
  values.background_pixel = pixel_of(root_visual(screen), palette().background);
  values.bit_gravity = XCB_GRAVITY_NORTH_WEST;
  values.event_mask = kEventMask;
  values.override_redirect = options.popup ? 1 : 0;
  xcb_create_window_aux(xcb, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, static_cast<std::uint16_t>(m_width),
                        static_cast<std::uint16_t>(m_height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                        XCB_CW_BACK_PIXEL | XCB_CW_BIT_GRAVITY | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, &values);
  set_properties(options);
  m_keysyms = xcb_key_symbols_alloc(xcb);
}

DrawnWindow::~DrawnWindow() {
  xcb_connection_t* xcb = m_connection.xcb();
  Registry& all = registry();
  if (m_surface != nullptr) {
    cairo_destroy(m_cr);
    cairo_device_t* device = cairo_device_reference(cairo_surface_get_device(m_surface));
    cairo_surface_finish(m_surface);
    cairo_surface_destroy(m_surface);
    std::lock_guard lock(all.mutex);
    if (--all.surfaces[xcb] == 0) {
      all.surfaces.erase(xcb);
      cairo_device_finish(device);
    }
    cairo_device_destroy(device);
  }
  {
    std::lock_guard lock(all.mutex);
    all.windows.erase({xcb, m_window});
  }
  xcb_destroy_window(xcb, m_window);
  xcb_flush(xcb);
  if (m_keysyms != nullptr) xcb_key_symbols_free(m_keysyms);
}

void set_window_title(Connection& connection, xcb_window_t window, std::string_view title) {
  // _NET_WM_NAME is UTF-8 by definition: a program's code-page title would
  // show as broken text in task bars. WM_NAME keeps the bytes as given.
  const std::string utf8 = valid_utf8(title);
  xcb_ewmh_set_wm_name(&connection.ewmh(), window, static_cast<std::uint32_t>(utf8.size()), utf8.data());
  xcb_icccm_set_wm_name(connection.xcb(), window, XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(title.size()),
                        title.data());
}

void DrawnWindow::set_properties(const Options& options) {
  xcb_connection_t* xcb = m_connection.xcb();
  xcb_ewmh_connection_t& ewmh = m_connection.ewmh();
  set_window_title(m_connection, m_window, options.title);

  // WM_CLASS: the program's name and the kind of window.
  std::string wm_class(program_invocation_short_name);
  wm_class.push_back('\0');
  wm_class.append(options.window_class);
  wm_class.push_back('\0');
  xcb_icccm_set_wm_class(xcb, m_window, static_cast<std::uint32_t>(wm_class.size()), wm_class.data());

  const std::string host = host_name();
  if (!host.empty()) {
    xcb_icccm_set_wm_client_machine(xcb, m_window, XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(host.size()),
                                    host.data());
  }
  xcb_ewmh_set_wm_pid(&ewmh, m_window, static_cast<std::uint32_t>(getpid()));

  xcb_atom_t type = options.popup                ? ewmh._NET_WM_WINDOW_TYPE_POPUP_MENU
                    : options.kind == Kind::dialog ? ewmh._NET_WM_WINDOW_TYPE_DIALOG
                                                   : ewmh._NET_WM_WINDOW_TYPE_NORMAL;
  xcb_ewmh_set_wm_window_type(&ewmh, m_window, 1, &type);
  std::vector<xcb_atom_t> states;
  if (options.modal) states.push_back(ewmh._NET_WM_STATE_MODAL);
  if (options.above) states.push_back(ewmh._NET_WM_STATE_ABOVE);
  if (options.skip_taskbar) {
    states.push_back(ewmh._NET_WM_STATE_SKIP_TASKBAR);
    states.push_back(ewmh._NET_WM_STATE_SKIP_PAGER);
  }
  if (!states.empty()) {
    xcb_ewmh_set_wm_state(&ewmh, m_window, static_cast<std::uint32_t>(states.size()), states.data());
  }

  if (options.kind == Kind::dialog) {
    // Motif hints, which window managers still read: a dialog can be moved
    // and closed, not minimised, maximised or resized.
    const std::uint32_t hints[] = {motif::kFunctions, motif::kFunctionMove | motif::kFunctionClose, 0, 0, 0};
    const xcb_atom_t motif_atom = m_connection.atoms().motif_wm_hints;
    xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, m_window, motif_atom, motif_atom, 32, motif::kHintFields, hints);
  }

  xcb_atom_t protocols[] = {m_connection.atoms().wm_delete_window};
  xcb_icccm_set_wm_protocols(xcb, m_window, m_connection.ewmh().WM_PROTOCOLS, 1, protocols);
  xcb_icccm_wm_hints_t hints{};
  xcb_icccm_wm_hints_set_input(&hints, 1);
  xcb_icccm_wm_hints_set_normal(&hints);
  xcb_icccm_set_wm_hints(xcb, m_window, &hints);
}

void DrawnWindow::set_size_hints(int x, int y, bool placed) {
  xcb_size_hints_t hints{};
  // A placed window's position is the user's (as saved from an earlier run),
  // and names its inside: static gravity.
  xcb_icccm_size_hints_set_position(&hints, placed ? 1 : 0, x, y);
  xcb_icccm_size_hints_set_size(&hints, placed ? 1 : 0, m_width, m_height);
  if (placed) xcb_icccm_size_hints_set_win_gravity(&hints, XCB_GRAVITY_STATIC);
  if (m_fixed_size) {
    xcb_icccm_size_hints_set_min_size(&hints, m_width, m_height);
    xcb_icccm_size_hints_set_max_size(&hints, m_width, m_height);
  } else {
    xcb_icccm_size_hints_set_min_size(&hints, 1, 1);
  }
  xcb_icccm_set_wm_normal_hints(m_connection.xcb(), m_window, &hints);
}

void DrawnWindow::place(int x, int y, int width, int height) {
  m_width = std::max(width, 1);
  m_height = std::max(height, 1);
  if (m_surface != nullptr) cairo_xcb_surface_set_size(m_surface, m_width, m_height);
  set_size_hints(x, y, true);
  const std::int32_t geometry[] = {x, y, m_width, m_height};
  xcb_configure_window(m_connection.xcb(), m_window,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       geometry);
  xcb_flush(m_connection.xcb());
}

void DrawnWindow::note_size(int width, int height) {
  m_width = std::max(width, 1);
  m_height = std::max(height, 1);
  if (m_surface != nullptr) cairo_xcb_surface_set_size(m_surface, m_width, m_height);
}

void DrawnWindow::show_placed(bool iconic) {
  m_shown = true;
  if (!iconic) {
    m_mapped = false;
    request_map();
    return;
  }
  // ICCCM: mapped with the iconic initial state, the window manager keeps it
  // minimised; no MapNotify comes to wait for.
  m_mapped = true;
  xcb_icccm_wm_hints_t hints{};
  xcb_icccm_wm_hints_set_input(&hints, 1);
  xcb_icccm_wm_hints_set_iconic(&hints);
  xcb_icccm_set_wm_hints(m_connection.xcb(), m_window, &hints);
  xcb_map_window(m_connection.xcb(), m_window);
  xcb_flush(m_connection.xcb());
}

void DrawnWindow::hide() {
  if (!m_shown) return;
  m_shown = false;
  m_mapped = false;
  xcb_connection_t* xcb = m_connection.xcb();
  xcb_unmap_window(xcb, m_window);
  // ICCCM: a synthetic UnmapNotify on the root tells the window manager the
  // window is withdrawn, also when it is iconic (and so unmapped already).
  xcb_unmap_notify_event_t withdrawn{};
  withdrawn.response_type = XCB_UNMAP_NOTIFY;
  withdrawn.event = m_connection.root();
  withdrawn.window = m_window;
  xcb_send_event(xcb, 0, m_connection.root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&withdrawn));
  xcb_flush(xcb);
}

void DrawnWindow::resize(int width, int height) {
  m_width = std::max(width, 1);
  m_height = std::max(height, 1);
  if (m_surface != nullptr) cairo_xcb_surface_set_size(m_surface, m_width, m_height);
  if (!m_shown) return;
  const int x = std::max(0, (m_connection.screen_width() - m_width) / 2);
  const int y = std::max(0, (m_connection.screen_height() - m_height) / 2);
  set_size_hints(x, y);
  const std::uint32_t values[] = {static_cast<std::uint32_t>(m_width), static_cast<std::uint32_t>(m_height)};
  xcb_configure_window(m_connection.xcb(), m_window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
  xcb_flush(m_connection.xcb());
}

void DrawnWindow::show() {
  xcb_connection_t* xcb = m_connection.xcb();
  const int x = std::max(0, (m_connection.screen_width() - m_width) / 2);
  const int y = std::max(0, (m_connection.screen_height() - m_height) / 2);
  set_size_hints(x, y);
  const std::int32_t geometry[] = {x, y, m_width, m_height};
  xcb_configure_window(xcb, m_window,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       geometry);
  m_shown = true;
  request_map();
}

void DrawnWindow::show_at(int x, int y) {
  const std::int32_t geometry[] = {x, y, m_width, m_height};
  xcb_configure_window(m_connection.xcb(), m_window,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       geometry);
  m_shown = true;
  m_mapped = true;  // no window manager to wait for
  xcb_map_window(m_connection.xcb(), m_window);
  xcb_flush(m_connection.xcb());
}

void DrawnWindow::request_map() {
  m_map_requested = std::chrono::steady_clock::now();
  xcb_map_window(m_connection.xcb(), m_window);
  activate();
}

void DrawnWindow::activate() {
  xcb_ewmh_connection_t& ewmh = m_connection.ewmh();
  xcb_ewmh_request_change_active_window(&ewmh, m_connection.screen_number(), m_window,
                                        static_cast<xcb_ewmh_client_source_type_t>(netwm::kSourceUser), XCB_CURRENT_TIME,
                                        XCB_NONE);
  // Without a window manager nobody answers that request, and the window
  // would never get a key (Escape could not close it): it takes the focus
  // itself once it is mapped.
  if (m_mapped && !window_manager_running()) {
    xcb_set_input_focus(m_connection.xcb(), XCB_INPUT_FOCUS_PARENT, m_window, XCB_CURRENT_TIME);
  }
  xcb_flush(m_connection.xcb());
}

bool DrawnWindow::window_manager_running() {
  xcb_connection_t* xcb = m_connection.xcb();
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      xcb,
      xcb_get_property(xcb, 0, m_connection.root(), m_connection.ewmh()._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW,
                       0, 1),
      nullptr);
  const bool running = reply != nullptr && xcb_get_property_value_length(reply) >= 4;
  std::free(reply);
  return running;
}

std::optional<Event> DrawnWindow::next_event() {
  std::unique_lock lock(m_mutex);
  while (m_queue.empty()) {
    if (std::exchange(m_woken, false) || lost()) return std::nullopt;
    if (m_shown && !m_mapped) {
      if (std::chrono::steady_clock::now() - m_map_requested >= kMapAgain) {
        // A window manager that was still starting up may have dropped the
        // map request; ask again.
        lock.unlock();
        request_map();
        lock.lock();
        continue;
      }
      m_wakeup.wait_until(lock, m_map_requested + kMapAgain);
    } else {
      m_wakeup.wait(lock);  // events, wake() and wake_drawn_windows() end it
    }
  }
  Event event = m_queue.front();
  m_queue.pop_front();
  lock.unlock();
  if (event.type() == XCB_MAP_NOTIFY && !m_mapped && event.as<xcb_map_notify_event_t>().window == m_window) {
    // The window manager acts on activation only for windows it manages:
    // ask again once it has mapped the window.
    m_mapped = true;
    activate();
  }
  return event;
}

bool DrawnWindow::lost() const {
  return m_connection.broken() || xcb_connection_has_error(m_connection.xcb()) != 0;
}

void DrawnWindow::wake() {
  {
    std::lock_guard lock(m_mutex);
    m_woken = true;
  }
  m_wakeup.notify_all();
}

void DrawnWindow::deliver(const xcb_generic_event_t* event) {
  if (m_events_to != nullptr) {
    m_events_to->deliver(event);
    return;
  }
  {
    std::lock_guard lock(m_mutex);
    Event copy;
    std::memcpy(&copy.raw, event, sizeof copy.raw);
    m_queue.push_back(copy);
  }
  m_wakeup.notify_all();
}

xcb_keysym_t DrawnWindow::keysym(const xcb_key_press_event_t& press) {
  const bool shifted = (press.state & XCB_MOD_MASK_SHIFT) != 0;
  xcb_keysym_t symbol = xcb_key_symbols_get_keysym(m_keysyms, press.detail, shifted ? 1 : 0);
  if (symbol == XCB_NO_SYMBOL && shifted) symbol = xcb_key_symbols_get_keysym(m_keysyms, press.detail, 0);
  if (symbol == keysym::kTab && shifted) symbol = keysym::kBackTab;
  return symbol;
}

cairo_t* DrawnWindow::begin_paint() {
  if (m_surface == nullptr) {
    Registry& all = registry();
    std::lock_guard lock(all.mutex);  // not while the last surface's device is finished
    m_surface = cairo_xcb_surface_create(m_connection.xcb(), m_window, root_visual(m_connection.screen()), m_width,
                                         m_height);
    ++all.surfaces[m_connection.xcb()];
    m_cr = cairo_create(m_surface);
  }
  cairo_push_group(m_cr);
  return m_cr;
}

void DrawnWindow::end_paint() {
  cairo_pop_group_to_source(m_cr);
  cairo_paint(m_cr);
  cairo_surface_flush(m_surface);
  xcb_flush(m_connection.xcb());
}

}  // namespace os2::desktop::x11::draw
