#include "desktop/x11/input/keyboard.h"

#include <xcb/xinput.h>
#include <xcb/xtest.h>
#include "desktop/x11/xkb_protocol.h"
#include <xkbcommon/xkbcommon-x11.h>

#include <array>
#include <chrono>
#include <string_view>
#include <cstring>
#include <cstdlib>

#include "desktop/backend.h"
#include "desktop/x11/reply.h"

namespace os2::desktop::x11 {
namespace {

constexpr uint16_t kXInputMajor = 2;
constexpr uint16_t kXInputMinor = 2;  // with 2.0, releases under another client's grab are lost
constexpr std::string_view kNoXInput = "x11 desktop: the X server has no XInput 2.2, which key input needs";
constexpr std::string_view kNoXkb = "x11 desktop: the X server has no XKB extension, which key input needs";

constexpr uint16_t kXkbEvents =
    XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY |
    XCB_XKB_EVENT_TYPE_CONTROLS_NOTIFY;
constexpr uint16_t kXkbNewKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
constexpr uint16_t kXkbMapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                  XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                  XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                  XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
constexpr uint16_t kXkbStateDetails = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
                                      XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
                                      XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
constexpr uint32_t kXkbControls = static_cast<uint32_t>(XCB_XKB_BOOL_CTRL_REPEAT_KEYS) |
                                  static_cast<uint32_t>(XCB_XKB_CONTROL_PER_KEY_REPEAT) |
                                  static_cast<uint32_t>(XCB_XKB_CONTROL_CONTROLS_ENABLED);

// Message time: milliseconds of a clock that never jumps.
ULONG message_time(Connection::Clock::time_point now) {
  return static_cast<ULONG>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
}

}  // namespace

Keyboard::Keyboard(Connection& connection, Pointer& pointer)
    : m_connection(connection), m_pointer(pointer), m_grabs(connection) {}

bool Keyboard::set_up(std::string& error) {
  xcb_connection_t* xcb = m_connection.xcb();
  const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(xcb, &xcb_input_id);
  if (xinput == nullptr || xinput->present == 0) {
    error = std::string(kNoXInput);
    return false;
  }
  m_xinput_opcode = xinput->major_opcode;
  auto* version =
      xcb_input_xi_query_version_reply(xcb, xcb_input_xi_query_version(xcb, kXInputMajor, kXInputMinor), nullptr);
  const bool recent = version != nullptr && (version->major_version > kXInputMajor ||
                                             (version->major_version == kXInputMajor &&
                                              version->minor_version >= kXInputMinor));
  std::free(version);
  if (!recent) {
    error = std::string(kNoXInput);
    return false;
  }

  uint8_t first_error = 0;
  if (xkb_x11_setup_xkb_extension(xcb, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                  XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &m_xkb_first_event,
                                  &first_error) == 0) {
    error = std::string(kNoXkb);
    return false;
  }
  m_xkb_device = xkb_x11_get_core_keyboard_device_id(xcb);
  if (m_xkb_device < 0) {
    error = std::string(kNoXkb);
    return false;
  }
  xcb_xkb_select_events_details_t details{};
  details.affectNewKeyboard = kXkbNewKeyboardDetails;
  details.newKeyboardDetails = kXkbNewKeyboardDetails;
  details.affectState = kXkbStateDetails;
  details.stateDetails = kXkbStateDetails;
  details.affectCtrls = kXkbControls;
  details.ctrlDetails = kXkbControls;
  xcb_xkb_select_events_aux(xcb, static_cast<xcb_xkb_device_spec_t>(m_xkb_device), kXkbEvents, 0, 0, kXkbMapParts,
                            kXkbMapParts, &details);
  // A grab brings the server's repeats of a held key as presses alone, not
  // as release and press pairs that would look like the key going up.
  std::free(xcb_xkb_per_client_flags_reply(
      xcb,
      xcb_xkb_per_client_flags(xcb, static_cast<xcb_xkb_device_spec_t>(m_xkb_device),
                               XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                               XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
      nullptr));
  read_keymap();
  read_repeat_settings();
  learn_xtest_keyboards();
  m_connection.own_input().learn_xtest_devices(xcb);

  m_connection.add_event_handler([this](const xcb_generic_event_t* event) { return handle_event(event); });
  m_connection.add_deadline_handler([this](Connection::Clock::time_point now) { return run_repeats(now); });
  return true;
}

void Keyboard::start() {
  std::lock_guard lock(m_selection_mutex);
  if (m_reading.exchange(true)) return;
  select_raw_keys(true);
}

void Keyboard::stop() {
  std::lock_guard lock(m_selection_mutex);
  if (!m_reading.exchange(false)) return;
  select_raw_keys(false);
  m_connection.own_input().forget();  // the server hands none of them back now
  // The reader forgets the held keys and the repeat (releases are not seen
  // while stopped), also when reading starts again before it wakes.
  ++m_stops;
  m_connection.wake();
}

void Keyboard::select_raw_keys(bool selected) {
  struct {
    xcb_input_event_mask_t head;
    uint32_t bits;
  } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
         selected ? static_cast<uint32_t>(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                                          XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE)
                  : 0u};
  xcb_connection_t* xcb = m_connection.xcb();
  if (!selected) {
    xcb_input_xi_select_events(xcb, m_connection.root(), 1, &mask.head);
    m_connection.flush();
    return;
  }
  // One round trip: once start() returns, the server sends every key.
  std::free(xcb_request_check(xcb, xcb_input_xi_select_events_checked(xcb, m_connection.root(), 1, &mask.head)));
}

bool Keyboard::handle_event(const xcb_generic_event_t* event) {
  const uint8_t type = event->response_type & ~0x80;
  if (type == m_xkb_first_event && m_xkb_first_event != 0) {
    handle_xkb_event(event);
    return false;  // others may follow the keymap too
  }
  if (type == XCB_MAPPING_NOTIFY) {
    m_grabs.keymap_changed();
    return false;
  }
  if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
    // A claimed chord's grab brings the keyboard's events to the root (the
    // process's own windows get theirs on themselves).
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (key->event != m_connection.root() || (event->response_type & 0x80) != 0) return false;
    handle_grabbed_key(key->detail, type == XCB_KEY_PRESS, key->state);
    return true;
  }
  if (type != XCB_GE_GENERIC) return false;
  const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
  if (generic->extension != m_xinput_opcode) return false;
  if (generic->event_type != XCB_INPUT_RAW_KEY_PRESS && generic->event_type != XCB_INPUT_RAW_KEY_RELEASE) {
    return false;
  }
  handle_raw_key(event, generic->event_type == XCB_INPUT_RAW_KEY_PRESS);
  return true;
}

