// The windows the layer draws itself on a real display: message boxes
// answered by injected keys and clicks, and the Window List. Each test runs
// on its own Xvfb with openbox; the code under test shares one connection
// with its reader thread, as in the backend.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <atomic>
#include <cstdlib>
#include <string_view>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/x11/connection.h"
#include "desktop/x11/draw/draw_text.h"
#include "desktop/x11/draw/draw_window.h"
#include "desktop/x11/own/message_box_window.h"
#include "desktop/x11/own/window_list_window.h"
#include "png_capture.h"
#include "wait_for.h"
#include "wm_peers.h"
#include "x_session.h"
#include "xtest_injector.h"

namespace {

using namespace os2::desktop::x11;
using os2::desktop::MessageBoxRequest;
using x11_test::kDeadline;
using x11_test::wait_for;
namespace keycode = x11_test::keycode;

// Keys the tests press that the injector does not name (evdev code + 8).
constexpr uint8_t kTab = 23;
constexpr uint8_t kSpace = 65;
constexpr uint8_t kLeft = 113;
constexpr uint8_t kRight = 114;
constexpr uint8_t kKeypadEnter = 104;
constexpr uint8_t kShiftTab = 0;  // marker: Shift held around Tab

// ---------------------------------------------------------------- pure parts

TEST(BoxChoices, ButtonsDefaultsEscapeAndIcon) {
  struct Case {
    ULONG style;
    std::vector<ULONG> buttons;
    std::size_t default_button;
    ULONG escape;
    draw::Icon icon;
  };
  const Case cases[] = {
      {MB_OK, {MBID_OK}, 0, MBID_OK, draw::Icon::none},
      {MB_OKCANCEL | MB_DEFBUTTON2, {MBID_OK, MBID_CANCEL}, 1, MBID_CANCEL, draw::Icon::none},
      {MB_RETRYCANCEL | MB_ICONHAND, {MBID_RETRY, MBID_CANCEL}, 0, MBID_CANCEL, draw::Icon::error},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 | MB_ICONEXCLAMATION, {MBID_ABORT, MBID_RETRY, MBID_IGNORE}, 2, 0,
       draw::Icon::warning},
      {MB_YESNO | MB_ICONQUESTION, {MBID_YES, MBID_NO}, 0, 0, draw::Icon::question},
      {MB_YESNO | MB_DEFBUTTON3, {MBID_YES, MBID_NO}, 1, 0, draw::Icon::none},  // past the last: the last
      {MB_YESNOCANCEL | MB_INFORMATION, {MBID_YES, MBID_NO, MBID_CANCEL}, 0, MBID_CANCEL, draw::Icon::information},
      {MB_CANCEL, {MBID_CANCEL}, 0, MBID_CANCEL, draw::Icon::none},
      {MB_ENTER | MB_CUSTOMICON, {MBID_ENTER}, 0, MBID_ENTER, draw::Icon::none},
      {MB_ENTERCANCEL | MB_SYSTEMMODAL | MB_MOVEABLE, {MBID_ENTER, MBID_CANCEL}, 0, MBID_CANCEL, draw::Icon::none},
      {0x0009, {}, 0, 0, draw::Icon::none},
      {0x000F | MB_ICONHAND, {}, 0, 0, draw::Icon::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << c.style);
    const BoxChoices choices = box_choices(c.style);
    std::vector<ULONG> ids;
    for (const BoxButton& button : choices.buttons) ids.push_back(button.id);
    EXPECT_EQ(ids, c.buttons);
    if (ids.empty()) continue;
    EXPECT_EQ(choices.default_button, c.default_button);
    EXPECT_EQ(choices.escape_answer, c.escape);
    EXPECT_EQ(choices.icon, c.icon);
  }
}

TEST(DrawText, ValidUtf8ReplacesEveryBadByte) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"Ünïcode Α — ✓ 😀", "Ünïcode Α — ✓ 😀"},
      {"a\xFFz", "a" + r + "z"},
      {"\xC0\xAF", r + r},               // overlong slash
      {"\xED\xA0\x80", r + r + r},       // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
      {"cut \xE2\x82", "cut " + r + r},  // sequence cut at the end
      {"\x80x", r + "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(draw::valid_utf8(c.in), c.out) << c.in;
}

