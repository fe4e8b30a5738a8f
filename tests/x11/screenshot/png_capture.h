// Screenshots: what the screen shows of the root window or of one window,
// read with GetImage and written as PNG (cairo's writer), for tests that
// look at pixels and for people who want to see a window (image viewers and
// the file tools show PNGs).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace x11_test {

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row from the top

  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

// The screen's content inside the window (its part on screen, including
// whatever covers it), or the whole screen for the root window. Throws
// std::runtime_error when the window does not exist or is not on screen.
Image capture(xcb_connection_t* connection, xcb_window_t window);
void write_png(const Image& image, const std::string& path);

// Connects to the display (empty: DISPLAY), captures and writes; window 0
// is the root.
void capture_png(const std::string& display, xcb_window_t window, const std::string& path);

}  // namespace x11_test
