// x11-shot: writes a PNG of what $DISPLAY shows, of the whole screen or of one
// window (its area on screen).
//   x11-shot FILE.png [WINDOW-ID]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "png_capture.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: x11-shot FILE.png [WINDOW-ID]\n");
    return 2;
  }
  char* end = nullptr;
  const unsigned long window = argc == 3 ? std::strtoul(argv[2], &end, 0) : 0;
  if (argc == 3 && (end == argv[2] || *end != '\0')) {
    std::fprintf(stderr, "x11-shot: bad window id %s\n", argv[2]);
    return 2;
  }
  try {
    x11_test::capture_png("", static_cast<xcb_window_t>(window), argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "x11-shot: %s\n", error.what());
    return 1;
  }
  return 0;
}