class MeasuredText : public testing::Test {
 protected:
  void SetUp() override {
    m_cr = draw::measuring_context();
    draw::use_font(m_cr, draw::kTextFont);
  }
  void TearDown() override { cairo_destroy(m_cr); }
  double width(const std::string& text) { return draw::text_width(m_cr, text); }
  cairo_t* m_cr = nullptr;
};

TEST_F(MeasuredText, WrapKeepsEveryLineInsideAndLosesNoWord) {
  const double limit = 200;
  struct Case {
    std::string text;
    std::size_t min_lines;
  };
  const Case cases[] = {
      {"Short.", 1},
      {"", 1},
      {"The quick brown fox jumps over the lazy dog and keeps running across the field.", 2},
      {"First line\nSecond line\n\nFourth", 4},
      {"Averyveryveryveryveryveryveryveryveryveryverylongwordwithoutanyblanks in it", 2},
      {"Ünïcode wörds wrap on characters: ααααααααααααααααααααααααααααααααααααααααααα", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<std::string> lines = draw::wrap_text(m_cr, c.text, limit);
    EXPECT_GE(lines.size(), c.min_lines);
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(width(line), limit) << line;
      EXPECT_EQ(draw::valid_utf8(line), line);  // never cut inside a character
      for (char ch : line) {
        if (ch != ' ') joined.push_back(ch);
      }
    }
    std::string expected;
    for (char ch : c.text) {
      if (ch != ' ' && ch != '\n') expected.push_back(ch);
    }
    EXPECT_EQ(joined, expected);
  }
}

TEST_F(MeasuredText, WrapBreaksAtLineFeedsAndKeepsIndentation) {
  const std::vector<std::string> lines = draw::wrap_text(m_cr, "One\n  indented\n\nlast", 400);
  EXPECT_EQ(lines, (std::vector<std::string>{"One", "  indented", "", "last"}));
}

TEST_F(MeasuredText, ElideEndsInEllipsisWithinWidth) {
  const std::string text = "A window title far too long for the little room it gets in a list";
  EXPECT_EQ(draw::elide_text(m_cr, "Fits", 200), "Fits");
  const std::string elided = draw::elide_text(m_cr, text, 120);
  EXPECT_LE(width(elided), 120);
  EXPECT_EQ(elided.substr(elided.size() - 3), "\xE2\x80\xA6");
  EXPECT_EQ(text.rfind(elided.substr(0, elided.size() - 3), 0), 0u);
}

TEST(WindowListEntries, HidesInvisibleAndCleansTitles) {
  std::vector<SWENTRY> entries(5);
  const char* titles[] = {"Window List", "Hidden", "Grayed", "", "bad \xFF"};
  const ULONG visibility[] = {SWL_VISIBLE, SWL_INVISIBLE, SWL_GRAYED, SWL_VISIBLE, SWL_VISIBLE};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].hswitch = static_cast<HSWITCH>(i + 1);
    std::strncpy(entries[i].swctl.szSwtitle, titles[i], sizeof entries[i].swctl.szSwtitle - 1);
    entries[i].swctl.uchVisibility = visibility[i];
  }
  SWENTRY full{};  // a title filling all 64 bytes, no terminator
  full.hswitch = 9;
  std::memset(full.swctl.szSwtitle, 'x', sizeof full.swctl.szSwtitle);
  full.swctl.uchVisibility = SWL_VISIBLE;
  entries.push_back(full);

  const std::vector<ListedEntry> listed = listed_entries(entries);
  ASSERT_EQ(listed.size(), 5u);
  EXPECT_EQ(listed[0].title, "Window List");
  EXPECT_EQ(listed[1].handle, 3u);
  EXPECT_TRUE(listed[1].grayed);
  EXPECT_EQ(listed[2].title, "(untitled)");
  EXPECT_EQ(listed[3].title, "bad \xEF\xBF\xBD");
  EXPECT_EQ(listed[4].title, std::string(64, 'x'));
}

// ---------------------------------------------------------------- on a display

