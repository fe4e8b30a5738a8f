// Other programs' windows through the PM calls on the x11 desktop: the switch
// list, placement, class names, the tree, activation and the messages of the
// translation table, checked against the window manager (wmctrl, xprop) and
// against what the fixture windows recorded.
//
// The process's desktop backend is made once, so one display serves the
// whole suite; each test starts and ends its own windows.
#include <gtest/gtest.h>
#include <os2/pm.h>
#include <os2/testing/pm_testing.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "fixture_window.h"
#include "own_windows.h"
#include "support/scoped_env.h"
#include "wait_for.h"
#include "wm_peers.h"
#include "x_session.h"
#include "xtest_injector.h"

namespace x11_test {
namespace {

ERRORID last_error() { return ERRORIDERROR(WinGetLastError(NULLHANDLE)); }

std::vector<SWENTRY> switch_list() {
  const ULONG count = WinQuerySwitchList(NULLHANDLE, nullptr, 0);
  std::vector<unsigned char> buffer(sizeof(ULONG) + (count + 8) * sizeof(SWENTRY));
  auto* block = reinterpret_cast<PSWBLOCK>(buffer.data());
  const ULONG stored = WinQuerySwitchList(NULLHANDLE, block, static_cast<ULONG>(buffer.size()));
  std::vector<SWENTRY> entries(stored);
  std::memcpy(entries.data(), buffer.data() + offsetof(SWBLOCK, aswentry), stored * sizeof(SWENTRY));
  return entries;
}

std::optional<SWENTRY> entry_titled(const std::string& title) {
  for (const SWENTRY& entry : switch_list()) {
    if (title == entry.swctl.szSwtitle) return entry;
  }
  return std::nullopt;
}

std::string class_name(HWND hwnd) {
  char name[100] = "unchanged";
  WinQueryClassName(hwnd, sizeof name, name);
  return name;
}

std::vector<HWND> children(HWND parent) {
  std::vector<HWND> found;
  const HENUM henum = WinBeginEnumWindows(parent);
  if (henum == NULLHANDLE) return found;
  while (const HWND hwnd = WinGetNextWindow(henum)) found.push_back(hwnd);
  WinEndEnumWindows(henum);
  return found;
}

// The scan codes and up flags of every key the process's input hook saw.
std::mutex g_hook_mutex;
std::vector<std::pair<UCHAR, bool>> g_hook_keys;

BOOL record_hook(HAB /*hab*/, PQMSG message, ULONG /*fs*/) {
  if (message->msg != WM_CHAR) return FALSE;
  const auto mp1 = static_cast<ULONG>(reinterpret_cast<uintptr_t>(message->mp1));
  std::lock_guard lock(g_hook_mutex);
  g_hook_keys.emplace_back(static_cast<UCHAR>(mp1 >> 24), (mp1 & KC_KEYUP) != 0);
  return FALSE;
}

PFN record_hook_address() { return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(record_hook)); }

// The scan codes and up flags of the keys the own frame's client received.
std::mutex g_client_mutex;
std::vector<std::pair<UCHAR, bool>> g_client_keys;

MRESULT own_client_procedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CHAR) {
    const auto value = static_cast<ULONG>(reinterpret_cast<uintptr_t>(mp1));
    std::lock_guard lock(g_client_mutex);
    g_client_keys.emplace_back(static_cast<UCHAR>(value >> 24), (value & KC_KEYUP) != 0);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A frame of this process, shown, on a thread of its own that answers its
// messages until the frame is closed.
class OwnFrame {
 public:
  explicit OwnFrame(const std::string& title, ULONG frame_flags = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_TASKLIST) {
    std::promise<HWND> made;
    std::future<HWND> frame = made.get_future();
    m_thread = std::thread([title, frame_flags, &made] {
      const HAB hab = WinInitialize(0);
      const HMQ hmq = WinCreateMsgQueue(hab, 0);
      WinRegisterClass(hab, "OwnFrameClient", own_client_procedure, 0, 0);
      ULONG flags = frame_flags;
      HWND client = NULLHANDLE;
      const HWND hwnd = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "OwnFrameClient", title.c_str(), 0, NULLHANDLE,
                                           0, &client);
      WinSetWindowPos(hwnd, HWND_TOP, 200, 200, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
      made.set_value(hwnd);
      QMSG message{};
      while (WinGetMsg(hab, &message, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &message);
      WinDestroyWindow(hwnd);
      WinDestroyMsgQueue(hmq);
      WinTerminate(hab);
    });
    m_frame = frame.get();
  }
  ~OwnFrame() {
    WinPostMsg(m_frame, WM_QUIT, nullptr, nullptr);
    m_thread.join();
  }
  OwnFrame(const OwnFrame&) = delete;
  OwnFrame& operator=(const OwnFrame&) = delete;
  HWND frame() const { return m_frame; }

 private:
  std::thread m_thread;
  HWND m_frame = NULLHANDLE;
};

// A text property's bytes as the server holds them ("" when absent).
std::string property_bytes(WindowId window, const char* name) {
  xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
  std::string bytes;
  auto* atom = xcb_intern_atom_reply(xcb, xcb_intern_atom(xcb, 0, static_cast<uint16_t>(std::strlen(name)), name),
                                     nullptr);
  if (atom != nullptr) {
    auto* reply = xcb_get_property_reply(
        xcb, xcb_get_property(xcb, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (reply != nullptr) {
      bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                   static_cast<size_t>(xcb_get_property_value_length(reply)));
      std::free(reply);
    }
    std::free(atom);
  }
  xcb_disconnect(xcb);
  return bytes;
}

// The X window of this process's one managed frame.
std::optional<WindowId> own_frame_window() {
  for (const WindowId window : client_list()) {
    const std::vector<long> pid = xprop_numbers(window, "_NET_WM_PID");
    if (!pid.empty() && pid[0] == ::getpid()) return window;
  }
  return std::nullopt;
}

class ForeignWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (XSession::missing_tools()) return;
    s_session = new XSession();
    s_display = new test_support::ScopedEnv("DISPLAY", s_session->display());
    s_desktop = new test_support::ScopedEnv("OS2_DESKTOP", "x11");
  }
  static void TearDownTestSuite() {
    // The backend stays connected until the process ends; the server goes
    // with the session.
    delete s_replacement_manager;
    delete s_desktop;
    delete s_display;
    delete s_session;
    s_session = nullptr;
  }
  void SetUp() override {
    if (const auto missing = XSession::missing_tools()) GTEST_SKIP() << *missing;
  }

  std::unique_ptr<FixtureWindow> open(const WindowSpec& spec) {
    return std::make_unique<FixtureWindow>(spec, s_session->dir().file(spec.title + std::to_string(++s_count) + ".rec"),
                                           s_session->environment());
  }
  // The entry of a window once the switch list shows it.
  SWENTRY entry_of(const std::string& title) {
    std::optional<SWENTRY> entry;
    EXPECT_TRUE(wait_for([&] { return (entry = entry_titled(title)).has_value(); })) << title;
    return entry.value_or(SWENTRY{});
  }
  int screen_height() const { return s_session->height(); }

  static inline XSession* s_session = nullptr;
  static inline test_support::ScopedEnv* s_display = nullptr;
  static inline test_support::ScopedEnv* s_desktop = nullptr;
  static inline int s_count = 0;
  static inline ChildProcess* s_replacement_manager = nullptr;
};

TEST_F(ForeignWindows, SwitchListIsWindowListThenTheClientListInItsOrder) {
  WindowSpec unicode;
  unicode.title = "Editor \xE2\x80\x94 \xC3\x9Cn\xC3\xAF" "code";
  WindowSpec legacy;
  legacy.title = "Legacy";
  legacy.wm_name_only = true;
  legacy.pid = false;
  WindowSpec skipped;
  skipped.title = "Skipped";
  skipped.skip_taskbar = true;
  WindowSpec long_title;
  long_title.title = std::string(59, 'L') + "\xC3\xA4" + " and more";
  auto a = open(unicode);
  auto b = open(legacy);
  auto c = open(skipped);
  auto d = open(long_title);
  const std::string cut = std::string(59, 'L');
  entry_of(cut);

  const std::vector<SWENTRY> entries = switch_list();
  ASSERT_FALSE(entries.empty());
  EXPECT_STREQ(entries[0].swctl.szSwtitle, "Window List");
  EXPECT_EQ(entries[0].swctl.idProcess, static_cast<PID>(::getpid()));

  // The clients in the window manager's order, as wmctrl lists them.
  const std::vector<WmWindow> listed = wmctrl_windows();
  ASSERT_EQ(entries.size(), listed.size() + 1);
  for (size_t i = 0; i < listed.size(); ++i) {
    const SWCNTRL& control = entries[i + 1].swctl;
    const std::string expected = listed[i].title.size() > MAXNAMEL ? cut : listed[i].title;
    EXPECT_EQ(control.szSwtitle, expected) << i;
    EXPECT_EQ(control.idProcess, static_cast<PID>(listed[i].pid)) << listed[i].title;
    const bool invisible = has_net_state(listed[i].id, "_NET_WM_STATE_SKIP_TASKBAR");
    EXPECT_EQ(control.uchVisibility, static_cast<ULONG>(invisible ? SWL_INVISIBLE : SWL_VISIBLE)) << listed[i].title;
  }
  EXPECT_EQ(entry_of("Legacy").swctl.idProcess, 0u);
  EXPECT_EQ(entry_of("Skipped").swctl.uchVisibility, static_cast<ULONG>(SWL_INVISIBLE));
  EXPECT_EQ(entry_of(unicode.title).swctl.idProcess, static_cast<PID>(a->pid()));

  // A title change shows in the same entry.
  const SWENTRY before = entry_of("Legacy");
  SWCNTRL queried{};
  ASSERT_EQ(WinQuerySwitchEntry(before.hswitch, &queried), 0u);
  EXPECT_STREQ(queried.szSwtitle, "Legacy");
  EXPECT_EQ(WinQuerySwitchHandle(before.swctl.hwnd, 0), before.hswitch);
  // An older client renames itself through WM_NAME alone.
  ASSERT_EQ(run_command({"xprop", "-id", hex_id(b->id()), "-f", "WM_NAME", "8s", "-set", "WM_NAME", "Legacy renamed"})
                .exit_code,
            0);
  const SWENTRY renamed = entry_of("Legacy renamed");
  EXPECT_EQ(renamed.hswitch, before.hswitch);
  EXPECT_EQ(renamed.swctl.hwnd, before.swctl.hwnd);
  ASSERT_EQ(WinQuerySwitchEntry(before.hswitch, &queried), 0u);
  EXPECT_STREQ(queried.szSwtitle, "Legacy renamed");
  EXPECT_FALSE(entry_titled("Legacy").has_value());
}

TEST_F(ForeignWindows, GoneWindowsFailCleanlyAndTheirHandlesStayDead) {
  WindowSpec spec;
  spec.title = "Short-lived";
  auto window = open(spec);
  const SWENTRY entry = entry_of("Short-lived");
  SWP swp{};
  ASSERT_TRUE(WinQueryWindowPos(entry.swctl.hwnd, &swp));
  EXPECT_TRUE(WinIsWindow(NULLHANDLE, entry.swctl.hwnd));
  window.reset();
  ASSERT_TRUE(wait_for([&] { return !entry_titled("Short-lived").has_value(); }));

  EXPECT_FALSE(WinQueryWindowPos(entry.swctl.hwnd, &swp));
  EXPECT_EQ(last_error(), static_cast<ERRORID>(PMERR_INVALID_HWND));
  EXPECT_FALSE(WinIsWindow(NULLHANDLE, entry.swctl.hwnd));
  EXPECT_FALSE(WinPostMsg(entry.swctl.hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), nullptr));
  EXPECT_EQ(last_error(), static_cast<ERRORID>(PMERR_INVALID_HWND));
  EXPECT_EQ(class_name(entry.swctl.hwnd), "");
  SWCNTRL control{};
  EXPECT_NE(WinQuerySwitchEntry(entry.hswitch, &control), 0u);
  EXPECT_NE(WinSwitchToProgram(entry.hswitch), 0u);

  // A new window never gets the old handles.
  auto next = open(spec);
  const SWENTRY again = entry_of("Short-lived");
  EXPECT_NE(again.swctl.hwnd, entry.swctl.hwnd);
  EXPECT_NE(again.hswitch, entry.hswitch);
}

