// The x11 desktop in this process, on a private Xvfb: keys injected through
// XTest reach the system input hook with the key translator's scan codes and
// flags, held keys repeat as the server's settings say, characters follow the
// keyboard layout, the pointer is the real one in PM's coordinates, and a beep
// rings the XKB bell. The desktop is chosen once per process, so every test
// here shares one server.
#include <gtest/gtest.h>
#include <os2/dos.h>
#include <os2/pm.h>
#include <stdlib.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/x11/xkb_protocol.h"
#include "wait_for.h"
#include "x_session.h"
#include "xtest_injector.h"

namespace {

using namespace std::chrono_literals;
using x11_test::XSession;
using x11_test::XTestInjector;
namespace keycode = x11_test::keycode;

constexpr int kScreenHeight = 1024;

// What the hook saw.
struct Key {
  USHORT flags;
  UCHAR scan;
  USHORT character;
};

std::mutex g_mutex;
std::condition_variable g_arrived;
std::vector<Key> g_keys;

BOOL record_hook(HAB /*hab*/, PQMSG message, ULONG /*fs*/) {
  if (message->msg != WM_CHAR) return FALSE;
  const auto mp1 = static_cast<ULONG>(reinterpret_cast<uintptr_t>(message->mp1));
  const auto mp2 = static_cast<ULONG>(reinterpret_cast<uintptr_t>(message->mp2));
  std::lock_guard lock(g_mutex);
  g_keys.push_back(Key{static_cast<USHORT>(mp1 & 0xFFFF), static_cast<UCHAR>(mp1 >> 24),
                       static_cast<USHORT>(mp2 & 0xFFFF)});
  g_arrived.notify_all();
  return TRUE;
}

PFN hook_address() { return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(record_hook)); }

// Waits (generously) until at least count keys have arrived; returns them all.
std::vector<Key> keys_when(size_t count) {
  std::unique_lock lock(g_mutex);
  g_arrived.wait_for(lock, x11_test::kDeadline, [count] { return g_keys.size() >= count; });
  return g_keys;
}

void forget_keys() {
  std::lock_guard lock(g_mutex);
  g_keys.clear();
}

// Scan codes of the keys used.
constexpr UCHAR kScanA = 30;
constexpr UCHAR kScanCtrl = 29;
constexpr UCHAR kScanShift = 42;
constexpr UCHAR kScanY = 21;  // the key labelled Y on a US keyboard
constexpr UCHAR kScanF12 = 88;
constexpr UCHAR kScanLeftLogo = 126;

class X11Desktop : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (auto missing = XSession::missing_tools(false)) {
      s_missing = new std::string(*missing);
      return;
    }
    s_session = new XSession(x11_test::SessionOptions{1280, kScreenHeight, false});
    ::setenv("DISPLAY", s_session->display().c_str(), 1);
    ::setenv("OS2_DESKTOP", "x11", 1);
    s_event_log = new std::string(s_session->dir().file("events.jsonl"));
    ::setenv("OS2_EVENTLOG", s_event_log->c_str(), 1);
    s_hab = WinInitialize(0);
    ASSERT_NE(s_hab, NULLHANDLE);
    ASSERT_TRUE(WinSetHook(s_hab, NULLHANDLE, HK_INPUT, hook_address(), NULLHANDLE));
  }
  static void TearDownTestSuite() {
    if (s_session == nullptr) return;
    WinReleaseHook(s_hab, NULLHANDLE, HK_INPUT, hook_address(), NULLHANDLE);
    delete s_session;
    s_session = nullptr;
    // The desktop's reader sees the server go; let it say so before exit.
    std::this_thread::sleep_for(200ms);
  }

  void SetUp() override {
    if (s_missing != nullptr) GTEST_SKIP() << *s_missing;
    ASSERT_NE(s_hab, NULLHANDLE);
    m_injector = std::make_unique<XTestInjector>(s_session->display());
    forget_keys();
  }

  // Taps F12 and waits for its release: every key injected before it has
  // then been handled. Returns the keys that came before the marker.
  std::vector<Key> keys_before_marker() {
    m_injector->tap(keycode::kF12);
    m_injector->sync();
    std::vector<Key> keys;
    x11_test::wait_for([&] {
      std::lock_guard lock(g_mutex);
      if (g_keys.empty() || g_keys.back().scan != kScanF12 || (g_keys.back().flags & KC_KEYUP) == 0) return false;
      keys = g_keys;
      return true;
    });
    EXPECT_GE(keys.size(), 2u) << "the marker never arrived";
    if (keys.size() >= 2) keys.resize(keys.size() - 2);
    return keys;
  }

  void run(const std::vector<std::string>& command) {
    const auto result = x11_test::run_command(command, {{"DISPLAY", s_session->display()}});
    ASSERT_EQ(result.exit_code, 0) << command[0] << ": " << result.err;
  }

  static inline XSession* s_session = nullptr;
  static inline std::string* s_missing = nullptr;
  static inline std::string* s_event_log = nullptr;
  static inline HAB s_hab = NULLHANDLE;
  std::unique_ptr<XTestInjector> m_injector;
};