class DialogsTest : public x11_test::X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    if (IsSkipped()) return;
    std::string error;
    m_connection = Connection::open(error);
    ASSERT_TRUE(m_connection) << error;
    draw::install_drawn_windows(*m_connection);
    // A handler that shows a box on the reader thread itself when asked.
    constexpr std::string_view kBoxRequest = "CHORDLET_TEST_BOX";
    xcb_intern_atom_reply_t* interned = xcb_intern_atom_reply(
        m_connection->xcb(),
        xcb_intern_atom(m_connection->xcb(), 0, static_cast<uint16_t>(kBoxRequest.size()), kBoxRequest.data()), nullptr);
    ASSERT_NE(interned, nullptr);
    m_box_request = interned->atom;
    std::free(interned);
    m_connection->add_event_handler([this](const xcb_generic_event_t* event) {
      const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
      if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE || message->type != m_box_request) return false;
      m_reader_answer = show_message_box(*m_connection, MessageBoxRequest{"Reader", "On the reader thread", 1, MB_YESNO});
      return true;
    });
    // The reader ends without being joined when the server goes away: the
    // handler keeps the connection's address, not the fixture's member,
    // which TearDown resets.
    m_connection->on_connection_lost([connection = m_connection.get()] { draw::wake_drawn_windows(*connection); });
    m_connection->start();
    m_injector = std::make_unique<x11_test::XTestInjector>(display());
    m_peer = xcb_connect(display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(m_peer), 0);
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_peer)).data->root;
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(m_peer, &m_ewmh);
    ASSERT_TRUE(xcb_ewmh_init_atoms_replies(&m_ewmh, cookies, nullptr));
  }

  void TearDown() override {
    // Boxes a failed test left open are closed, so their threads end.
    for (const std::unique_ptr<ShownBox>& box : m_boxes) {
      if (box->answer.valid() && box->answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        wait_for([&] {
          const xcb_window_t window = find_window(box->caption);
          if (window != XCB_NONE) {
            xcb_ewmh_request_close_window(&m_ewmh, 0, window, XCB_CURRENT_TIME, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
            xcb_flush(m_peer);
          }
          return box->answer.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready;
        });
      }
    }
    m_boxes.clear();
    if (m_connection) close_window_list(*m_connection);
    m_connection.reset();
    m_injector.reset();
    if (m_peer != nullptr) {
      xcb_ewmh_connection_wipe(&m_ewmh);
      xcb_disconnect(m_peer);
    }
    X11Test::TearDown();
  }

  std::string title_of(xcb_window_t window) {
    xcb_ewmh_get_utf8_strings_reply_t name;
    if (xcb_ewmh_get_wm_name_reply(&m_ewmh, xcb_ewmh_get_wm_name(&m_ewmh, window), &name, nullptr) == 0) return {};
    std::string title(name.strings, name.strings_len);
    xcb_ewmh_get_utf8_strings_reply_wipe(&name);
    return title;
  }

  // The managed window with this title, once the window manager lists it.
  xcb_window_t find_window(const std::string& title) {
    xcb_ewmh_get_windows_reply_t clients;
    if (xcb_ewmh_get_client_list_reply(&m_ewmh, xcb_ewmh_get_client_list(&m_ewmh, 0), &clients, nullptr) == 0) {
      return XCB_NONE;
    }
    xcb_window_t found = XCB_NONE;
    for (uint32_t i = 0; i < clients.windows_len; ++i) {
      if (title_of(clients.windows[i]) == title) found = clients.windows[i];
    }
    xcb_ewmh_get_windows_reply_wipe(&clients);
    return found;
  }

  xcb_window_t focus() {
    auto* reply = xcb_get_input_focus_reply(m_peer, xcb_get_input_focus(m_peer), nullptr);
    const xcb_window_t window = reply != nullptr ? reply->focus : XCB_NONE;
    free(reply);
    return window;
  }

  // The client list and the focus, for failure messages.
  std::string describe_desktop() {
    std::string text = "clients:";
    xcb_ewmh_get_windows_reply_t clients;
    if (xcb_ewmh_get_client_list_reply(&m_ewmh, xcb_ewmh_get_client_list(&m_ewmh, 0), &clients, nullptr) != 0) {
      for (uint32_t i = 0; i < clients.windows_len; ++i) {
        text += " " + x11_test::hex_id(clients.windows[i]) + " \"" + title_of(clients.windows[i]) + "\"";
      }
      xcb_ewmh_get_windows_reply_wipe(&clients);
    }
    return text + "; focus " + x11_test::hex_id(focus());
  }

  // Waits until the titled window is listed, viewable and has the focus.
  xcb_window_t wait_for_focused(const std::string& title) {
    xcb_window_t window = XCB_NONE;
    const bool ready = wait_for([&] {
      window = find_window(title);
      return window != XCB_NONE && focus() == window;
    });
    EXPECT_TRUE(ready) << "no focused window titled " << title << "; " << describe_desktop();
    return ready ? window : XCB_NONE;
  }

  // Waits until the box shows its default button: its thread has then handled
  // the window's mapping, and the activation it asks for on mapping has
  // reached the window manager, so it cannot take the focus back later.
  bool wait_until_painted(xcb_window_t window, const std::string& text, ULONG style) {
    const BoxLayout layout = layout_of(draw::valid_utf8(text), style);
    const draw::Rect& button = layout.buttons[box_choices(style).default_button];
    const int x = static_cast<int>(button.x + 1);  // the default button's inner border
    const int y = static_cast<int>(button.y + button.height / 2);
    return wait_for([&] {
      const uint32_t pixel = x11_test::capture(m_peer, window).at(x, y);
      return (pixel & 0xFF) > 0x90 && ((pixel >> 16) & 0xFF) < 0x60;  // the default border's blue
    });
  }

  void activate(xcb_window_t window) {
    xcb_ewmh_request_change_active_window(&m_ewmh, 0, window, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME,
                                          XCB_NONE);
    xcb_flush(m_peer);
    EXPECT_TRUE(wait_for([&] { return focus() == window; }));
  }

  bool gone(const std::string& title) {
    return wait_for([&] { return find_window(title) == XCB_NONE; });
  }

  void press_keys(const std::vector<uint8_t>& keys) {
    for (uint8_t key : keys) {
      if (key == kShiftTab) {
        m_injector->press(keycode::kShiftL);
        m_injector->tap(kTab);
        m_injector->release(keycode::kShiftL);
      } else {
        m_injector->tap(key);
      }
    }
    m_injector->sync();
  }

  // The window's top-left corner on the root window.
  std::pair<int, int> origin(xcb_window_t window) {
    auto* reply = xcb_translate_coordinates_reply(m_peer, xcb_translate_coordinates(m_peer, window, m_root, 0, 0),
                                                  nullptr);
    std::pair<int, int> result{reply->dst_x, reply->dst_y};
    free(reply);
    return result;
  }

  void click(xcb_window_t window, const draw::Rect& rect) {
    const auto [x, y] = origin(window);
    m_injector->move(x + static_cast<int>(rect.x + rect.width / 2), y + static_cast<int>(rect.y + rect.height / 2));
    m_injector->button_press(1);
    m_injector->button_release(1);
    m_injector->sync();
  }

  BoxLayout layout_of(const std::string& text, ULONG style) {
    cairo_t* cr = draw::measuring_context();
    const BoxLayout layout = layout_box(cr, text, box_choices(style), session().width(), session().height());
    cairo_destroy(cr);
    return layout;
  }

  // Shows a box on a thread of its own (no message queue anywhere).
  struct ShownBox {
    std::string caption;
    std::string text;
    std::future<ULONG> answer;
  };
  ShownBox& show(const std::string& caption, const std::string& text, ULONG style) {
    ShownBox* box = m_boxes.emplace_back(std::make_unique<ShownBox>()).get();
    box->caption = caption;
    box->text = text;
    box->answer = std::async(std::launch::async, [this, box, style] {
      return show_message_box(*m_connection, MessageBoxRequest{box->caption, box->text, 7, style});
    });
    return *box;
  }

  ULONG answer_of(ShownBox& box) {
    if (box.answer.wait_for(kDeadline) != std::future_status::ready) {
      ADD_FAILURE() << "box " << box.caption << " not answered";
      return 0;
    }
    const ULONG answer = box.answer.get();
    EXPECT_TRUE(gone(box.caption)) << "box " << box.caption << " still shown";
    return answer;
  }

  std::unique_ptr<Connection> m_connection;
  xcb_atom_t m_box_request = XCB_NONE;
  std::atomic<ULONG> m_reader_answer{0};
  std::vector<std::unique_ptr<ShownBox>> m_boxes;  // their threads end before the connection goes
  std::unique_ptr<x11_test::XTestInjector> m_injector;
  xcb_connection_t* m_peer = nullptr;
  xcb_ewmh_connection_t m_ewmh{};
  xcb_window_t m_root = XCB_NONE;
};