TEST_F(ForeignWindows, PositionIncludesTheFrameWithPmOrigin) {
  WindowSpec spec;
  spec.title = "Placed";
  spec.class_name = "PlacedClass";
  spec.width = 320;
  spec.height = 240;
  spec.position = std::make_pair(100, 150);
  auto window = open(spec);
  auto bar = open(WindowSpec::warp_center(800, 22));
  const HWND hwnd = entry_of("Placed").swctl.hwnd;

  const std::optional<Geometry> client = geometry(window->id());
  const std::vector<long> frame = xprop_numbers(window->id(), "_NET_FRAME_EXTENTS");
  ASSERT_TRUE(client.has_value());
  ASSERT_EQ(frame.size(), 4u);
  SWP swp{};
  ASSERT_TRUE(WinQueryWindowPos(hwnd, &swp));
  EXPECT_EQ(swp.x, client->x - frame[0]);
  EXPECT_EQ(swp.cx, client->width + frame[0] + frame[1]);
  EXPECT_EQ(swp.cy, client->height + frame[2] + frame[3]);
  EXPECT_EQ(swp.y, screen_height() - (client->y - frame[2]) - swp.cy);
  EXPECT_EQ(swp.fl & (SWP_MINIMIZE | SWP_HIDE | SWP_MAXIMIZE), 0u);
  EXPECT_EQ(swp.hwnd, hwnd);
  EXPECT_EQ(class_name(hwnd), "PlacedClass");

  // The undecorated bar at the top: 800 x 22, its top row at PM row H - 1.
  SWP bar_swp{};
  ASSERT_TRUE(WinQueryWindowPos(entry_of("WarpCenter").swctl.hwnd, &bar_swp));
  EXPECT_EQ(bar_swp.cx, 800);
  EXPECT_EQ(bar_swp.cy, 22);
  EXPECT_EQ(bar_swp.x, 0);
  EXPECT_EQ(bar_swp.y, screen_height() - 22);
}