TEST_F(X11Desktop, KeysReachTheSystemHookAsTheTranslatorMakesThem) {
  m_injector->press(keycode::kControlL);
  m_injector->press(keycode::kA);
  m_injector->release(keycode::kA);
  m_injector->release(keycode::kControlL);
  m_injector->release(keycode::kControlL);  // a duplicate release is dropped
  m_injector->press(keycode::kSuperL);
  m_injector->release(keycode::kSuperL);  // a lone logo key
  const std::vector<Key> keys = keys_before_marker();

  struct Expected {
    UCHAR scan;
    USHORT flags;
  };
  const Expected expected[] = {
      {kScanCtrl, KC_SCANCODE | KC_VIRTUALKEY | KC_CTRL},
      {kScanA, KC_SCANCODE | KC_CHAR | KC_CTRL},
      // No key went down while A was held: its release is lone.
      {kScanA, KC_SCANCODE | KC_CHAR | KC_CTRL | KC_KEYUP | KC_PREVDOWN | KC_LONEKEY},
      {kScanCtrl, KC_SCANCODE | KC_VIRTUALKEY | KC_KEYUP | KC_PREVDOWN},
      {kScanLeftLogo, KC_SCANCODE},
      {kScanLeftLogo, KC_SCANCODE | KC_KEYUP | KC_PREVDOWN | KC_LONEKEY},
  };
  ASSERT_EQ(keys.size(), std::size(expected));
  for (size_t index = 0; index < keys.size(); ++index) {
    EXPECT_EQ(keys[index].scan, expected[index].scan) << "key " << index;
    EXPECT_EQ(keys[index].flags, expected[index].flags) << "key " << index;
  }
  EXPECT_EQ(keys[1].character, 'a');
}

TEST_F(X11Desktop, HeldKeyRepeatsWithPrevdownUntilReleased) {
  run({"xset", "r", "rate", "200", "30"});
  m_injector->press(keycode::kA);
  m_injector->sync();
  // The press and at least two repeats.
  std::vector<Key> held = keys_when(3);
  ASSERT_GE(held.size(), 3u);
  m_injector->release(keycode::kA);
  const std::vector<Key> keys = keys_before_marker();
  ASSERT_GE(keys.size(), 4u);
  EXPECT_EQ(keys.front().flags & (KC_PREVDOWN | KC_KEYUP), 0);
  for (size_t index = 1; index + 1 < keys.size(); ++index) {
    EXPECT_EQ(keys[index].scan, kScanA);
    EXPECT_EQ(keys[index].flags & (KC_PREVDOWN | KC_KEYUP), KC_PREVDOWN) << "repeat " << index;
    EXPECT_EQ(keys[index].character, 'a');
  }
  // Nothing repeats after the release: the marker came next.
  EXPECT_EQ(keys.back().scan, kScanA);
  EXPECT_EQ(keys.back().flags & (KC_PREVDOWN | KC_KEYUP), KC_PREVDOWN | KC_KEYUP);
}

TEST_F(X11Desktop, ModifiersDoNotRepeat) {
  run({"xset", "r", "rate", "200", "30"});
  m_injector->press(keycode::kShiftL);
  m_injector->sync();
  ASSERT_EQ(keys_when(1).size(), 1u);
  // Well past the delay: a repeat would have come by now.
  std::this_thread::sleep_for(600ms);
  m_injector->release(keycode::kShiftL);
  const std::vector<Key> keys = keys_before_marker();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].scan, kScanShift);
  EXPECT_EQ(keys[1].flags & KC_KEYUP, KC_KEYUP);
}

