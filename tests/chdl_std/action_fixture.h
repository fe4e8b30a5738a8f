// The fixture of the action tests: a clean switch list, message log, box list
// and call log, one program thread, and checks that every call kept the
// entry-point contract.
#pragma once

#include <os2/testing/memory_desktop.h>
#include <os2/testing/pm_testing.h>

#include "action_harness.h"
#include "call_log.h"

namespace os2::testing {

inline bool operator==(const ShownBox& a, const ShownBox& b) {
  return a.caption == b.caption && a.text == b.text && a.id == b.id && a.style == b.style;
}
inline std::ostream& operator<<(std::ostream& out, const ShownBox& box) {
  return out << "{text \"" << box.text << "\", caption \"" << box.caption << "\", id " << box.id << ", style 0x"
             << std::hex << box.style << std::dec << "}";
}

}  // namespace os2::testing

namespace chdl_test {

inline constexpr LONG kPointerX = 400;
inline constexpr LONG kPointerY = 300;

class ActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os2::testing::reset_switch_list();
    os2::testing::clear_shown();
    os2::testing::set_pointer_position(kPointerX, kPointerY);
    clear_received();
    call_log::clear();
    call_log::reset_answers();
  }

  void TearDown() override {
    call_log::reset_answers();
    EXPECT_EQ(os2::testing::open_enumerations(), 0u);
  }

  // Calls the action as chordlet does and waits until the program has
  // handled everything posted to it.
  void call(CHDL_ACTION action, const std::vector<std::string>& args) {
    call_log::clear();
    call_on_new_thread(action, args);
    m_program.flush();
    expect_queue_kept();
    expect_enumerations_ended();
  }
  void call(const char* action, const std::vector<std::string>& args) { call(chdl_std().entry(action), args); }

  // The action's thread got a queue on the desktop's anchor block with the
  // default size, and that queue was destroyed as the last thing it did.
  static void expect_queue_kept() {
    const auto calls = call_log::calls();
    ASSERT_GE(calls.size(), 3u) << "no queue was created";
    EXPECT_EQ(calls[0], (call_log::Call{"WinQueryAnchorBlock", {HWND_DESKTOP}}));
    EXPECT_EQ(calls[1], (call_log::Call{"WinCreateMsgQueue", {calls[0].result, 0}}));
    ASSERT_NE(calls[1].result, 0u) << "the action's thread had no queue before";
    EXPECT_EQ(calls.back(), (call_log::Call{"WinDestroyMsgQueue", {calls[1].result}}));
    EXPECT_EQ(call_log::calls("WinDestroyMsgQueue").size(), 1u);
  }

  // Every enumeration begun was ended, each once.
  static void expect_enumerations_ended() {
    std::vector<uintptr_t> open;
    for (const call_log::Call& call : call_log::calls({"WinBeginEnumWindows", "WinEndEnumWindows"})) {
      if (call.function == "WinBeginEnumWindows") {
        EXPECT_NE(call.result, 0u);
        open.push_back(call.result);
      } else {
        auto it = std::find(open.begin(), open.end(), call.args[0]);
        EXPECT_NE(it, open.end()) << "ended an enumeration not begun: " << call;
        if (it != open.end()) open.erase(it);
      }
    }
    EXPECT_TRUE(open.empty()) << open.size() << " enumerations left open";
    EXPECT_EQ(os2::testing::open_enumerations(), 0u);
  }

  static std::vector<uintptr_t> switched_to() {
    std::vector<uintptr_t> handles;
    for (const call_log::Call& call : call_log::calls("WinSwitchToProgram")) handles.push_back(call.args[0]);
    return handles;
  }

  static std::vector<os2::testing::ShownBox> boxes() { return os2::testing::shown_boxes(); }

  ProgramThread m_program;
};

}  // namespace chdl_test