TEST_F(ForeignWindows, SystemCommandsAndSwitchingAsTheWindowManagerSeesThem) {
  WindowSpec spec;
  spec.title = "Commanded";
  auto window = open(spec);
  WindowSpec other_spec;
  other_spec.title = "Other";
  auto other = open(other_spec);
  const SWENTRY entry = entry_of("Commanded");
  const HWND hwnd = entry.swctl.hwnd;
  const WindowId id = window->id();

  // Minimised as MinimizeAll does it: a synchronous WM_SYSCOMMAND.
  WinSendMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), nullptr);
  ASSERT_TRUE(wait_for([&] { return icccm_state(id) == "Iconic"; }));
  SWP swp{};
  ASSERT_TRUE(wait_for([&] { return WinQueryWindowPos(hwnd, &swp) && (swp.fl & SWP_MINIMIZE) != 0; }));
  EXPECT_EQ(swp.fl & SWP_HIDE, 0u);

  // Switching restores and activates it.
  ASSERT_EQ(WinSwitchToProgram(entry.hswitch), 0u);
  ASSERT_TRUE(wait_for([&] { return active_window() == id && icccm_state(id) == "Normal"; }));
  ASSERT_TRUE(wait_for([&] { return WinQueryActiveWindow(HWND_DESKTOP) == hwnd; }));
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwnd);
  EXPECT_EQ(WinQueryFocus(hwnd), hwnd);  // ContextMenu's walk ends there

  ASSERT_TRUE(WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_MAXIMIZE), nullptr));
  ASSERT_TRUE(wait_for([&] { return has_net_state(id, "_NET_WM_STATE_MAXIMIZED_VERT"); }));
  ASSERT_TRUE(wait_for([&] { return WinQueryWindowPos(hwnd, &swp) && (swp.fl & SWP_MAXIMIZE) != 0; }));
  ASSERT_TRUE(WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), nullptr));
  ASSERT_TRUE(wait_for([&] { return !has_net_state(id, "_NET_WM_STATE_MAXIMIZED_VERT"); }));

  // Focus to another program's window activates it.
  const HWND other_hwnd = entry_of("Other").swctl.hwnd;
  ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, other_hwnd));
  ASSERT_TRUE(wait_for([&] { return active_window() == other->id(); }));
  ASSERT_TRUE(WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE));
  ASSERT_TRUE(wait_for([&] { return active_window() == id; }));

  // Closing asks the program politely.
  ASSERT_TRUE(WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), nullptr));
  EXPECT_TRUE(window->wait_for_event("close").has_value()) << window->record_text();

  // What has no translation fails cleanly.
  EXPECT_FALSE(WinPostMsg(other_hwnd, WM_CLOSE, nullptr, nullptr));
  EXPECT_EQ(last_error(), static_cast<ERRORID>(PMERR_INVALID_PARAMETERS));
  EXPECT_FALSE(WinPostMsg(other_hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_HIDE), nullptr));
  EXPECT_EQ(last_error(), static_cast<ERRORID>(PMERR_PARAMETER_OUT_OF_RANGE));
  EXPECT_FALSE(WinSetWindowPos(other_hwnd, HWND_TOP, 1, 2, 3, 4, SWP_HIDE));
  EXPECT_EQ(last_error(), static_cast<ERRORID>(PMERR_INVALID_FLAG));
}

