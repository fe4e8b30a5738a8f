#include "x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "wait_for.h"

namespace x11_test {

namespace {

constexpr char kServer[] = "Xvfb";
constexpr char kWindowManager[] = "openbox";
// Where Debian's openbox package keeps its default configuration.
constexpr char kPackagedConfig[] = "/etc/xdg/openbox/rc.xml";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string packaged_config_path() {
  if (::access(kPackagedConfig, R_OK) == 0) return kPackagedConfig;
  CommandResult listed = run_command({"dpkg", "-L", "openbox"});
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() >= 7 && line.compare(line.size() - 7, 7, "/rc.xml") == 0) return line;
  }
  return {};
}

// The packaged configuration with an empty <keyboard> section: the default
// one binds logo-key chords (W-d, W-e, ...) and Alt+Tab, which would take
// keys away from the programs under test.
std::string config_without_keys() {
  const std::string path = packaged_config_path();
  if (path.empty()) throw std::runtime_error("openbox's packaged rc.xml not found");
  std::string config = read_file(path);
  const std::string open = "<keyboard>", close = "</keyboard>";
  const size_t begin = config.find(open);
  const size_t end = begin == std::string::npos ? begin : config.find(close, begin);
  if (end == std::string::npos) throw std::runtime_error(path + " has no <keyboard> section");
  return config.replace(begin, end + close.size() - begin, open + close);
}

std::optional<xcb_window_t> window_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t atom) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
  std::optional<xcb_window_t> value;
  if (reply != nullptr && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) >= 4) {
    value = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
  }
  free(reply);
  return value;
}

xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  free(reply);
  return atom;
}

bool has_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t atom) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
  const bool present = reply != nullptr && reply->type != XCB_ATOM_NONE;
  free(reply);
  return present;
}

// EWMH: the root names a check window that names itself.
bool window_manager_announced(xcb_connection_t* connection) {
  const xcb_atom_t check = intern(connection, "_NET_SUPPORTING_WM_CHECK");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  auto named = window_property(connection, root, check);
  return named && window_property(connection, *named, check) == named;
}

// openbox announces itself before it handles requests, and a window mapped in
// between is never managed (its map request is dropped while it starts). So
// a probe window is mapped, again each time it stays unmanaged for a moment,
// until the manager takes it (WM_STATE); then it is destroyed and the client
// list waited empty again, leaving the display as a test expects it.
bool window_manager_manages(xcb_connection_t* connection, ChildProcess& manager) {
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_atom_t wm_state = intern(connection, "WM_STATE");
  const xcb_atom_t client_list = intern(connection, "_NET_CLIENT_LIST");
  const xcb_window_t probe = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  bool managed = false;
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (!managed && std::chrono::steady_clock::now() < end && manager.running()) {
    xcb_map_window(connection, probe);
    managed = wait_for([&] { return has_property(connection, probe, wm_state); }, std::chrono::milliseconds(250));
  }
  xcb_destroy_window(connection, probe);
  return managed && wait_for([&] {
           xcb_get_property_reply_t* reply = xcb_get_property_reply(
               connection, xcb_get_property(connection, 0, screen->root, client_list, XCB_ATOM_WINDOW, 0, 1024),
               nullptr);
           const bool empty = reply != nullptr && xcb_get_property_value_length(reply) == 0;
           free(reply);
           return empty;
         });
}

}  // namespace

std::optional<std::string> XSession::missing_tools(bool window_manager) {
  if (!program_exists(kServer)) return std::string("Xvfb is not installed (Debian package xvfb)");
  if (window_manager && !program_exists(kWindowManager)) {
    return std::string("openbox is not installed (Debian package openbox)");
  }
  return std::nullopt;
}

XSession::XSession(const SessionOptions& options) : m_options(options) {
  try {
    start_server();
    if (m_options.window_manager) start_window_manager();
  } catch (...) {
    stop();
    throw;
  }
}

XSession::~XSession() { stop(); }

EnvChanges XSession::environment() const {
  const std::string home = m_dir.file("home");
  return {{"DISPLAY", m_display},
          {"HOME", home},
          {"XDG_CONFIG_HOME", home + "/.config"},
          {"XDG_CACHE_HOME", home + "/.cache"},
          {"XDG_DATA_HOME", home + "/.local/share"},
          {"XAUTHORITY", std::nullopt}};
}