TEST_F(X11Desktop, KeysHeldWhileReadingStopsAreForgotten) {
  run({"xset", "r", "rate", "200", "30"});
  m_injector->press(keycode::kA);
  m_injector->sync();
  ASSERT_GE(keys_when(1).size(), 1u);
  ASSERT_TRUE(WinReleaseHook(s_hab, NULLHANDLE, HK_INPUT, hook_address(), NULLHANDLE));
  m_injector->release(keycode::kA);  // not seen
  m_injector->sync();
  ASSERT_TRUE(WinSetHook(s_hab, NULLHANDLE, HK_INPUT, hook_address(), NULLHANDLE));
  // A key still taken for held would go on repeating.
  std::this_thread::sleep_for(300ms);
  forget_keys();
  EXPECT_TRUE(keys_before_marker().empty());

  forget_keys();
  m_injector->tap(keycode::kA);
  const std::vector<Key> keys = keys_before_marker();
  ASSERT_GE(keys.size(), 2u);
  EXPECT_EQ(keys.front().scan, kScanA);
  EXPECT_EQ(keys.front().flags & KC_PREVDOWN, 0) << "a fresh press";
}

TEST_F(X11Desktop, CharactersFollowTheKeyboardLayout) {
  // The character of the key labelled Y, alone and with Shift.
  auto y_characters = [&] {
    forget_keys();
    m_injector->tap(29);  // X keycode 29: Y on US, Z on German
    m_injector->press(keycode::kShiftL);
    m_injector->tap(29);
    m_injector->release(keycode::kShiftL);
    const std::vector<Key> keys = keys_before_marker();
    std::pair<USHORT, USHORT> characters{0, 0};
    if (keys.size() == 6 && keys[0].scan == kScanY && keys[3].scan == kScanY) {
      characters = {keys[0].character, keys[3].character};
    }
    return characters;
  };
  EXPECT_EQ(y_characters(), std::make_pair(USHORT{'y'}, USHORT{'Y'}));
  // Layouts in turn, ending where the other tests expect to be. Characters
  // past Latin-1 arrive whole, as the layout gives them.
  struct Layout {
    const char* name;
    USHORT lower;
    USHORT upper;
  };
  const Layout layouts[] = {
      {"de", 'z', 'Z'},
      {"ru", 0x043D, 0x041D},  // CYRILLIC SMALL/CAPITAL LETTER EN
      {"gr", 0x03C5, 0x03A5},  // GREEK SMALL/CAPITAL LETTER UPSILON
      {"us", 'y', 'Y'},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    run({"setxkbmap", "-layout", layout.name});
    // The new keymap reaches the desktop as an XKB event, in its own time.
    std::pair<USHORT, USHORT> seen{0, 0};
    EXPECT_TRUE(x11_test::wait_for([&] {
      seen = y_characters();
      return seen == std::make_pair(layout.lower, layout.upper);
    })) << std::hex << "last seen U+" << seen.first << " U+" << seen.second;
  }
}

TEST_F(X11Desktop, PointerIsTheRealOneWithABottomLeftOrigin) {
  ASSERT_TRUE(WinSetPointerPos(HWND_DESKTOP, 100, 200));
  xcb_connection_t* xcb = m_injector->connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data->root;
  std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> where(
      xcb_query_pointer_reply(xcb, xcb_query_pointer(xcb, root), nullptr), &std::free);
  ASSERT_NE(where, nullptr);
  EXPECT_EQ(where->root_x, 100);
  EXPECT_EQ(where->root_y, kScreenHeight - 1 - 200);

  // Beyond what X requests carry: at the nearest edge, never the opposite one.
  struct Far {
    const char* name;
    LONG x, y;
    int16_t root_x, root_y;
  } const far[] = {
      {"right", 40000, 200, 1279, kScreenHeight - 1 - 200},
      {"left", -40000, 200, 0, kScreenHeight - 1 - 200},
      {"below", 100, -40000, 100, kScreenHeight - 1},
      {"above", 100, 40000, 100, 0},
  };
  for (const Far& f : far) {
    ASSERT_TRUE(WinSetPointerPos(HWND_DESKTOP, f.x, f.y)) << f.name;
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> at(
        xcb_query_pointer_reply(xcb, xcb_query_pointer(xcb, root), nullptr), &std::free);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->root_x, f.root_x) << f.name;
    EXPECT_EQ(at->root_y, f.root_y) << f.name;
  }

  m_injector->move(300, 400);
  m_injector->sync();
  POINTL position{};
  ASSERT_TRUE(WinQueryPointerPos(HWND_DESKTOP, &position));
  EXPECT_EQ(position.x, 300);
  EXPECT_EQ(position.y, kScreenHeight - 1 - 400);
}