// WinSetWindowPos on another program's window does every flag it is given
// or fails as a whole: never TRUE for half a request.
TEST_F(ForeignWindows, WindowPosIsDoneInFullOrRefused) {
  WindowSpec a_spec, b_spec, c_spec;
  a_spec.title = "Placed A";
  b_spec.title = "Placed B";
  c_spec.title = "Placed C";
  auto a = open(a_spec);
  auto b = open(b_spec);
  auto c = open(c_spec);
  const HWND hwnd = entry_of("Placed A").swctl.hwnd;
  const HWND b_hwnd = entry_of("Placed B").swctl.hwnd;
  const auto place_is = [&](LONG x, LONG y, LONG cx, LONG cy) {
    return wait_for([&] {
      SWP swp{};
      return WinQueryWindowPos(hwnd, &swp) && swp.x == x && swp.y == y && swp.cx == cx && swp.cy == cy;
    });
  };
  const auto stacking_index = [](WindowId window) {
    const std::vector<WindowId> order = xprop_windows(0, "_NET_CLIENT_LIST_STACKING");  // bottom first
    return std::find(order.begin(), order.end(), window) - order.begin();
  };

  struct Placing {
    const char* name;
    LONG x, y, cx, cy;
    ULONG fl;
    LONG want_x, want_y, want_cx, want_cy;
  } const placings[] = {
      {"move, size and activate", 100, 200, 400, 300, SWP_MOVE | SWP_SIZE | SWP_ACTIVATE, 100, 200, 400, 300},
      {"move alone", 150, 250, 0, 0, SWP_MOVE, 150, 250, 400, 300},
      {"size alone keeps the lower left corner", 0, 0, 350, 250, SWP_SIZE, 150, 250, 350, 250},
  };
  for (const Placing& p : placings) {
    ASSERT_TRUE(WinSetWindowPos(hwnd, HWND_TOP, p.x, p.y, p.cx, p.cy, p.fl)) << p.name;
    EXPECT_TRUE(place_is(p.want_x, p.want_y, p.want_cx, p.want_cy)) << p.name;
  }
  EXPECT_TRUE(wait_for([&] { return active_window() == a->id(); }));

  // To the bottom while another window is active: lowered, not activated.
  run_command({"wmctrl", "-i", "-a", hex_id(b->id())}, s_session->environment());
  ASSERT_TRUE(wait_for([&] { return active_window() == b->id(); }));
  ASSERT_TRUE(WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER));
  ASSERT_TRUE(wait_for([&] { return stacking_index(a->id()) > stacking_index(c->id()); }));
  ASSERT_TRUE(WinSetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER));
  EXPECT_TRUE(wait_for([&] { return stacking_index(a->id()) == 0; }));
  EXPECT_EQ(active_window(), b->id());
  // Behind a given window: below it (openbox takes any sibling as "lower").
  ASSERT_TRUE(WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER));
  ASSERT_TRUE(wait_for([&] { return stacking_index(a->id()) > stacking_index(b->id()); }));
  ASSERT_TRUE(WinSetWindowPos(hwnd, b_hwnd, 0, 0, 0, 0, SWP_ZORDER));
  EXPECT_TRUE(wait_for([&] { return stacking_index(a->id()) < stacking_index(b->id()); }));

  // What cannot be done fails before anything is done.
  struct Refused {
    const char* name;
    HWND behind;
    ULONG fl;
    ERRORID error;
  } const refusals[] = {
      {"hide", HWND_TOP, SWP_HIDE | SWP_MOVE, PMERR_INVALID_FLAG},
      {"deactivate", HWND_TOP, SWP_DEACTIVATE | SWP_SIZE, PMERR_INVALID_FLAG},
      {"behind no window", 0x12345678, SWP_ZORDER | SWP_MOVE, PMERR_INVALID_HWND},
  };
  for (const Refused& r : refusals) {
    EXPECT_FALSE(WinSetWindowPos(hwnd, r.behind, 0, 0, 10, 10, r.fl)) << r.name;
    EXPECT_EQ(last_error(), r.error) << r.name;
  }
  SWP swp{};
  ASSERT_TRUE(WinQueryWindowPos(hwnd, &swp));
  EXPECT_EQ(swp.x, 150);
  EXPECT_EQ(swp.cx, 350);
  EXPECT_EQ(swp.fl & SWP_HIDE, 0u);
}

