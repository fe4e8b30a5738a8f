// What the stand-in for the window system's up-calls recorded.
#pragma once

#include <os2/pm.h>

#include <vector>

namespace desktop_test {

int close_posts();
std::vector<HWND> activated_frames();
void forget_up_calls();

}  // namespace desktop_test
