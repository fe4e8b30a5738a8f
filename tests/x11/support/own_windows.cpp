#include "own_windows.h"

#include <signal.h>
#include <sys/stat.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "wait_for.h"

namespace x11_test {

namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> reply(T* pointer) {
  return Reply<T>(pointer, &std::free);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One connection for one question, to the display named by DISPLAY.
class Display {
 public:
  Display() : m_connection(xcb_connect(nullptr, nullptr)) {}
  ~Display() { xcb_disconnect(m_connection); }
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  bool ok() const { return xcb_connection_has_error(m_connection) == 0; }
  xcb_connection_t* get() const { return m_connection; }
  xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root; }
  xcb_atom_t atom(const char* name) const {
    auto answer = reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return answer ? answer->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

 private:
  xcb_connection_t* m_connection;
};

}  // namespace

LayerProgram::LayerProgram(XSession& session, const std::string& name, const std::vector<std::string>& args)
    : m_dir(session.dir().file(name)) {
  std::filesystem::create_directories(m_dir + "/runtime");
  ::chmod((m_dir + "/runtime").c_str(), 0700);
  SpawnOptions options;
  options.env = session.environment();
  options.env["OS2_DESKTOP"] = "x11";
  options.env["LIBPATH"] = CHORDLET_TEST_LIBPATH;
  options.env["OS2_EVENTLOG"] = file("events.log");
  options.env["XDG_RUNTIME_DIR"] = m_dir + "/runtime";
  options.env["OS2_KEYBOARD"] = std::nullopt;
  options.working_dir = m_dir;
  options.stdout_file = file("stdout.txt");
  options.stderr_file = file("stderr.txt");
  std::vector<std::string> argv = {std::string(CHORDLET_BIN_DIR) + "/" + name};
  argv.insert(argv.end(), args.begin(), args.end());
  m_process = ChildProcess(argv, options);
}

LayerProgram::~LayerProgram() {
  if (m_process.started()) m_process.stop(SIGTERM, std::chrono::seconds(5));
}

std::optional<int> LayerProgram::wait_for_exit(std::chrono::milliseconds timeout) {
  return m_process.wait_for_exit(timeout);
}

std::string LayerProgram::errors() {
  std::string ended;
  if (!m_process.running()) ended = "\n[ended] with " + std::to_string(m_process.exit_code().value_or(-1));
  return "[stderr] " + read_file(file("stderr.txt")) + "\n[stdout] " + read_file(file("stdout.txt")) + ended;
}

std::vector<WmWindow> windows_of(pid_t pid) {
  std::vector<WmWindow> found;
  for (const WmWindow& window : wmctrl_windows()) {
    if (window.pid == pid) found.push_back(window);
  }
  return found;
}

std::optional<WmWindow> wait_for_window_of(pid_t pid, const std::string& title) {
  std::optional<WmWindow> found;
  wait_for([&] {
    for (const WmWindow& window : windows_of(pid)) {
      if (window.title == title) found = window;
    }
    return found.has_value();
  });
  return found;
}

std::vector<WindowId> popup_windows() {
  Display display;
  std::vector<WindowId> popups;
  if (!display.ok()) return popups;
  auto tree = reply(xcb_query_tree_reply(display.get(), xcb_query_tree(display.get(), display.root()), nullptr));
  if (!tree) return popups;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  for (int i = 0; i < count; ++i) {
    auto attributes = reply(xcb_get_window_attributes_reply(
        display.get(), xcb_get_window_attributes(display.get(), children[i]), nullptr));
    if (attributes && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
      popups.push_back(children[i]);
    }
  }
  return popups;
}

std::optional<IconImage> first_icon(WindowId window) {
  Display display;
  if (!display.ok()) return std::nullopt;
  constexpr uint32_t kMaxValues = 1u << 20;
  auto property = reply(xcb_get_property_reply(
      display.get(),
      xcb_get_property(display.get(), 0, window, display.atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 0, kMaxValues),
      nullptr));
  if (!property || property->format != 32) return std::nullopt;
  const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(property.get()));
  const size_t length = static_cast<size_t>(xcb_get_property_value_length(property.get())) / 4;
  if (length < 2) return std::nullopt;
  IconImage icon;
  icon.width = static_cast<int>(values[0]);
  icon.height = static_cast<int>(values[1]);
  const size_t pixels = static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height);
  icon.complete = length >= 2 + pixels;
  for (size_t i = 0; icon.complete && i < pixels; ++i) icon.any_opaque |= (values[2 + i] >> 24) != 0;
  return icon;
}

void iconify(WindowId window) {
  Display display;
  if (!display.ok()) return;
  constexpr uint32_t kIconicState = 3;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = display.atom("WM_CHANGE_STATE");
  message.data.data32[0] = kIconicState;
  xcb_send_event(display.get(), 0, display.root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  std::free(xcb_get_input_focus_reply(display.get(), xcb_get_input_focus(display.get()), nullptr));
}

Image screenshot(WindowId window) {
  Display display;
  if (!display.ok()) return {};
  try {
    return capture(display.get(), window);
  } catch (const std::exception&) {
    return {};
  }
}

Image crop(const Image& image, int x, int y, int width, int height) {
  const int left = std::clamp(x, 0, image.width), top = std::clamp(y, 0, image.height);
  const int right = std::clamp(x + width, left, image.width), bottom = std::clamp(y + height, top, image.height);
  Image part;
  part.width = right - left;
  part.height = bottom - top;
  for (int row = top; row < bottom; ++row) {
    for (int column = left; column < right; ++column) part.pixels.push_back(image.at(column, row));
  }
  return part;
}

std::string keep_screenshot(const Image& image, const std::string& name) {
  std::filesystem::create_directories(X11_SCREENSHOT_DIR);
  const std::string path = std::string(X11_SCREENSHOT_DIR) + "/" + name;
  if (image.width > 0 && image.height > 0) write_png(image, path);
  return path;
}

uint32_t most_common_colour(const Image& image) {
  std::map<uint32_t, int> counts;
  for (uint32_t pixel : image.pixels) ++counts[pixel];
  uint32_t best = 0;
  int best_count = -1;
  for (const auto& [colour, count] : counts) {
    if (count > best_count) {
      best = colour;
      best_count = count;
    }
  }
  return best;
}

int luminance(uint32_t rgb) {
  const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
            b = static_cast<int>(rgb & 0xFF);
  return (r * 299 + g * 587 + b * 114) / 1000;
}

int contrasting_pixels(const Image& image, uint32_t colour, int margin) {
  const int reference = luminance(colour);
  int count = 0;
  for (uint32_t pixel : image.pixels) count += std::abs(luminance(pixel) - reference) > margin;
  return count;
}

}  // namespace x11_test