TEST_F(ForeignWindows, TreeWalkFindsTheShieldChildAndClicksReachIt) {
  auto window = open(WindowSpec::shielded("Shielded"));
  const HWND frame = entry_of("Shielded").swctl.hwnd;

  const std::vector<HWND> top = children(HWND_DESKTOP);
  EXPECT_NE(std::find(top.begin(), top.end(), frame), top.end());
  HWND shield = NULLHANDLE;
  for (const HWND child : children(frame)) {
    if (class_name(child) == "Shield") shield = child;
  }
  ASSERT_NE(shield, NULLHANDLE);
  // Placed in its parent: 100 x 60 at (20, 20) from the top left.
  SWP swp{};
  ASSERT_TRUE(WinQueryWindowPos(shield, &swp));
  EXPECT_EQ(swp.cx, 100);
  EXPECT_EQ(swp.cy, 60);
  EXPECT_EQ(swp.x, 20);
  EXPECT_EQ(swp.y, window->spec().height - 20 - 60);

  // ContextMenu's click: button 2 at (10, 10), origin bottom left.
  ASSERT_TRUE(WinPostMsg(shield, WM_BUTTON2CLICK, MPFROM2SHORT(10, 10), MPFROM2SHORT(0, 0x38)));
  const auto press = window->wait_for_record([](const Record& r) { return r.event == "button-press"; });
  ASSERT_TRUE(press.has_value()) << window->record_text();
  EXPECT_EQ(press->get("window"), "child");
  EXPECT_EQ(press->number("button"), 3);
  EXPECT_EQ(press->number("x"), 10);
  EXPECT_EQ(press->number("y"), 60 - 1 - 10);
  EXPECT_TRUE(window->wait_for_event("button-release").has_value());
}