TEST_F(DialogsTest, KeysAnswerEveryStyle) {
  struct Case {
    const char* name;
    ULONG style;
    std::vector<uint8_t> keys;
    ULONG answer;
  };
  const Case cases[] = {
      {"ok-enter", MB_OK, {keycode::kReturn}, MBID_OK},
      {"ok-escape", MB_OK, {keycode::kEscape}, MBID_OK},
      {"okcancel-enter", MB_OKCANCEL, {keycode::kReturn}, MBID_OK},
      {"okcancel-escape", MB_OKCANCEL, {keycode::kEscape}, MBID_CANCEL},
      {"okcancel-tab", MB_OKCANCEL, {kTab, keycode::kReturn}, MBID_CANCEL},
      {"okcancel-def2", MB_OKCANCEL | MB_DEFBUTTON2, {kKeypadEnter}, MBID_CANCEL},
      {"retrycancel", MB_RETRYCANCEL | MB_ICONHAND, {keycode::kReturn}, MBID_RETRY},
      {"retrycancel-escape", MB_RETRYCANCEL, {keycode::kEscape}, MBID_CANCEL},
      {"ari-enter", MB_ABORTRETRYIGNORE, {keycode::kReturn}, MBID_ABORT},
      {"ari-def3", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {keycode::kReturn}, MBID_IGNORE},
      {"ari-escape-ignored", MB_ABORTRETRYIGNORE, {keycode::kEscape, kRight, keycode::kReturn}, MBID_RETRY},
      {"ari-tab-wraps", MB_ABORTRETRYIGNORE, {kTab, kTab, kTab, keycode::kReturn}, MBID_ABORT},
      {"ari-shift-tab", MB_ABORTRETRYIGNORE, {kShiftTab, keycode::kReturn}, MBID_IGNORE},
      {"yesno", MB_YESNO | MB_ICONQUESTION, {keycode::kReturn}, MBID_YES},
      {"yesno-def2", MB_YESNO | MB_DEFBUTTON2, {keycode::kReturn}, MBID_NO},
      {"yesno-escape-ignored", MB_YESNO, {keycode::kEscape, kSpace}, MBID_YES},
      {"yesno-left", MB_YESNO, {kLeft, kSpace}, MBID_NO},
      {"ync-escape", MB_YESNOCANCEL | MB_ICONEXCLAMATION, {keycode::kEscape}, MBID_CANCEL},
      {"ync-def3", MB_YESNOCANCEL | MB_DEFBUTTON3, {keycode::kReturn}, MBID_CANCEL},
      {"cancel", MB_CANCEL, {keycode::kReturn}, MBID_CANCEL},
      {"enter", MB_ENTER | MB_INFORMATION, {keycode::kEscape}, MBID_ENTER},
      {"entercancel", MB_ENTERCANCEL, {keycode::kReturn}, MBID_ENTER},
      {"entercancel-escape", MB_ENTERCANCEL, {keycode::kEscape}, MBID_CANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShownBox& box = show(c.name, "Press a key to answer this box.", c.style);
    if (wait_for_focused(c.name) == XCB_NONE) return;
    press_keys(c.keys);
    EXPECT_EQ(answer_of(box), c.answer);
  }
}

TEST_F(DialogsTest, ClicksAnswerEveryButton) {
  const ULONG styles[] = {MB_OK,       MB_OKCANCEL, MB_RETRYCANCEL, MB_ABORTRETRYIGNORE, MB_YESNO,
                          MB_YESNOCANCEL, MB_CANCEL, MB_ENTER,       MB_ENTERCANCEL};
  const std::string text = "Click a button to answer this box.";
  int number = 0;
  for (ULONG style : styles) {
    const BoxChoices choices = box_choices(style | MB_ICONQUESTION);
    const BoxLayout layout = layout_of(text, style | MB_ICONQUESTION);
    ASSERT_EQ(layout.buttons.size(), choices.buttons.size());
    for (std::size_t i = 0; i < choices.buttons.size(); ++i) {
      const std::string caption = "Click " + std::to_string(++number);
      SCOPED_TRACE(caption);
      ShownBox& box = show(caption, text, style | MB_ICONQUESTION);
      const xcb_window_t window = wait_for_focused(caption);
      if (window == XCB_NONE) return;
      click(window, layout.buttons[i]);
      EXPECT_EQ(answer_of(box), choices.buttons[i].id);
    }
  }
}

TEST_F(DialogsTest, PressDraggedOffAButtonDoesNotAnswer) {
  const std::string text = "Drag off the button.";
  const BoxLayout layout = layout_of(text, MB_YESNO);
  ShownBox& box = show("Drag", text, MB_YESNO);
  const xcb_window_t window = wait_for_focused("Drag");
  ASSERT_NE(window, XCB_NONE);
  const auto [x, y] = origin(window);
  const draw::Rect& yes = layout.buttons[0];
  m_injector->move(x + static_cast<int>(yes.x + 5), y + static_cast<int>(yes.y + 5));
  m_injector->button_press(1);
  m_injector->move(x + 2, y + 2);
  m_injector->button_release(1);
  m_injector->sync();
  EXPECT_EQ(box.answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  press_keys({kTab, keycode::kReturn});  // still open and answering: the focus moved to Yes, Tab to No
  EXPECT_EQ(answer_of(box), MBID_NO);
}

TEST_F(DialogsTest, BoxIsAModalDialogCentredAndTitled) {
  const std::string caption = "Chordlet — Ünïcode Α";
  const std::string text = "A box with an error icon. Its text is long enough to be wrapped over more than one "
                           "line, so that a person can read it without a very wide window.";
  ShownBox& box = show(caption, text, MB_OK | MB_ERROR);
  const xcb_window_t window = wait_for_focused(caption);
  ASSERT_NE(window, XCB_NONE);

  // Independent peers agree on title, type and state.
  const auto listed = x11_test::wmctrl_find(caption);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->id, window);
  const auto types = x11_test::xprop_atoms(window, "_NET_WM_WINDOW_TYPE");
  EXPECT_NE(std::find(types.begin(), types.end(), "_NET_WM_WINDOW_TYPE_DIALOG"), types.end());
  EXPECT_TRUE(x11_test::has_net_state(window, "_NET_WM_STATE_MODAL"));
  EXPECT_TRUE(x11_test::has_net_state(window, "_NET_WM_STATE_ABOVE"));
  EXPECT_EQ(x11_test::map_state(window), "IsViewable");

  const BoxLayout layout = layout_of(text, MB_OK | MB_ERROR);
  EXPECT_GE(layout.lines.size(), 2u);
  const auto geometry = x11_test::geometry(window);
  ASSERT_TRUE(geometry.has_value());
  EXPECT_EQ(geometry->width, layout.width);
  EXPECT_EQ(geometry->height, layout.height);
  EXPECT_NEAR(geometry->x + geometry->width / 2, session().width() / 2, 2);

  // What the screen shows: the error icon's red disc where the layout puts it.
  const int icon_x = static_cast<int>(layout.icon.x + layout.icon.width / 2 - 8);
  const int icon_y = static_cast<int>(layout.icon.y + layout.icon.height / 2);
  x11_test::Image image;
  const bool painted = wait_for([&] {
    image = x11_test::capture(m_peer, window);
    const uint32_t pixel = image.at(icon_x, icon_y);
    return ((pixel >> 16) & 0xFF) > 0xA0 && ((pixel >> 8) & 0xFF) < 0x60;
  });
  EXPECT_TRUE(painted) << std::hex << image.at(icon_x, icon_y);
  x11_test::write_png(image, "x11-message-box.png");  // beside the test, for a person to look at

  press_keys({keycode::kReturn});
  EXPECT_EQ(answer_of(box), MBID_OK);
}

TEST_F(DialogsTest, ClosedBoxAnswersCancelAndBadStyleIsRefused) {
  ShownBox& box = show("Closed", "Closed through the window manager.", MB_YESNO);
  const xcb_window_t window = wait_for_focused("Closed");
  ASSERT_NE(window, XCB_NONE);
  xcb_ewmh_request_close_window(&m_ewmh, 0, window, XCB_CURRENT_TIME, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
  xcb_flush(m_peer);
  EXPECT_EQ(answer_of(box), MBID_CANCEL);

  EXPECT_EQ(show_message_box(*m_connection, MessageBoxRequest{"Bad", "no such button set", 1, 0x000B}), MBID_ERROR);
}

TEST_F(DialogsTest, SeveralBoxesAtOnceEachGetTheirAnswer) {
  const std::string first_text = "The first of two boxes.";
  const std::string second_text = "The second of two boxes, on another thread \xFF with a bad byte.";
  ShownBox& first = show("First", first_text, MB_OKCANCEL);
  const xcb_window_t first_window = wait_for_focused("First");
  ASSERT_NE(first_window, XCB_NONE);
  ASSERT_TRUE(wait_until_painted(first_window, first_text, MB_OKCANCEL));
  ShownBox& second = show("Second", second_text, MB_YESNO);
  const xcb_window_t second_window = wait_for_focused("Second");
  ASSERT_NE(second_window, XCB_NONE);
  ASSERT_TRUE(wait_until_painted(second_window, second_text, MB_YESNO));
  activate(first_window);
  press_keys({keycode::kEscape});
  EXPECT_EQ(answer_of(first), MBID_CANCEL);
  activate(second_window);
  press_keys({kTab, keycode::kReturn});
  EXPECT_EQ(answer_of(second), MBID_NO);
}

TEST_F(DialogsTest, BoxOnTheReaderThreadIsAnsweredWithoutWaiting) {
  // A window of the code's connection, so that the message reaches its reader.
  xcb_connection_t* own = m_connection->xcb();
  const xcb_window_t target = xcb_generate_id(own);
  xcb_create_window(own, 0, target, m_connection->root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  m_connection->flush();
  // The server may handle the peer's request before the code's: the message
  // is sent once the peer sees the window, or it would go nowhere.
  ASSERT_TRUE(wait_for([&] {
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(m_peer, xcb_get_geometry(m_peer, target), nullptr);
    free(geometry);
    return geometry != nullptr;
  }));
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = target;
  message.type = m_box_request;
  xcb_send_event(m_peer, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(m_peer);
  EXPECT_TRUE(wait_for([&] { return m_reader_answer.load() != 0; }));
  EXPECT_EQ(m_reader_answer.load(), MBID_OK);
  EXPECT_EQ(find_window("Reader"), XCB_NONE);
}

TEST_F(DialogsTest, BoxAnswersErrorWhenTheDisplayGoesAway) {
  ShownBox& box = show("Doomed", "The X server is about to go away.", MB_OKCANCEL);
  ASSERT_NE(wait_for_focused("Doomed"), XCB_NONE);
  ASSERT_EQ(::kill(session().server_pid(), SIGTERM), 0);
  ASSERT_EQ(box.answer.wait_for(kDeadline), std::future_status::ready);
  EXPECT_EQ(box.answer.get(), MBID_ERROR);
}

// A box's thread writes to the server's socket while the reader thread waits
// for events, so xcb writes without reading first; a write that meets a
// server that has just gone away must fail as a lost connection, not end the
// program with SIGPIPE before it can close its windows.
TEST_F(DialogsTest, AWriteToAServerThatWentAwayEndsNothing) {
  std::string error;
  std::unique_ptr<Connection> idle = Connection::open(error);
  ASSERT_TRUE(idle) << error;
  ASSERT_EQ(::kill(session().server_pid(), SIGKILL), 0);
  const int socket = xcb_get_file_descriptor(idle->xcb());
  pollfd hang_up{socket, POLLIN, 0};
  ASSERT_EQ(::poll(&hang_up, 1, 30000), 1);  // the server's end is closed
  // What xcb's writev meets when it writes first.
  const char request[4] = {127, 0, 1, 0};  // NoOperation
  EXPECT_EQ(::write(socket, request, sizeof request), -1);
  EXPECT_EQ(errno, EPIPE);
  for (int count = 0; count < 64; ++count) xcb_no_operation(idle->xcb());
  EXPECT_LE(xcb_flush(idle->xcb()), 0);
  EXPECT_NE(xcb_connection_has_error(idle->xcb()), 0);
}

// ---------------------------------------------------------------- Window List

class WindowListTest : public DialogsTest {
 protected:
  static SWENTRY entry(HSWITCH handle, const char* title, ULONG visibility = SWL_VISIBLE) {
    SWENTRY e{};
    e.hswitch = handle;
    std::strncpy(e.swctl.szSwtitle, title, sizeof e.swctl.szSwtitle - 1);
    e.swctl.uchVisibility = visibility;
    return e;
  }
  std::vector<SWENTRY> entries() {
    return {entry(101, "Window List"), entry(102, "Alpha"), entry(103, "Hidden", SWL_INVISIBLE),
            entry(104, "Beta", SWL_GRAYED), entry(105, "Gamma")};
  }

  void show_list(const std::vector<SWENTRY>& shown, HSWITCH active) {
    show_window_list(*m_connection, shown, active, [this](HSWITCH handle) {
      std::lock_guard lock(m_mutex);
      m_picks.push_back(handle);
      m_picked.notify_all();
    });
  }
  std::vector<HSWITCH> picks_when_gone() {
    EXPECT_TRUE(gone("Window List"));
    std::lock_guard lock(m_mutex);
    return m_picks;
  }
  std::vector<HSWITCH> wait_for_pick() {
    std::unique_lock lock(m_mutex);
    EXPECT_TRUE(m_picked.wait_for(lock, kDeadline, [this] { return !m_picks.empty(); }));
    return m_picks;
  }

  std::mutex m_mutex;
  std::condition_variable m_picked;
  std::vector<HSWITCH> m_picks;
};

TEST_F(WindowListTest, ArrowsAndEnterPickSkippingNothingButGrayedEntries) {
  show_list(entries(), 102);
  const xcb_window_t window = wait_for_focused("Window List");
  ASSERT_NE(window, XCB_NONE);
  EXPECT_TRUE(x11_test::has_net_state(window, "_NET_WM_STATE_SKIP_TASKBAR"));
  press_keys({keycode::kDown, keycode::kReturn});  // Beta: grayed, not picked
  press_keys({keycode::kDown, keycode::kReturn});  // Gamma
  EXPECT_EQ(wait_for_pick(), std::vector<HSWITCH>{105});
  EXPECT_EQ(picks_when_gone(), std::vector<HSWITCH>{105});
}

TEST_F(WindowListTest, ClickPicksTheRowUnderThePointer) {
  show_list(entries(), 105);
  const xcb_window_t window = wait_for_focused("Window List");
  ASSERT_NE(window, XCB_NONE);
  cairo_t* cr = draw::measuring_context();
  const ListLayout layout = layout_window_list(cr, listed_entries(entries()), session().width(), session().height());
  cairo_destroy(cr);
  EXPECT_EQ(layout.visible_rows, 4u);
  click(window, layout.row(1));  // Alpha
  EXPECT_EQ(wait_for_pick(), std::vector<HSWITCH>{102});
}

TEST_F(WindowListTest, EscapeClosesWithoutPickAndAShownListIsReused) {
  show_list(entries(), 102);
  const xcb_window_t window = wait_for_focused("Window List");
  ASSERT_NE(window, XCB_NONE);
  show_list({entry(201, "Only one")}, 201);  // replaces the entries of the same window
  EXPECT_TRUE(wait_for([&] {
    const auto geometry = x11_test::geometry(window);
    return geometry && geometry->height < 80;  // one row now
  }));
  EXPECT_EQ(find_window("Window List"), window);
  press_keys({keycode::kEscape});
  EXPECT_TRUE(picks_when_gone().empty());

  show_list({entry(301, "Again")}, 301);  // a new list after the last one closed
  wait_for_focused("Window List");
  press_keys({keycode::kReturn});
  EXPECT_EQ(wait_for_pick(), std::vector<HSWITCH>{301});
}

}  // namespace
