// The layer's programs (ptrwatch, actprobe, ...) run as processes on a test's
// display, and what a person sees of their windows: the window manager's
// window of a process, the pop-up menus it shows (override-redirect windows),
// its icon, and screenshots kept where a person can look at them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "png_capture.h"
#include "wm_peers.h"
#include "x_session.h"

namespace x11_test {

// A built program of build/bin started with the x11 desktop, its module
// path and an event log, in a folder of its own in the session folder.
class LayerProgram {
 public:
  LayerProgram(XSession& session, const std::string& name, const std::vector<std::string>& args = {});
  ~LayerProgram();
  LayerProgram(const LayerProgram&) = delete;
  LayerProgram& operator=(const LayerProgram&) = delete;

  pid_t pid() const { return m_process.pid(); }
  bool running() { return m_process.running(); }
  // The exit code, or nullopt when it has not ended within the time.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
  // Standard error and output, and how the program ended if it did.
  std::string errors();
  std::string file(const std::string& name) const { return m_dir + "/" + name; }

 private:
  std::string m_dir;
  ChildProcess m_process;
};

// Waits (bounded) until the window manager lists a window of the process with
// this title (_NET_WM_PID and _NET_WM_NAME); nullopt when none came.
std::optional<WmWindow> wait_for_window_of(pid_t pid, const std::string& title);
// Every window the window manager lists for the process.
std::vector<WmWindow> windows_of(pid_t pid);

// Viewable override-redirect windows on the root (menus), bottom to top.
std::vector<WindowId> popup_windows();

// The first image of _NET_WM_ICON.
struct IconImage {
  int width = 0, height = 0;
  bool complete = false;  // the property holds all width * height pixels
  bool any_opaque = false;
};
std::optional<IconImage> first_icon(WindowId window);

// Asks the window manager to minimise the window (ICCCM WM_CHANGE_STATE).
void iconify(WindowId window);

// What the screen shows of a window (root: 0); an empty image when it is not
// on screen.
Image screenshot(WindowId window);
// The part of an image inside the rectangle (clipped).
Image crop(const Image& image, int x, int y, int width, int height);
// Writes the image as PNG into the tests' screenshot folder (kept after the
// test, unlike the session folder) and returns its path.
std::string keep_screenshot(const Image& image, const std::string& name);

// Pixel checks that do not depend on fonts or exact colours.
uint32_t most_common_colour(const Image& image);
int luminance(uint32_t rgb);  // 0..255
// Pixels whose luminance differs from the colour's by more than the margin.
int contrasting_pixels(const Image& image, uint32_t colour, int margin);

}  // namespace x11_test