TEST_F(ForeignWindows, ClicksBeyondWhatXCarriesLandAtTheNearestEdge) {
  WindowSpec spec;
  spec.title = "Far right";
  spec.position = std::make_pair(900, 100);
  auto window = open(spec);
  const HWND hwnd = entry_of("Far right").swctl.hwnd;
  // 900 + 32000 is past X's 16 bits: clamped to the right edge, not wrapped
  // to the left one.
  ASSERT_TRUE(WinSendMsg(hwnd, WM_BUTTON1DOWN, MPFROM2SHORT(32000, 10), nullptr) == nullptr);
  ASSERT_TRUE(WinSendMsg(hwnd, WM_BUTTON1UP, MPFROM2SHORT(32000, 10), nullptr) == nullptr);
  EXPECT_EQ(pointer_position().first, s_session->width() - 1);
}

TEST_F(ForeignWindows, KeysGoToTheWindowAfterActivatingIt) {
  WindowSpec spec;
  spec.title = "Typed";
  auto window = open(spec);
  WindowSpec other_spec;
  other_spec.title = "Elsewhere";
  auto other = open(other_spec);
  ASSERT_TRUE(wait_for([&] { return active_window() == other->id(); }));
  const HWND hwnd = entry_of("Typed").swctl.hwnd;

  // The context menu from the keyboard: the Menu key (keycode 135).
  ASSERT_TRUE(WinPostMsg(hwnd, WM_CONTEXTMENU, MPFROM2SHORT(0, 0), MPFROM2SHORT(0, 1)));
  auto menu = window->wait_for_record([](const Record& r) { return r.event == "key-press"; });
  ASSERT_TRUE(menu.has_value()) << window->record_text();
  EXPECT_EQ(menu->number("keycode"), 135);

  // Volume's Right arrow, scan code 0x64, press then release (keycode 114).
  ASSERT_TRUE(WinPostMsg(hwnd, WM_CHAR, MPFROMSH2CH(0x1006, 1, 0x64), MPFROM2SHORT(0x4DE0, 0x17)));
  ASSERT_TRUE(WinPostMsg(hwnd, WM_CHAR, MPFROMSH2CH(0x1146, 1, 0x64), MPFROM2SHORT(0x4DE0, 0x17)));
  auto right = window->wait_for_record(
      [](const Record& r) { return r.event == "key-release" && r.number("keycode") == 114; });
  ASSERT_TRUE(right.has_value()) << window->record_text();
  const auto presses = window->records("key-press");
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[1].number("keycode"), 114);
}

TEST_F(ForeignWindows, KeysTheLayerInjectsNeverReachItsOwnHook) {
  // ContextMenu on the Menu key sends the Menu key: heard again by the
  // process's own hook, it would run for ever. Another client's XTest keys
  // (xdotool, the injector here) are still typed input.
  constexpr UCHAR kScanF12 = 88;
  const HAB hab = WinInitialize(0);
  ASSERT_NE(hab, NULLHANDLE);
  ASSERT_TRUE(WinSetHook(hab, NULLHANDLE, HK_INPUT, record_hook_address(), NULLHANDLE));
  WindowSpec spec;
  spec.title = "Injected";
  auto window = open(spec);
  const HWND hwnd = entry_of("Injected").swctl.hwnd;

  ASSERT_TRUE(WinSendMsg(hwnd, WM_CONTEXTMENU, MPFROM2SHORT(0, 0), MPFROM2SHORT(0, 1)) == nullptr);
  ASSERT_TRUE(WinPostMsg(hwnd, WM_CHAR, MPFROMSH2CH(0x1006, 1, 0x64), MPFROM2SHORT(0x4DE0, 0x17)));
  ASSERT_TRUE(WinPostMsg(hwnd, WM_CHAR, MPFROMSH2CH(0x1146, 1, 0x64), MPFROM2SHORT(0x4DE0, 0x17)));
  ASSERT_TRUE(window->wait_for_record(
      [](const Record& r) { return r.event == "key-release" && r.number("keycode") == 114; }))
      << window->record_text();

  // A key of another client after them: once its release is in, every key
  // before it has been handled.
  XTestInjector injector(s_session->display());
  injector.tap(keycode::kF12);
  injector.sync();
  std::vector<std::pair<UCHAR, bool>> seen;
  EXPECT_TRUE(wait_for([&] {
    std::lock_guard lock(g_hook_mutex);
    seen = g_hook_keys;
    return !seen.empty() && seen.back() == std::make_pair(kScanF12, true);
  }));
  // No grace period: later tests see the keyboard as a process without a
  // hook has it.
  os2::testing::set_keyboard_grace_period(std::chrono::milliseconds(0));
  WinReleaseHook(hab, NULLHANDLE, HK_INPUT, record_hook_address(), NULLHANDLE);
  const std::vector<std::pair<UCHAR, bool>> only_f12{{kScanF12, false}, {kScanF12, true}};
  EXPECT_EQ(seen, only_f12);
  EXPECT_EQ(window->records("key-press").size(), 3u) << window->record_text();  // Menu, Right, F12
}