TEST_F(X11Desktop, BeepRingsTheXkbBellWithItsToneAndIsLogged) {
  xcb_connection_t* xcb = m_injector->connection();
  std::unique_ptr<xcb_xkb_use_extension_reply_t, decltype(&std::free)> xkb(
      xcb_xkb_use_extension_reply(xcb, xcb_xkb_use_extension(xcb, 1, 0), nullptr), &std::free);
  ASSERT_TRUE(xkb != nullptr && xkb->supported);
  const uint8_t xkb_first_event = xcb_get_extension_data(xcb, &xcb_xkb_id)->first_event;
  xcb_xkb_select_events(xcb, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_BELL_NOTIFY, 0,
                        XCB_XKB_EVENT_TYPE_BELL_NOTIFY, 0, 0, nullptr);
  m_injector->sync();

  const auto started = std::chrono::steady_clock::now();
  DosBeep(440, 120);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 120ms) << "returns after the tone";

  std::optional<std::pair<int, int>> rung;
  x11_test::wait_for([&] {
    while (xcb_generic_event_t* event = xcb_poll_for_event(xcb)) {
      const auto* bell = reinterpret_cast<const xcb_xkb_bell_notify_event_t*>(event);
      if ((event->response_type & 0x7F) == xkb_first_event && bell->xkbType == XCB_XKB_BELL_NOTIFY) {
        rung = std::make_pair(int{bell->pitch}, int{bell->duration});
      }
      std::free(event);
    }
    return rung.has_value();
  });
  ASSERT_TRUE(rung.has_value()) << "no bell rang";
  EXPECT_EQ(*rung, std::make_pair(440, 120));

  std::ifstream log(*s_event_log);
  std::string line, last;
  while (std::getline(log, line)) last = line;
  EXPECT_EQ(last, R"({"event":"beep","frequency":440,"duration":120})");
}

// The screen's size is followed as the root window changes (a monitor
// plugged or removed): every conversion of the pointer, and the window
// system's maximised size, use the size it has now. The server's own root
// cannot be resized here (Xvfb has one fixed mode), so the change is told
// as the server tells it, by a ConfigureNotify of the root window.
TEST_F(X11Desktop, ScreenSizeChangesAreFollowed) {
  xcb_connection_t* xcb = m_injector->connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data->root;
  const auto announce = [&](uint16_t width, uint16_t height) {
    xcb_configure_notify_event_t event{};
    event.response_type = XCB_CONFIGURE_NOTIFY;
    event.event = root;
    event.window = root;
    event.width = width;
    event.height = height;
    xcb_send_event(xcb, 0, root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&event));
    xcb_flush(xcb);
  };
  const auto pointer_row = [&] {
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> at(
        xcb_query_pointer_reply(xcb, xcb_query_pointer(xcb, root), nullptr), &std::free);
    return at != nullptr ? at->root_y : -1;
  };
  constexpr uint16_t kWidth = 1200;
  constexpr uint16_t kHeight = 600;
  announce(kWidth, kHeight);
  // PM row 100 is X row 600 - 1 - 100 on the smaller screen.
  EXPECT_TRUE(x11_test::wait_for([&] {
    WinSetPointerPos(HWND_DESKTOP, 100, 100);
    return pointer_row() == kHeight - 1 - 100;
  })) << "X row " << pointer_row();
  POINTL position{};
  ASSERT_TRUE(WinQueryPointerPos(HWND_DESKTOP, &position));
  EXPECT_EQ(position.y, 100);

  // A maximised frame covers the screen as it is now.
  const HMQ hmq = WinCreateMsgQueue(s_hab, 0);
  ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
  HWND client = NULLHANDLE;
  const HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, nullptr, "Maximised", 0, NULLHANDLE, 0, &client);
  ASSERT_NE(frame, NULLHANDLE);
  ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_MAXIMIZE));
  SWP swp{};
  ASSERT_TRUE(WinQueryWindowPos(frame, &swp));
  EXPECT_EQ(swp.cx, kWidth);
  EXPECT_EQ(swp.cy, kHeight);
  WinDestroyWindow(frame);
  WinDestroyMsgQueue(hmq);

  announce(1280, kScreenHeight);
  EXPECT_TRUE(x11_test::wait_for([&] {
    WinSetPointerPos(HWND_DESKTOP, 100, 100);
    return pointer_row() == kScreenHeight - 1 - 100;
  }));
}

}  // namespace