void Keyboard::handle_raw_key(const xcb_generic_event_t* event, bool press) {
  forget_after_stop();
  const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
  if (raw->detail > 255) return;
  const auto keycode = static_cast<uint8_t>(raw->detail);
  // A key this process sent to another program is not typed input: it skips
  // the hooks, and a claimed chord's grab that catches it sends it on.
  if (m_connection.own_input().take_key(raw->sourceid, keycode,
                                        press ? OwnInput::KeyEvent::press : OwnInput::KeyEvent::release)) {
    carry_out(m_grabbed.raw_event(keycode, press));
    m_hooked_down[keycode] = press;
    if (press) m_grabbed.answered(keycode, false, true);
    return;
  }
  // A key the keyboard sent on has been through the hooks already.
  if (m_own_keys.take(raw->sequence, keycode, press)) return;
  carry_out(m_grabbed.raw_event(keycode, press));
  hand_to_hooks(keycode, press, is_xtest_keyboard(raw->sourceid));
}

// The XTest keyboards the server has now (one per master keyboard).
void Keyboard::learn_xtest_keyboards() {
  xcb_connection_t* xcb = m_connection.xcb();
  const Reply<xcb_input_xi_query_device_reply_t> devices(
      xcb_input_xi_query_device_reply(xcb, xcb_input_xi_query_device(xcb, XCB_INPUT_DEVICE_ALL), nullptr));
  if (!devices) return;
  constexpr std::string_view kXTestKeyboard = " XTEST keyboard";
  for (auto it = xcb_input_xi_query_device_infos_iterator(devices.get()); it.rem > 0;
       xcb_input_xi_device_info_next(&it)) {
    const std::string_view name(xcb_input_xi_device_info_name(it.data),
                                static_cast<std::size_t>(xcb_input_xi_device_info_name_length(it.data)));
    if (it.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD || !name.ends_with(kXTestKeyboard)) continue;
    if (m_xtest_keyboard_count < m_xtest_keyboards.size()) m_xtest_keyboards[m_xtest_keyboard_count++] = it.data->deviceid;
  }
}

