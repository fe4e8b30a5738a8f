// Stand-in for the window system's up-calls, linked into the desktop tests
// while src/os2/pm does not provide them. It records what it was asked.
#include "pm_stand_in.h"

#include <mutex>

#include "desktop/backend.h"

namespace {

std::mutex g_mutex;
int g_close_posts = 0;
std::vector<HWND> g_activated;

}  // namespace

namespace os2::pm {

BOOL deliver_keyboard_message(QMSG& /*message*/) { return FALSE; }

void post_close_to_main_frames() {
  std::lock_guard lock(g_mutex);
  ++g_close_posts;
}

void run_answering_sends(const std::function<void()>& work) { work(); }

void activate_frame(HWND frame) {
  std::lock_guard lock(g_mutex);
  g_activated.push_back(frame);
}

}  // namespace os2::pm

namespace desktop_test {

int close_posts() {
  std::lock_guard lock(g_mutex);
  return g_close_posts;
}

std::vector<HWND> activated_frames() {
  std::lock_guard lock(g_mutex);
  return g_activated;
}

void forget_up_calls() {
  std::lock_guard lock(g_mutex);
  g_close_posts = 0;
  g_activated.clear();
}

}  // namespace desktop_test
