#include "wm_peers.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "child_process.h"

namespace x11_test {

namespace {

std::string trim(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) {
    part = trim(part);
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

CommandResult must_run(const std::vector<std::string>& argv) {
  CommandResult result = run_command(argv);
  if (result.exit_code != 0 && result.err.find("BadWindow") == std::string::npos) {
    std::string command;
    for (const std::string& word : argv) command += word + " ";
    throw std::runtime_error(command + "failed (" + std::to_string(result.exit_code) + "): " + result.err);
  }
  return result;
}

}  // namespace

std::string hex_id(WindowId window) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", window);
  return text;
}

std::vector<WmWindow> wmctrl_windows() {
  std::vector<WmWindow> windows;
  std::istringstream lines(must_run({"wmctrl", "-l", "-p", "-G", "-x"}).out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    WmWindow window;
    std::string id, host;
    if (!(words >> id >> window.desktop >> window.pid >> window.x >> window.y >> window.width >> window.height >>
          window.wm_class >> host)) {
      continue;
    }
    window.id = static_cast<WindowId>(std::stoul(id, nullptr, 16));
    std::string rest;
    std::getline(words, rest);
    // One blank separates the host from the title; the title keeps its own.
    window.title = rest.empty() ? rest : rest.substr(1);
    windows.push_back(window);
  }
  return windows;
}

std::optional<WmWindow> wmctrl_find(const std::string& title) {
  for (const WmWindow& window : wmctrl_windows()) {
    if (window.title == title) return window;
  }
  return std::nullopt;
}

std::optional<std::string> xprop(WindowId window, const std::string& property) {
  std::vector<std::string> argv = {"xprop"};
  if (window == 0) {
    argv.push_back("-root");
  } else {
    argv.push_back("-id");
    argv.push_back(hex_id(window));
  }
  argv.push_back(property);
  const std::string out = must_run(argv).out;
  // "NAME(TYPE) = value", "NAME(TYPE): value" or "NAME:  not found."
  const size_t name_end = out.find_first_of("(:");
  if (name_end == std::string::npos || out[name_end] == ':') return std::nullopt;
  const size_t close = out.find(')', name_end);
  if (close == std::string::npos) return std::nullopt;
  std::string value = out.substr(close + 1);
  if (!value.empty() && (value[0] == ':' || value.rfind(" =", 0) == 0)) {
    value = value.substr(value[0] == ':' ? 1 : 2);
  }
  return trim(value);
}

std::vector<WindowId> xprop_windows(WindowId window, const std::string& property) {
  std::vector<WindowId> ids;
  auto value = xprop(window, property);
  if (!value) return ids;
  // "window id # 0x1, 0x2"
  const size_t hash = value->find('#');
  for (const std::string& part : split(hash == std::string::npos ? *value : value->substr(hash + 1), ',')) {
    ids.push_back(static_cast<WindowId>(std::stoul(part, nullptr, 16)));
  }
  return ids;
}

std::vector<std::string> xprop_atoms(WindowId window, const std::string& property) {
  auto value = xprop(window, property);
  return value ? split(*value, ',') : std::vector<std::string>{};
}

std::vector<long> xprop_numbers(WindowId window, const std::string& property) {
  std::vector<long> numbers;
  auto value = xprop(window, property);
  if (!value) return numbers;
  for (const std::string& part : split(*value, ',')) numbers.push_back(std::stol(part, nullptr, 0));
  return numbers;
}

std::optional<std::string> xprop_text(WindowId window, const std::string& property) {
  auto value = xprop(window, property);
  if (!value || value->size() < 2 || value->front() != '"') return value;
  // xprop quotes the text and escapes " and \ with a backslash.
  std::string text;
  for (size_t at = 1; at + 1 < value->size(); ++at) {
    if ((*value)[at] == '\\' && at + 2 < value->size()) ++at;
    text += (*value)[at];
  }
  return text;
}

WindowId active_window() {
  auto ids = xprop_windows(0, "_NET_ACTIVE_WINDOW");
  return ids.empty() ? 0 : ids.front();
}

std::vector<WindowId> client_list() { return xprop_windows(0, "_NET_CLIENT_LIST"); }

bool has_net_state(WindowId window, const std::string& state) {
  for (const std::string& atom : xprop_atoms(window, "_NET_WM_STATE")) {
    if (atom == state) return true;
  }
  return false;
}

std::string icccm_state(WindowId window) {
  auto value = xprop(window, "WM_STATE");
  if (!value) return {};
  const std::string label = "window state:";
  const size_t at = value->find(label);
  if (at == std::string::npos) return {};
  std::istringstream rest(value->substr(at + label.size()));
  std::string state;
  rest >> state;
  return state;
}

std::string map_state(WindowId window) {
  std::istringstream lines(must_run({"xwininfo", "-id", hex_id(window)}).out);
  for (std::string line; std::getline(lines, line);) {
    line = trim(line);
    if (line.rfind("Map State:", 0) == 0) return trim(line.substr(10));
  }
  return {};
}

std::optional<Geometry> geometry(WindowId window) {
  CommandResult result = run_command({"xwininfo", "-id", hex_id(window)});
  if (result.exit_code != 0) return std::nullopt;
  Geometry geometry;
  int found = 0;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    line = trim(line);
    auto number = [&](const char* label, int& value) {
      const std::string prefix = label;
      if (line.rfind(prefix, 0) != 0) return;
      value = std::stoi(line.substr(prefix.size()));
      ++found;
    };
    number("Absolute upper-left X:", geometry.x);
    number("Absolute upper-left Y:", geometry.y);
    number("Width:", geometry.width);
    number("Height:", geometry.height);
  }
  if (found != 4) return std::nullopt;
  return geometry;
}

std::pair<int, int> pointer_position() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  std::pair<int, int> position{-1, -1};
  if (xcb_connection_has_error(connection) == 0) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    if (xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr)) {
      position = {reply->root_x, reply->root_y};
      free(reply);
    }
  }
  xcb_disconnect(connection);
  return position;
}

}  // namespace x11_test
