// The fixture programs of tests/x11/fixtures, started as separate processes
// on the test's display, and what they recorded.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "wm_peers.h"

namespace x11_test {

// Folder of the fixture programs and tools (x11-window, x11-inject, x11-shot).
std::string fixture_program(const std::string& name);

// How an x11-window looks; each field is one command-line flag.
struct WindowSpec {
  std::string title = "Fixture";
  std::string class_name = "Fixture";
  int width = 300, height = 200;
  std::optional<std::pair<int, int>> position;
  bool wm_name_only = false;  // WM_NAME only, no _NET_WM_NAME
  bool skip_taskbar = false;
  bool iconic = false;
  std::string type = "normal";  // "desktop", "dock"
  bool undecorated = false;
  bool pid = true;
  std::string child_class;  // a child window with this WM_CLASS
  std::string child_geometry;  // "X,Y,WxH"; empty: the whole window

  // The fixtures the actions look for.
  static WindowSpec desktop();                       // "Desktop", 640x480
  static WindowSpec warp_center(int width = 800, int height = 22);  // bar at the bottom, no frame
  static WindowSpec shielded(const std::string& title, const std::string& child_class = "Shield");
};

// One line of a record file: the event name and its key=value words.
struct Record {
  std::string event;
  std::map<std::string, std::string> fields;
  std::string text;  // the whole line

  std::string get(const std::string& name) const;
  int number(const std::string& name) const;
};
std::vector<Record> read_records(const std::string& path);

class FixtureWindow {
 public:
  // Starts x11-window with the spec, recording into record_file, and waits
  // until the window manager has taken the window (WM_STATE set).
  FixtureWindow(const WindowSpec& spec, const std::string& record_file, const EnvChanges& env = {});
  ~FixtureWindow();
  FixtureWindow(const FixtureWindow&) = delete;
  FixtureWindow& operator=(const FixtureWindow&) = delete;

  WindowId id() const { return m_id; }
  WindowId child() const { return m_child; }
  const WindowSpec& spec() const { return m_spec; }
  pid_t pid() const { return m_process.pid(); }
  ChildProcess& process() { return m_process; }

  std::vector<Record> records() const { return read_records(m_record_file); }
  // Records of one event kind.
  std::vector<Record> records(const std::string& event) const;
  // Waits until a record satisfies the condition; returns it.
  std::optional<Record> wait_for_record(const std::function<bool(const Record&)>& condition) const;
  std::optional<Record> wait_for_event(const std::string& event) const;
  std::string record_text() const;

 private:
  WindowSpec m_spec;
  std::string m_record_file;
  ChildProcess m_process;
  WindowId m_id = 0;
  WindowId m_child = 0;
};

}  // namespace x11_test
