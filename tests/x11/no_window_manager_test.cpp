// The layer's own dialogs on a display without a window manager: nobody
// answers their activation requests, so they take the keyboard focus
// themselves once mapped, and keys reach them (Escape closes the Window List,
// Enter answers a box). The desktop is chosen once per process, so one test
// holds both.
#include <gtest/gtest.h>
#include <os2/pm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <string>

#include "support/scoped_env.h"
#include "wait_for.h"
#include "x_session.h"
#include "xtest_injector.h"

namespace x11_test {
namespace {

// A viewable top-level window whose WM_CLASS class part is the given one.
std::optional<xcb_window_t> shown_window_of_class(xcb_connection_t* xcb, const std::string& wanted) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data->root;
  std::optional<xcb_window_t> found;
  auto* tree = xcb_query_tree_reply(xcb, xcb_query_tree(xcb, root), nullptr);
  if (tree == nullptr) return found;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
    auto* attributes = xcb_get_window_attributes_reply(xcb, xcb_get_window_attributes(xcb, children[i]), nullptr);
    const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    if (!viewable) continue;
    auto* property = xcb_get_property_reply(
        xcb, xcb_get_property(xcb, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
    if (property != nullptr) {
      const std::string value(static_cast<const char*>(xcb_get_property_value(property)),
                              static_cast<size_t>(xcb_get_property_value_length(property)));
      const size_t split = value.find('\0');
      if (split != std::string::npos && value.compare(split + 1, wanted.size(), wanted) == 0) found = children[i];
    }
    std::free(property);
  }
  std::free(tree);
  return found;
}

xcb_window_t input_focus(xcb_connection_t* xcb) {
  auto* reply = xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr);
  const xcb_window_t focus = reply != nullptr ? reply->focus : XCB_NONE;
  std::free(reply);
  return focus;
}

class NoWindowManager : public X11Test {
 protected:
  SessionOptions session_options() const override {
    SessionOptions options;
    options.window_manager = false;
    return options;
  }
};

TEST_F(NoWindowManager, TheLayersDialogsTakeTheKeyboardThemselves) {
  test_support::ScopedEnv desktop("OS2_DESKTOP", "x11");
  XTestInjector injector(display());
  xcb_connection_t* xcb = injector.connection();

  // The Window List ("No windows": there is no client list) closes on Escape.
  HSWITCH window_list = NULLHANDLE;
  {
    SWBLOCK block{};
    ASSERT_GE(WinQuerySwitchList(NULLHANDLE, &block, sizeof block), 1u);
    window_list = block.aswentry[0].hswitch;
  }
  ASSERT_EQ(WinSwitchToProgram(window_list), 0u);
  std::optional<xcb_window_t> list;
  ASSERT_TRUE(wait_for([&] { return (list = shown_window_of_class(xcb, "WindowList")).has_value(); }));
  EXPECT_TRUE(wait_for([&] { return input_focus(xcb) == *list; })) << "the Window List has no focus";
  injector.tap(keycode::kEscape);
  injector.sync();
  EXPECT_TRUE(wait_for([&] { return !shown_window_of_class(xcb, "WindowList").has_value(); }))
      << "Escape did not close the Window List";

  // A box is answered with Enter.
  std::future<ULONG> answer = std::async(std::launch::async, [] {
    return WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Without a window manager", "Box", 1, MB_OKCANCEL);
  });
  std::optional<xcb_window_t> box;
  ASSERT_TRUE(wait_for([&] { return (box = shown_window_of_class(xcb, "MessageBox")).has_value(); }));
  EXPECT_TRUE(wait_for([&] { return input_focus(xcb) == *box; })) << "the box has no focus";
  injector.tap(keycode::kReturn);
  injector.sync();
  ASSERT_EQ(answer.wait_for(kDeadline), std::future_status::ready) << "Enter did not answer the box";
  EXPECT_EQ(answer.get(), static_cast<ULONG>(MBID_OK));
}

}  // namespace
}  // namespace x11_test