TEST_F(ForeignWindows, OwnWindowsAreNeverReportedAsOtherPrograms) {
  WindowSpec spec;
  spec.title = "Neighbour";
  auto neighbour = open(spec);
  OwnFrame own("Own Frame");
  ASSERT_NE(own.frame(), NULLHANDLE);
  std::optional<WmWindow> shown;
  ASSERT_TRUE(wait_for([&] { return (shown = wmctrl_find("Own Frame")).has_value(); }));

  // Its frame active: the queries name the frame itself, not a handle of
  // another program's kind for its X window.
  run_command({"wmctrl", "-i", "-a", hex_id(shown->id)}, s_session->environment());
  ASSERT_TRUE(wait_for([&] { return active_window() == shown->id; }));
  EXPECT_TRUE(wait_for([&] { return WinQueryActiveWindow(HWND_DESKTOP) == own.frame(); }))
      << std::hex << WinQueryActiveWindow(HWND_DESKTOP);
  const HWND focus = WinQueryFocus(HWND_DESKTOP);
  EXPECT_TRUE(focus == own.frame() || WinQueryWindow(focus, QW_PARENT) == own.frame()) << std::hex << focus;

  // A box of the process on another thread.
  std::thread box([] { WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Text", "Own Box", 1, MB_OK); });
  ASSERT_TRUE(wait_for([&] { return wmctrl_find("Own Box").has_value(); }));

  // The desktop's children: the frame once, the neighbour, no box.
  const std::vector<HWND> top = children(HWND_DESKTOP);
  EXPECT_EQ(std::count(top.begin(), top.end(), own.frame()), 1);
  std::vector<std::string> titles;
  for (const HWND hwnd : top) {
    char text[100] = "";
    WinQueryWindowText(hwnd, sizeof text, text);
    titles.emplace_back(text);
    EXPECT_NE(class_name(hwnd), "MessageBox");
  }
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Own Frame"), 1);
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Neighbour"), 1);

  run_command({"wmctrl", "-c", "Own Box"}, s_session->environment());
  box.join();
}

// Task bars read _NET_WM_NAME as UTF-8: a frame title in a code page is
// made valid UTF-8 there (as boxes and the Window List do), WM_NAME keeps the
// program's bytes.
TEST_F(ForeignWindows, OwnFrameTitlesAreValidUtf8ForTaskBars) {
  struct Case {
    const char* name;
    std::string title;
    std::string net_wm_name;
  } const cases[] = {
      {"code page 850", "Caf\x82 cr\x8Ame", "Caf\xEF\xBF\xBD cr\xEF\xBF\xBDme"},
      {"latin-1, cut sequence", "Na\xEFve \xC3", "Na\xEF\xBF\xBDve \xEF\xBF\xBD"},
      {"utf-8 stays", "Gr\xC3\xBC\xC3\x9F \xE2\x80\x94 ok", "Gr\xC3\xBC\xC3\x9F \xE2\x80\x94 ok"},
  };
  OwnFrame own("Start \x82");  // as created
  std::optional<WindowId> window;
  ASSERT_TRUE(wait_for([&] { return (window = own_frame_window()).has_value(); }));
  EXPECT_TRUE(wait_for([&] { return property_bytes(*window, "_NET_WM_NAME") == "Start \xEF\xBF\xBD"; }));
  for (const Case& c : cases) {
    // Set through the window system: the frame's thread writes it.
    ASSERT_TRUE(WinSetWindowText(own.frame(), c.title.c_str())) << c.name;
    EXPECT_TRUE(wait_for([&] { return property_bytes(*window, "WM_NAME") == c.title; })) << c.name;
    EXPECT_EQ(property_bytes(*window, "_NET_WM_NAME"), c.net_wm_name) << c.name;
  }
}

// A program with no input hook (ptrwatch) still gets the keys typed into its
// frame: characters, and Alt+Space for its system menu.
TEST_F(ForeignWindows, AFrameOfAProgramWithoutAHookGetsItsKeys) {
  static constexpr UCHAR kScanA = 30;
  {
    std::lock_guard lock(g_client_mutex);
    g_client_keys.clear();
  }
  OwnFrame own("Typed Into", FCF_TITLEBAR | FCF_SIZEBORDER | FCF_TASKLIST | FCF_SYSMENU);
  std::optional<WindowId> window;
  ASSERT_TRUE(wait_for([&] { return (window = own_frame_window()).has_value(); }));
  run_command({"wmctrl", "-i", "-a", hex_id(*window)}, s_session->environment());
  ASSERT_TRUE(wait_for([&] { return active_window() == *window; }));

  XTestInjector injector(s_session->display());
  const auto typed_a = [] {
    std::lock_guard lock(g_client_mutex);
    return std::count(g_client_keys.begin(), g_client_keys.end(), std::make_pair(kScanA, false)) > 0;
  };
  // The focus reaches the frame's thread a moment after the window manager
  // says it is active: type until the key arrives.
  EXPECT_TRUE(wait_for([&] {
    injector.tap(keycode::kA);
    injector.sync();
    return wait_for(typed_a, std::chrono::milliseconds(200));
  })) << "no WM_CHAR reached the frame's client";

  const std::vector<WindowId> before = popup_windows();
  injector.press(keycode::kAltL);
  injector.tap(65);  // space
  injector.release(keycode::kAltL);
  injector.sync();
  std::optional<WindowId> menu;
  EXPECT_TRUE(wait_for([&] {
    for (const WindowId popup : popup_windows()) {
      if (std::find(before.begin(), before.end(), popup) == before.end()) menu = popup;
    }
    return menu.has_value();
  })) << "Alt+Space opened no system menu";
  injector.tap(keycode::kEscape);
  injector.sync();
}

// The Window List follows the windows while it is open: a window that goes
// away leaves it, so the last row is then the last window still there.
TEST_F(ForeignWindows, WindowListDropsAWindowThatGoesWhileItIsOpen) {
  constexpr uint8_t kEnd = 115;
  WindowSpec first_spec, kept_spec, going_spec;
  first_spec.title = "List first";
  kept_spec.title = "List kept";
  going_spec.title = "List going";
  auto first = open(first_spec);
  auto kept = open(kept_spec);
  auto going = open(going_spec);
  entry_of("List going");
  run_command({"wmctrl", "-i", "-a", hex_id(first->id())}, s_session->environment());
  ASSERT_TRUE(wait_for([&] { return active_window() == first->id(); }));

  ASSERT_EQ(WinSwitchToProgram(switch_list().at(0).hswitch), 0u);  // "Window List"
  std::optional<WmWindow> list;
  ASSERT_TRUE(wait_for([&] { return (list = wmctrl_find("Window List")).has_value() && active_window() == list->id; }));
  going.reset();
  ASSERT_TRUE(wait_for([&] { return !wmctrl_find("List going").has_value(); }));

  // End selects the last row, Enter picks it: the window still there.
  XTestInjector injector(s_session->display());
  EXPECT_TRUE(wait_for([&] {
    if (!wmctrl_find("Window List")) return true;
    injector.tap(kEnd);
    injector.tap(keycode::kReturn);
    injector.sync();
    return wait_for([&] { return !wmctrl_find("Window List").has_value(); }, std::chrono::milliseconds(300));
  }));
  EXPECT_TRUE(wait_for([&] { return active_window() == kept->id(); })) << "active: " << hex_id(active_window());
}

// Last: the suite goes on under the replacement window manager.
TEST_F(ForeignWindows, WindowManagerRestartKeepsHandles) {
  WindowSpec spec;
  spec.title = "Survivor";
  auto window = open(spec);
  const SWENTRY entry = entry_of("Survivor");
  const WindowId old_manager_window = xprop_windows(0, "_NET_SUPPORTING_WM_CHECK").at(0);

  SpawnOptions options;
  options.env = s_session->environment();
  s_replacement_manager = new ChildProcess(
      {"openbox", "--replace", "--config-file", s_session->dir().file("rc.xml")}, options);
  ASSERT_TRUE(wait_for([&] {
    const std::vector<WindowId> check = xprop_windows(0, "_NET_SUPPORTING_WM_CHECK");
    return !check.empty() && check[0] != old_manager_window && icccm_state(window->id()) == "Normal" &&
           !client_list().empty();
  }));
  const SWENTRY after = entry_of("Survivor");
  EXPECT_EQ(after.hswitch, entry.hswitch);
  EXPECT_EQ(after.swctl.hwnd, entry.swctl.hwnd);
  SWP swp{};
  EXPECT_TRUE(WinQueryWindowPos(after.swctl.hwnd, &swp));
  ASSERT_EQ(WinSwitchToProgram(after.hswitch), 0u);
  EXPECT_TRUE(wait_for([&] { return active_window() == window->id(); }));
}

}  // namespace
}  // namespace x11_test