bool Keyboard::is_xtest_keyboard(uint16_t device) const {
  for (std::size_t i = 0; i < m_xtest_keyboard_count; ++i) {
    if (m_xtest_keyboards[i] == device) return true;
  }
  return false;
}

// While this process's own grab on the root holds the keyboard, the server
// sends it no raw key events (it has the core ones): the hooks then get the
// key from the grabbed event. The press that starts the grab came raw first.
void Keyboard::handle_grabbed_key(uint8_t keycode, bool press, uint16_t state) {
  forget_after_stop();
  if (m_hooked_down[keycode] != press) hand_to_hooks(keycode, press);
  carry_out(m_grabbed.grabbed(keycode, press, state));
}

void Keyboard::hand_to_hooks(uint8_t keycode, bool press, bool from_xtest) {
  m_hooked_down[keycode] = press;
  bool swallowed = false;
  if (m_reading.load()) {
    if (press) {
      swallowed = deliver(m_stream.press(keycode, Connection::Clock::now(), m_characters.character(keycode)));
    } else {
      swallowed = deliver(m_stream.release(keycode, m_characters.character(keycode)));
    }
  }
  if (press) m_grabbed.answered(keycode, swallowed, from_xtest);
}

// Ends the grab and sends keys on to the focused program through XTest. A
// press of a grabbed key is sent while its grab is lifted, or the grab would
// bring it straight back.
void Keyboard::carry_out(const GrabbedKeys::Steps& steps) {
  if (steps.count == 0) return;
  xcb_connection_t* xcb = m_connection.xcb();
  for (const GrabbedKeys::Step& step : steps) {
    if (step.kind == GrabbedKeys::Step::Kind::end_grab) {
      xcb_ungrab_keyboard(xcb, XCB_CURRENT_TIME);
      continue;
    }
    if (step.kind == GrabbedKeys::Step::Kind::press_to_focus ||
        step.kind == GrabbedKeys::Step::Kind::release_to_focus) {
      send_to_focus(step.keycode, step.kind == GrabbedKeys::Step::Kind::press_to_focus, step.state);
      continue;
    }
    const bool press = step.kind == GrabbedKeys::Step::Kind::press;
    const bool lifted = press && m_grabs.grabbed(step.keycode);
    if (lifted) m_grabs.lift(step.keycode);
    const xcb_void_cookie_t sent = xcb_test_fake_input(xcb, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, step.keycode,
                                                       XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    m_own_keys.note(static_cast<uint16_t>(sent.sequence), step.keycode, press);
    if (lifted) m_grabs.restore(step.keycode);
  }
  xcb_no_operation(xcb);
  m_connection.flush();
}

void Keyboard::handle_xkb_event(const xcb_generic_event_t* event) {
  // Every XKB event starts like this one: the XKB type, then time and device.
  const auto* any = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
  if (any->deviceID != m_xkb_device) return;
  switch (any->xkbType) {
    case XCB_XKB_STATE_NOTIFY:
      m_characters.update_state(any->baseMods, any->latchedMods, any->lockedMods, any->baseGroup, any->latchedGroup,
                                any->lockedGroup);
      break;
    case XCB_XKB_NEW_KEYBOARD_NOTIFY: {
      const auto* notify = reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t*>(event);
      if ((notify->changed & XCB_XKB_NKN_DETAIL_KEYCODES) != 0) {
        read_keymap();
        read_repeat_settings();
        m_grabs.keymap_changed();
      }
      break;
    }
    case XCB_XKB_MAP_NOTIFY:
      read_keymap();
      read_repeat_settings();
      m_grabs.keymap_changed();
      break;
    case XCB_XKB_CONTROLS_NOTIFY:
      read_repeat_settings();
      break;
    default:
      break;
  }
}

void Keyboard::read_keymap() { m_characters.load(m_connection.xcb(), m_xkb_device); }

void Keyboard::read_repeat_settings() {
  xcb_connection_t* xcb = m_connection.xcb();
  auto* controls = xcb_xkb_get_controls_reply(
      xcb, xcb_xkb_get_controls(xcb, static_cast<xcb_xkb_device_spec_t>(m_xkb_device)), nullptr);
  if (controls == nullptr) return;
  RepeatSchedule::Settings settings;
  settings.enabled = (controls->enabledControls & XCB_XKB_BOOL_CTRL_REPEAT_KEYS) != 0;
  settings.delay = std::chrono::milliseconds(controls->repeatDelay);
  settings.interval = std::chrono::milliseconds(controls->repeatInterval);
  for (unsigned key = 0; key < settings.repeating.size(); ++key) {
    if ((controls->perKeyRepeat[key / 8] >> (key % 8)) & 1) settings.repeating.set(key);
  }
  std::free(controls);
  // Modifiers never repeat, whatever the mask says.
  settings.repeating &= ~m_characters.modifier_keys();
  m_stream.configure(settings);
}

std::optional<Connection::Clock::time_point> Keyboard::run_repeats(Connection::Clock::time_point now) {
  forget_after_stop();
  if (!m_reading.load()) return std::nullopt;
  if (const auto keycode = m_stream.due_repeat(now)) deliver(m_stream.repeat(*keycode, m_characters.character(*keycode)));
  return m_stream.next_repeat();
}

void Keyboard::forget_after_stop() {
  const unsigned stops = m_stops.load();
  if (stops == m_stops_seen) return;
  m_stops_seen = stops;
  m_stream.reset();
  m_hooked_down.reset();
}

// A key event XTest cannot make (see grabbed_keys.h) as a synthetic event to
// the focus window (one round trip; rare: only around a claimed chord).
void Keyboard::send_to_focus(uint8_t keycode, bool press, uint16_t state) {
  xcb_connection_t* xcb = m_connection.xcb();
  const Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
  const xcb_window_t window = focus ? focus->focus : XCB_NONE;
  if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT) return;
  xcb_key_press_event_t key{};
  key.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
  key.detail = keycode;
  key.time = XCB_CURRENT_TIME;
  key.root = m_connection.root();
  key.event = window;
  key.child = XCB_NONE;
  key.state = state;
  key.same_screen = 1;
  std::array<char, 32> bytes{};
  static_assert(sizeof key <= 32);
  std::memcpy(bytes.data(), &key, sizeof key);
  xcb_send_event(xcb, 0, window, press ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE, bytes.data());
}

bool Keyboard::deliver(const std::optional<KeyMessage>& key) {
  if (!key) return false;
  QMSG message{};
  message.hwnd = NULLHANDLE;
  message.msg = WM_CHAR;
  message.mp1 = MPFROMLONG(key->mp1);
  message.mp2 = MPFROMLONG(key->mp2);
  message.time = message_time(Connection::Clock::now());
  // No round trip on the key path: the pointer as last known.
  message.ptl = m_pointer.last_known();
  return os2::pm::deliver_keyboard_message(message) != FALSE;
}

}  // namespace os2::desktop::x11