// Display numbers are chosen here rather than by Xvfb's own search: that
// search only looks at lock files in /tmp, which shared machines lose while
// their servers run, and a server still listening on the number (abstract
// socket, which libxcb tries first) would take the test's clients. The
// number is random in a range that desktops do not use, free of lock file
// and of sockets (named or abstract), and the server is checked to be the
// one that answers.
namespace {

constexpr int kFirstDisplay = 100, kDisplayCount = 800, kStartAttempts = 20;

bool display_in_use(int number) {
  const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
  if (::access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0) return true;
  if (::access(name.c_str(), F_OK) == 0) return true;
  std::ifstream sockets("/proc/net/unix");
  for (std::string line; std::getline(sockets, line);) {
    const size_t at = line.find(name);
    if (at != std::string::npos && at + name.size() == line.size()) return true;
  }
  return false;
}

int pick_display_number() {
  std::random_device random;
  for (;;) {
    const int number = kFirstDisplay + static_cast<int>(random() % kDisplayCount);
    if (!display_in_use(number)) return number;
  }
}

// The process that listens on the display's socket.
pid_t server_pid_of(const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  pid_t pid = -1;
  if (xcb_connection_has_error(connection) == 0) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(xcb_get_file_descriptor(connection), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0) {
      pid = credentials.pid;
    }
  }
  xcb_disconnect(connection);
  return pid;
}

}  // namespace

void XSession::start_server() {
  std::string failures;
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    if (try_start_server(pick_display_number())) return;
    failures += read_file(m_dir.file("xvfb.log"));
  }
  throw std::runtime_error("Xvfb did not start: " + failures);
}

bool XSession::try_start_server(int number) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  SpawnOptions spawn;
  spawn.stderr_file = m_dir.file("xvfb.log");
  spawn.inherit_fd = pipe_ends[1];
  const std::string display = ":" + std::to_string(number);
  const std::string screen = std::to_string(m_options.width) + "x" + std::to_string(m_options.height) + "x24";
  // -noreset: the server keeps its state when the last client leaves.
  m_server = ChildProcess({kServer, display, "-displayfd", std::to_string(pipe_ends[1]), "-screen", "0", screen,
                           "-nolisten", "tcp", "-noreset"},
                          spawn);
  ::close(pipe_ends[1]);

  // The server writes its display number and a new line once it accepts
  // connections; end of file means it died.
  std::string written;
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  bool done = false;
  while (!done && std::chrono::steady_clock::now() < end) {
    pollfd fd{pipe_ends[0], POLLIN, 0};
    if (::poll(&fd, 1, 100) <= 0) continue;
    char c;
    ssize_t got = ::read(pipe_ends[0], &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (c == '\n') {
      done = true;
    } else {
      written += c;
    }
  }
  ::close(pipe_ends[0]);
  const bool ours = done && written == std::to_string(number) &&
                    read_file(m_dir.file("xvfb.log")).find("already running") == std::string::npos &&
                    server_pid_of(display) == m_server.pid();
  if (!ours) {
    m_server.stop(SIGTERM);
    return false;
  }
  m_display = display;
  return true;
}

void XSession::start_window_manager() {
  std::filesystem::create_directories(m_dir.path() / "home" / ".config");
  const std::string config = m_dir.file("rc.xml");  // absolute: openbox ignores a relative one silently
  std::ofstream(config) << config_without_keys();
  SpawnOptions spawn;
  spawn.env = environment();
  spawn.stdout_file = m_dir.file("openbox.out");
  spawn.stderr_file = m_dir.file("openbox.log");
  m_window_manager = ChildProcess({kWindowManager, "--config-file", config}, spawn);
  xcb_connection_t* connection = xcb_connect(m_display.c_str(), nullptr);
  const bool up = xcb_connection_has_error(connection) == 0 &&
                  wait_for([&] { return !m_window_manager.running() || window_manager_announced(connection); }) &&
                  m_window_manager.running() && window_manager_manages(connection, m_window_manager);
  xcb_disconnect(connection);
  if (!up) {
    throw std::runtime_error("openbox did not come up on " + m_display + ": " + logs());
  }
}

void XSession::stop_window_manager() {
  if (m_window_manager.started()) m_window_manager.stop(SIGTERM);
}

void XSession::stop() {
  // The window manager first: with the server gone it would report an I/O error.
  stop_window_manager();
  if (m_server.started()) m_server.stop(SIGTERM);
}

std::string XSession::logs() const {
  return "[Xvfb] " + read_file(m_dir.file("xvfb.log")) + "\n[openbox] " + read_file(m_dir.file("openbox.log"));
}

void X11Test::SetUp() {
  const SessionOptions options = session_options();
  if (auto missing = XSession::missing_tools(options.window_manager)) GTEST_SKIP() << *missing;
  m_session = std::make_unique<XSession>(options);
  m_display_env = std::make_unique<test_support::ScopedEnv>("DISPLAY", m_session->display());
}

void X11Test::TearDown() {
  m_display_env.reset();
  m_session.reset();
}

}  // namespace x11_test
