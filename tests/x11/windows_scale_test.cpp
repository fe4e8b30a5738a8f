// The x11 switch list with a client list of 1,000 windows, odd titles, and
// windows that vanish while an action walks them. The test plays the window
// manager itself (it writes _NET_CLIENT_LIST), so the list is exactly what
// the test says, at once, with no window manager's pace in the way.
#include <gtest/gtest.h>
#include <os2/pm.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/scoped_env.h"
#include "wait_for.h"
#include "x_session.h"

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

// A client of the display that makes windows and announces them as the
// window manager would.
class FakeManager {
 public:
  FakeManager() : m_connection(xcb_connect(nullptr, nullptr)) {
    m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_client_list = atom("_NET_CLIENT_LIST");
    m_net_wm_name = atom("_NET_WM_NAME");
    m_utf8 = atom("UTF8_STRING");
  }
  ~FakeManager() { xcb_disconnect(m_connection); }

  xcb_window_t create(const std::string& title, xcb_atom_t property, xcb_atom_t type) {
    const xcb_window_t window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root, 0, 0, 40, 30, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, 0, nullptr);
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    m_windows.push_back(window);
    return window;
  }
  xcb_window_t create_named(const std::string& wm_name) { return create(wm_name, XCB_ATOM_WM_NAME, XCB_ATOM_STRING); }
  xcb_window_t create_utf8(const std::string& title) { return create(title, m_net_wm_name, m_utf8); }

  void destroy(xcb_window_t window) { xcb_destroy_window(m_connection, window); }
  void announce(const std::vector<xcb_window_t>& windows) {
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_screen->root, m_client_list, XCB_ATOM_WINDOW, 32,
                        static_cast<uint32_t>(windows.size()), windows.data());
    xcb_flush(m_connection);
  }
  void flush() { xcb_flush(m_connection); }
  const std::vector<xcb_window_t>& windows() const { return m_windows; }

 private:
  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : XCB_NONE;
    std::free(reply);
    return value;
  }

  xcb_connection_t* m_connection;
  xcb_screen_t* m_screen = nullptr;
  xcb_atom_t m_client_list = XCB_NONE, m_net_wm_name = XCB_NONE, m_utf8 = XCB_NONE;
  std::vector<xcb_window_t> m_windows;
};

class ClientListScale : public X11Test {
 protected:
  SessionOptions session_options() const override {
    SessionOptions options;
    options.window_manager = false;
    return options;
  }
};

TEST_F(ClientListScale, ThousandWindowsOddTitlesAndWindowsVanishingMidWalk) {
  test_support::ScopedEnv desktop("OS2_DESKTOP", "x11");
  ASSERT_EQ(switch_list().size(), 1u);  // only "Window List": no window manager, no clients

  FakeManager manager;
  const std::string euro = "\xE2\x82\xAC";
  std::string huge;
  for (int i = 0; i < 40000; ++i) huge += euro;  // 120,000 bytes of three-byte characters
  manager.create_named("Latin-1 Arbeitsoberfl\xE4" "che");
  manager.create("Broken \xC3\x28 UTF-8", XCB_ATOM_WM_NAME, XCB_ATOM_ATOM);  // neither UTF-8 nor STRING
  manager.create_utf8(huge);
  for (int i = 3; i < 1000; ++i) manager.create_named("Raw " + std::to_string(i));
  manager.announce(manager.windows());

  std::vector<SWENTRY> entries;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(wait_for([&] { return (entries = switch_list()).size() == 1001; })) << entries.size();
  const auto first = std::chrono::steady_clock::now() - start;
  const auto again_start = std::chrono::steady_clock::now();
  entries = switch_list();
  const auto again = std::chrono::steady_clock::now() - again_start;
  std::printf("1000 clients: first full list %.1f ms, an unchanged list %.2f ms\n",
              std::chrono::duration<double, std::milli>(first).count(),
              std::chrono::duration<double, std::milli>(again).count());

  ASSERT_EQ(entries.size(), 1001u);
  EXPECT_STREQ(entries[0].swctl.szSwtitle, "Window List");
  EXPECT_STREQ(entries[1].swctl.szSwtitle, "Latin-1 Arbeitsoberfl\xC3\xA4" "che");
  EXPECT_STREQ(entries[2].swctl.szSwtitle, "Broken \xEF\xBF\xBD( UTF-8");
  std::string cut;
  while (cut.size() + euro.size() <= MAXNAMEL) cut += euro;
  EXPECT_EQ(std::string(entries[3].swctl.szSwtitle), cut);
  for (int i = 3; i < 1000; ++i) {
    ASSERT_EQ(std::string(entries[static_cast<size_t>(i) + 1].swctl.szSwtitle), "Raw " + std::to_string(i));
  }
  const SWENTRY survivor = entries[2 + 1];  // the window of the huge title, index 2: kept below

  // Every other window vanishes while another thread walks the list and asks
  // each window where it is, as MinimizeAll does; the list still names them.
  std::atomic<bool> done = false;
  std::atomic<int> walks = 0;
  std::atomic<int> unexpected = 0;
  std::thread walker([&] {
    while (!done) {
      for (const SWENTRY& entry : switch_list()) {
        SWP swp{};
        if (entry.swctl.hwnd != NULLHANDLE && !WinQueryWindowPos(entry.swctl.hwnd, &swp) &&
            last_error() != static_cast<ERRORID>(PMERR_INVALID_HWND)) {
          ++unexpected;
        }
      }
      ++walks;
    }
  });
  std::vector<xcb_window_t> kept;
  for (size_t i = 0; i < manager.windows().size(); ++i) {
    if (i % 2 == 0) {
      kept.push_back(manager.windows()[i]);
    } else {
      manager.destroy(manager.windows()[i]);
    }
  }
  manager.flush();
  // Destroyed windows leave the switch list before the window manager says so.
  EXPECT_TRUE(wait_for([&] { return switch_list().size() == 501; })) << switch_list().size();
  const int walks_before = walks;
  EXPECT_TRUE(wait_for([&] { return walks > walks_before + 1; }));
  done = true;
  walker.join();
  EXPECT_EQ(unexpected, 0);

  for (const SWENTRY& entry : entries) {
    if (entry.hswitch == survivor.hswitch || entry.swctl.hwnd == NULLHANDLE) continue;
    if (std::string(entry.swctl.szSwtitle) == "Raw 5") {
      SWP swp{};
      EXPECT_FALSE(WinQueryWindowPos(entry.swctl.hwnd, &swp));  // index 5: destroyed
      EXPECT_EQ(last_error(), static_cast<ERRORID>(PMERR_INVALID_HWND));
    }
  }

  // The window manager catches up; the survivors keep their handles.
  manager.announce(kept);
  ASSERT_TRUE(wait_for([&] { return switch_list().size() == 501; }));
  bool found = false;
  for (const SWENTRY& entry : switch_list()) {
    if (entry.hswitch == survivor.hswitch) {
      found = true;
      EXPECT_EQ(entry.swctl.hwnd, survivor.swctl.hwnd);
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace x11_test
