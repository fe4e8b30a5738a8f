// Messages to other programs' windows carried out as what a person would do
// (the table is in translation.cpp and README.md): window manager requests
// for the system commands, XTest for keys and clicks.
#include <xcb/xcb_ewmh.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "desktop/keys/key_codes.h"
#include "desktop/x11/coordinates.h"
#include "desktop/x11/others/client_windows.h"
#include "desktop/x11/protocol.h"

namespace os2::desktop::x11 {
namespace {

constexpr uint16_t kEvdevMenuKey = 127;    // KEY_COMPOSE, the Menu key
constexpr uint8_t kLeftButton = 1;
constexpr uint8_t kRightButton = 3;        // PM's button 2
// How long a click waits for the server to carry out its press or release.
// The pointer stays frozen while a client that holds a synchronous button grab
// (the window manager's click-to-focus) looks at the press; on a loaded
// machine that takes a while, and a bounded wait keeps a grab never released
// from stopping the caller for good.
constexpr auto kButtonWait = std::chrono::seconds(5);
constexpr auto kButtonPoll = std::chrono::milliseconds(1);

// The X keycode of a scan code, or 0.
uint8_t keycode_for(UCHAR scan_code) {
  for (uint16_t code = 1; code + kEvdevToKeycode < kKeycodeLimit; ++code) {
    if (scan_code_for(code) == scan_code) return static_cast<uint8_t>(code + kEvdevToKeycode);
  }
  return 0;
}

}  // namespace

ULONG ClientWindows::set_foreign_window_pos(const SWP& swp) {
  const WindowPosPlan plan = plan_window_pos(swp.fl, swp.hwndInsertBehind);
  std::lock_guard lock(m_mutex);
  const auto window = live_window(swp.hwnd);
  if (!window) return PMERR_INVALID_HWND;
  return carry_out(*window, plan, swp);
}

ULONG ClientWindows::carry_out(uint32_t window, const WindowPosPlan& plan, const SWP& swp) {
  if (plan.error != 0) return plan.error;
  // Everything is checked before the first request goes out.
  const auto client = client_of(window);
  if (!client) return PMERR_INVALID_HWND;
  const bool places = plan.move || plan.size || plan.stack != WindowPosPlan::Stack::none;
  // Moving, sizing and stacking concern a top-level window; a child window
  // of another program has no request for them.
  if (places && *client != window) return PMERR_INVALID_FLAG;
  std::optional<Placement> where;
  if (plan.move || plan.size || plan.must_be_shown) {
    where = placement(*client);
    if (!where) {
      window_gone(window);
      return PMERR_INVALID_HWND;
    }
    if (plan.must_be_shown && (where->desktop.fl & SWP_HIDE) != 0) return PMERR_INVALID_FLAG;
    // A minimised or maximised window is placed by the window manager until
    // it is restored.
    if ((plan.move || plan.size) && plan.state != ForeignAction::restore &&
        (where->desktop.fl & (SWP_MINIMIZE | SWP_MAXIMIZE)) != 0) {
      return PMERR_INVALID_FLAG;
    }
  }
  xcb_window_t sibling = XCB_NONE;
  if (plan.stack == WindowPosPlan::Stack::behind) {
    const auto behind = m_handles.window_of(swp.hwndInsertBehind);
    const auto behind_client = behind ? client_of(*behind) : std::nullopt;
    if (!behind_client || *behind_client != *behind) return PMERR_INVALID_HWND;
    sibling = *behind_client;
  }

  if (plan.state) {
    Translation state{*plan.state};
    if (const ULONG error = carry_out(window, state, false); error != 0) return error;
  }
  if (plan.move || plan.size) {
    SWP target = where->desktop;
    if (plan.move) {
      target.x = swp.x;
      target.y = swp.y;
    }
    if (plan.size) {
      target.cx = swp.cx;
      target.cy = swp.cy;
    }
    const ClientArea area = client_area_for(target, where->frame, m_connection.screen_height());
    // Static gravity: the client's own place, the frame around it.
    const auto flags = static_cast<xcb_ewmh_moveresize_window_opt_flags_t>(
        XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y | XCB_EWMH_MOVERESIZE_WINDOW_WIDTH |
        XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT);
    xcb_ewmh_request_moveresize_window(&m_connection.ewmh(), m_connection.screen_number(), *client,
                                       XCB_GRAVITY_STATIC, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, flags,
                                       static_cast<uint32_t>(area.x), static_cast<uint32_t>(area.y),
                                       static_cast<uint32_t>(area.width), static_cast<uint32_t>(area.height));
  }
  // Activation raises: a stacking order asked for comes after it.
  if (plan.activate) activate(*client);
  if (plan.stack != WindowPosPlan::Stack::none) {
    const xcb_stack_mode_t mode =
        plan.stack == WindowPosPlan::Stack::top ? XCB_STACK_MODE_ABOVE : XCB_STACK_MODE_BELOW;
    xcb_ewmh_request_restack_window(&m_connection.ewmh(), m_connection.screen_number(), *client, sibling, mode);
  }
  sync();
  return 0;
}

ULONG ClientWindows::foreign_message(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool sent) {
  const Translation translation = translate_message(msg, mp1, mp2);
  if (translation.action == ForeignAction::show_window_list) {
    if (!foreign_window_exists(hwnd)) return PMERR_INVALID_HWND;
    show_window_list();
    return 0;
  }
  std::lock_guard lock(m_mutex);
  const auto window = live_window(hwnd);
  if (!window) return PMERR_INVALID_HWND;
  return carry_out(*window, translation, sent);
}

ULONG ClientWindows::carry_out(uint32_t window, const Translation& translation, bool sent) {
  if (translation.action == ForeignAction::unsupported) return translation.error;
  const auto client = client_of(window);
  const bool needs_client = translation.action != ForeignAction::right_click &&
                            translation.action != ForeignAction::left_down &&
                            translation.action != ForeignAction::left_up;
  if (needs_client && !client) return PMERR_INVALID_HWND;
  xcb_ewmh_connection_t& ewmh = m_connection.ewmh();
  const int screen = m_connection.screen_number();
  const auto maximized = [&](xcb_ewmh_wm_state_action_t action) {
    xcb_ewmh_request_change_wm_state(&ewmh, screen, *client, action, m_atoms.maximized_vert, m_atoms.maximized_horz,
                                     static_cast<xcb_ewmh_client_source_type_t>(netwm::kSourceUser));
  };
  switch (translation.action) {
    case ForeignAction::iconify:
      m_connection.send_to_root(*client, m_atoms.wm_change_state, {icccm::kIconicState, 0, 0, 0, 0});
      break;
    case ForeignAction::restore:
      maximized(XCB_EWMH_WM_STATE_REMOVE);
      if (is_iconic(*client)) activate(*client);
      break;
    case ForeignAction::maximize:
      maximized(XCB_EWMH_WM_STATE_ADD);
      if (is_iconic(*client)) activate(*client);
      break;
    case ForeignAction::close:
      xcb_ewmh_request_close_window(&ewmh, screen, *client, XCB_CURRENT_TIME, static_cast<xcb_ewmh_client_source_type_t>(netwm::kSourceUser));
      break;
    case ForeignAction::activate:
      activate(*client);
      break;
    case ForeignAction::menu_key:
    case ForeignAction::key: {
      // Keys go to the focus: make the window's client active first.
      if (m_active != *client) {
        activate(*client);
        if (!wait_until_active(*client)) return PMERR_INVALID_WINDOW;
      }
      if (translation.action == ForeignAction::menu_key) {
        fake_key(kEvdevMenuKey + kEvdevToKeycode, true, true);
      } else {
        const uint8_t keycode = keycode_for(translation.scan_code);
        if (keycode == 0) return PMERR_PARAMETER_OUT_OF_RANGE;
        fake_key(keycode, !translation.key_up, translation.key_up);
      }
      break;
    }
    case ForeignAction::right_click:
    case ForeignAction::left_down:
    case ForeignAction::left_up: {
      const auto where = placement(window);
      if (!where) {
        window_gone(window);
        return PMERR_INVALID_HWND;
      }
      const uint8_t button = translation.action == ForeignAction::right_click ? kRightButton : kLeftButton;
      fake_click(*where, translation.x, translation.y, button, translation.action != ForeignAction::left_up,
                 translation.action != ForeignAction::left_down);
      break;
    }
    case ForeignAction::show_window_list:
    case ForeignAction::unsupported:
      return translation.error;
  }
  if (sent) {
    sync();
  } else {
    xcb_flush(m_xcb);
  }
  return 0;
}

void ClientWindows::fake_click(const Placement& where, LONG x, LONG y, uint8_t button, bool press, bool release) {
  const RootPoint point = root_point(where.desktop, x, y, m_connection.screen_height());
  const xcb_window_t root = m_connection.root();
  xcb_test_fake_input(m_xcb, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, wire_coordinate(point.x),
                      wire_coordinate(point.y), XCB_NONE);
  // Each half of the click returns once the server has carried it out: a
  // pointer warp that follows acts at once, while injected input waits in the
  // server's queue as long as a synchronous grab keeps the pointer frozen, and
  // the release would then happen where the warp put the pointer.
  if (press) {
    xcb_test_fake_input(m_xcb, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, root, 0, 0, XCB_NONE);
    wait_for_button(button, true);
  }
  if (release) {
    xcb_test_fake_input(m_xcb, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, root, 0, 0, XCB_NONE);
    wait_for_button(button, false);
  }
}

bool ClientWindows::wait_for_button(uint8_t button, bool down) {
  // The pointer's button state changes when the server processes the event,
  // not when it queues it behind a frozen pointer.
  const auto mask = static_cast<uint16_t>(XCB_BUTTON_MASK_1 << (button - 1));
  const auto deadline = std::chrono::steady_clock::now() + kButtonWait;
  for (;;) {
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(m_xcb, xcb_query_pointer(m_xcb, m_connection.root()), nullptr);
    if (reply == nullptr) return false;
    const bool is_down = (reply->mask & mask) != 0;
    std::free(reply);
    if (is_down == down) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kButtonPoll);
  }
}

void ClientWindows::fake_key(uint8_t keycode, bool press, bool release) {
  const xcb_window_t root = m_connection.root();
  // Told to the keyboard reader first: the server hands these keys back to
  // every XInput listener, this process's own included.
  OwnInput& own = m_connection.own_input();
  if (press) {
    own.expect_key(keycode, OwnInput::KeyEvent::press);
    xcb_test_fake_input(m_xcb, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, root, 0, 0, XCB_NONE);
  }
  if (release) {
    own.expect_key(keycode, OwnInput::KeyEvent::release);
    xcb_test_fake_input(m_xcb, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, root, 0, 0, XCB_NONE);
  }
}

}  // namespace os2::desktop::x11
