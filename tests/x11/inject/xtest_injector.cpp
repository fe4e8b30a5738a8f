#include "xtest_injector.h"

#include <xcb/xtest.h>
// xcb's XKB header names a field "explicit", a C++ keyword.
#define explicit explicit_field
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace x11_test {

namespace {

int number(const std::string& text, const std::string& word) {
  size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || value < 0) throw std::invalid_argument("bad input step: " + word);
  return value;
}

uint8_t byte(int value, const std::string& word) {
  if (value > 255) throw std::invalid_argument("bad input step: " + word);
  return static_cast<uint8_t>(value);
}

// A button's bit in the pointer's state (buttons 1 to 5 have one).
uint16_t button_bit(uint8_t button) {
  return button >= 1 && button <= 5 ? static_cast<uint16_t>(XCB_BUTTON_MASK_1 << (button - 1)) : 0;
}

}  // namespace

std::vector<InjectStep> parse_script(const std::vector<std::string>& words) {
  using Kind = InjectStep::Kind;
  std::vector<InjectStep> steps;
  for (const std::string& word : words) {
    auto after = [&](const std::string& prefix) { return word.substr(prefix.size()); };
    if (word.rfind("sleep:", 0) == 0) {
      steps.push_back({Kind::kSleep, number(after("sleep:"), word)});
    } else if (word.rfind("hold:", 0) == 0) {
      const std::string rest = after("hold:");
      const size_t colon = rest.find(':');
      if (colon == std::string::npos) throw std::invalid_argument("bad input step: " + word);
      const int key = byte(number(rest.substr(0, colon), word), word);
      steps.push_back({Kind::kPress, key});
      steps.push_back({Kind::kSleep, number(rest.substr(colon + 1), word)});
      steps.push_back({Kind::kRelease, key});
    } else if (word.rfind("button:", 0) == 0) {
      const int button = byte(number(after("button:"), word), word);
      steps.push_back({Kind::kButtonPress, button});
      steps.push_back({Kind::kButtonRelease, button});
    } else if (word.rfind("+button:", 0) == 0) {
      steps.push_back({Kind::kButtonPress, byte(number(after("+button:"), word), word)});
    } else if (word.rfind("-button:", 0) == 0) {
      steps.push_back({Kind::kButtonRelease, byte(number(after("-button:"), word), word)});
    } else if (word.rfind("move:", 0) == 0) {
      const std::string rest = after("move:");
      const size_t comma = rest.find(',');
      if (comma == std::string::npos) throw std::invalid_argument("bad input step: " + word);
      steps.push_back({Kind::kMove, number(rest.substr(0, comma), word), number(rest.substr(comma + 1), word)});
    } else if (!word.empty() && word[0] == '+') {
      steps.push_back({Kind::kPress, byte(number(word.substr(1), word), word)});
    } else if (!word.empty() && word[0] == '-') {
      steps.push_back({Kind::kRelease, byte(number(word.substr(1), word), word)});
    } else {
      const int key = byte(number(word, word), word);
      steps.push_back({Kind::kPress, key});
      steps.push_back({Kind::kRelease, key});
    }
  }
  return steps;
}

std::vector<InjectStep> parse_script(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return parse_script(words);
}

XTestInjector::XTestInjector(const std::string& display) {
  m_connection = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
  if (xcb_connection_has_error(m_connection)) {
    xcb_disconnect(m_connection);
    m_connection = nullptr;
    throw std::runtime_error("cannot open display " + (display.empty() ? std::string("$DISPLAY") : display));
  }
  m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
  xcb_test_get_version_reply_t* version =
      xcb_test_get_version_reply(m_connection, xcb_test_get_version(m_connection, 2, 2), nullptr);
  const bool present = version != nullptr;
  free(version);
  if (!present) {
    xcb_disconnect(m_connection);
    m_connection = nullptr;
    throw std::runtime_error("the X server has no XTest extension");
  }
}

XTestInjector::~XTestInjector() {
  if (m_connection != nullptr) {
    sync();
    xcb_disconnect(m_connection);
  }
}

void XTestInjector::fake(uint8_t type, uint8_t detail, int16_t x, int16_t y) {
  // Time 0: now. Device XCB_NONE: the core (XTEST) devices.
  xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? m_root : XCB_NONE, x,
                      y, XCB_NONE);
}

void XTestInjector::press(uint8_t keycode) { fake(XCB_KEY_PRESS, keycode); }
void XTestInjector::release(uint8_t keycode) { fake(XCB_KEY_RELEASE, keycode); }
void XTestInjector::button_press(uint8_t button) {
  fake(XCB_BUTTON_PRESS, button);
  m_buttons_used |= button_bit(button);
  m_buttons_down |= button_bit(button);
}
void XTestInjector::button_release(uint8_t button) {
  fake(XCB_BUTTON_RELEASE, button);
  m_buttons_used |= button_bit(button);
  m_buttons_down &= static_cast<uint16_t>(~button_bit(button));
}
void XTestInjector::move(int x, int y) {
  fake(XCB_MOTION_NOTIFY, 0, static_cast<int16_t>(x), static_cast<int16_t>(y));
  m_moved_to = std::make_pair(x, y);
}

void XTestInjector::clear_locks() {
  if (!m_xkb) {
    xcb_xkb_use_extension_reply_t* reply =
        xcb_xkb_use_extension_reply(m_connection, xcb_xkb_use_extension(m_connection, 1, 0), nullptr);
    m_xkb = reply != nullptr && reply->supported;
    free(reply);
    if (!m_xkb) throw std::runtime_error("the X server has no usable XKB extension");
  }
  // All modifier locks off, locked group back to the first.
  xcb_xkb_latch_lock_state(m_connection, XCB_XKB_ID_USE_CORE_KBD, 0xff, 0, 1, XCB_XKB_GROUP_1, 0, 0, 0);
  sync();
}

void XTestInjector::flush() { xcb_flush(m_connection); }

void XTestInjector::sync() {
  free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
  if (m_buttons_used == 0 && !m_moved_to) return;
  // Held back events are handled as soon as the grab lets them go, so the
  // pointer's state tells when they have been delivered.
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
  std::optional<std::pair<int, int>> position;
  if (m_moved_to) {  // the server keeps the pointer on the screen
    position = std::make_pair(std::clamp(m_moved_to->first, 0, screen->width_in_pixels - 1),
                              std::clamp(m_moved_to->second, 0, screen->height_in_pixels - 1));
  }
  m_moved_to.reset();
  const auto settled = [&] {
    xcb_query_pointer_reply_t* pointer =
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
    if (pointer == nullptr) return true;  // the display is gone: nothing to wait for
    const bool done = (pointer->mask & m_buttons_used) == m_buttons_down &&
                      (!position || (pointer->root_x == position->first && pointer->root_y == position->second));
    free(pointer);
    return done;
  };
  const auto end = std::chrono::steady_clock::now() + kSettleLimit;
  while (!settled() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void XTestInjector::run(const std::vector<InjectStep>& steps) {
  using Kind = InjectStep::Kind;
  for (const InjectStep& step : steps) {
    switch (step.kind) {
      case Kind::kPress: press(static_cast<uint8_t>(step.value)); break;
      case Kind::kRelease: release(static_cast<uint8_t>(step.value)); break;
      case Kind::kButtonPress: button_press(static_cast<uint8_t>(step.value)); break;
      case Kind::kButtonRelease: button_release(static_cast<uint8_t>(step.value)); break;
      case Kind::kMove: move(step.value, step.y); break;
      case Kind::kSleep:
        sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(step.value));
        break;
    }
  }
  sync();
}

}  // namespace x11_test
