#include "fixture_window.h"

#include <signal.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "wait_for.h"

namespace x11_test {

std::string fixture_program(const std::string& name) { return std::string(X11_FIXTURE_DIR) + "/" + name; }

WindowSpec WindowSpec::desktop() {
  WindowSpec spec;
  spec.title = "Desktop";
  spec.class_name = "Desktop";
  spec.width = 640;
  spec.height = 480;
  return spec;
}

WindowSpec WindowSpec::warp_center(int width, int height) {
  WindowSpec spec;
  spec.title = "WarpCenter";
  spec.class_name = "WarpCenter";
  spec.width = width;
  spec.height = height;
  spec.position = std::make_pair(0, 0);
  spec.undecorated = true;  // the bar's window is all there is: no frame to add
  return spec;
}

WindowSpec WindowSpec::shielded(const std::string& title, const std::string& child_class) {
  WindowSpec spec;
  spec.title = title;
  spec.child_class = child_class;
  spec.child_geometry = "20,20,100x60";
  return spec;
}

std::string Record::get(const std::string& name) const {
  auto found = fields.find(name);
  return found == fields.end() ? std::string() : found->second;
}

int Record::number(const std::string& name) const { return std::stoi(get(name), nullptr, 0); }

std::vector<Record> read_records(const std::string& path) {
  std::vector<Record> records;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    Record record;
    record.text = line;
    words >> record.event;
    for (std::string word; words >> word;) {
      const size_t equals = word.find('=');
      if (equals != std::string::npos) record.fields[word.substr(0, equals)] = word.substr(equals + 1);
    }
    records.push_back(record);
  }
  return records;
}

namespace {

std::vector<std::string> command_line(const WindowSpec& spec, const std::string& record_file) {
  std::vector<std::string> argv = {fixture_program("x11-window"), "--record", record_file,  "--title",
                                   spec.title,                    "--class",  spec.class_name};
  argv.push_back("--size");
  argv.push_back(std::to_string(spec.width) + "x" + std::to_string(spec.height));
  if (spec.position) {
    argv.push_back("--position");
    argv.push_back(std::to_string(spec.position->first) + "," + std::to_string(spec.position->second));
  }
  if (spec.wm_name_only) argv.push_back("--wm-name-only");
  if (spec.skip_taskbar) argv.push_back("--skip-taskbar");
  if (spec.iconic) argv.push_back("--iconic");
  if (spec.type != "normal") {
    argv.push_back("--type");
    argv.push_back(spec.type);
  }
  if (spec.undecorated) argv.push_back("--undecorated");
  if (!spec.pid) argv.push_back("--no-pid");
  if (!spec.child_class.empty()) {
    argv.push_back("--child-class");
    argv.push_back(spec.child_class);
  }
  if (!spec.child_geometry.empty()) {
    argv.push_back("--child-geometry");
    argv.push_back(spec.child_geometry);
  }
  return argv;
}

}  // namespace

FixtureWindow::FixtureWindow(const WindowSpec& spec, const std::string& record_file, const EnvChanges& env)
    : m_spec(spec), m_record_file(record_file) {
  SpawnOptions options;
  options.env = env;
  options.stderr_file = record_file + ".err";
  m_process = ChildProcess(command_line(spec, record_file), options);
  std::optional<Record> ready;
  wait_for([&] {
    for (const Record& record : records()) {
      if (record.event == "ready") ready = record;
    }
    return ready || !m_process.running();
  });
  if (!ready) {
    std::ifstream err(record_file + ".err");
    std::ostringstream text;
    text << err.rdbuf();
    throw std::runtime_error("fixture window \"" + spec.title + "\" did not come up: " + text.str() + "\nrecords:\n" +
                             record_text());
  }
  m_id = static_cast<WindowId>(std::stoul(ready->get("id"), nullptr, 16));
  m_child = static_cast<WindowId>(std::stoul(ready->get("child"), nullptr, 16));
}

FixtureWindow::~FixtureWindow() { m_process.stop(SIGTERM); }

std::vector<Record> FixtureWindow::records(const std::string& event) const {
  std::vector<Record> matching;
  for (const Record& record : records()) {
    if (record.event == event) matching.push_back(record);
  }
  return matching;
}

std::optional<Record> FixtureWindow::wait_for_record(const std::function<bool(const Record&)>& condition) const {
  std::optional<Record> found;
  wait_for([&] {
    for (const Record& record : records()) {
      if (condition(record)) {
        found = record;
        return true;
      }
    }
    return false;
  });
  return found;
}

std::optional<Record> FixtureWindow::wait_for_event(const std::string& event) const {
  return wait_for_record([&](const Record& record) { return record.event == event; });
}

std::string FixtureWindow::record_text() const {
  std::string text;
  for (const Record& record : records()) text += record.text + "\n";
  return text;
}

}  // namespace x11_test
