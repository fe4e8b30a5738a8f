// A private X display for one test: Xvfb on a free display number (ready
// when it says so through -displayfd, listening on no TCP port) and openbox as
// the EWMH window manager, with a configuration whose key bindings are empty
// so that every key reaches the programs under test. Stopped window manager
// first, then the server, and both reaped.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "child_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace x11_test {

struct SessionOptions {
  int width = 1280;
  int height = 1024;
  bool window_manager = true;
};

class XSession {
 public:
  // Why a session cannot run on this machine (Xvfb or openbox missing), or
  // nullopt when it can.
  static std::optional<std::string> missing_tools(bool window_manager = true);

  // Starts Xvfb and openbox and waits until the window manager announces
  // itself (_NET_SUPPORTING_WM_CHECK). Throws std::runtime_error with the
  // servers' messages when either fails to come up.
  explicit XSession(const SessionOptions& options = {});
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // ":N", for DISPLAY.
  const std::string& display() const { return m_display; }
  int width() const { return m_options.width; }
  int height() const { return m_options.height; }
  // Scratch folder of the session (openbox's configuration and logs live
  // here); tests may put their own files in it.
  const test_support::TempDir& dir() const { return m_dir; }
  // Environment for programs on this display: DISPLAY, and HOME and the XDG
  // folders in the scratch folder, so no user setting leaks in.
  EnvChanges environment() const;
  pid_t server_pid() const { return m_server.pid(); }
  pid_t window_manager_pid() const { return m_window_manager.pid(); }
  // Stops the window manager (tests of a window manager going away).
  void stop_window_manager();
  // Output of the servers so far, for failure messages.
  std::string logs() const;

 private:
  void start_server();
  bool try_start_server(int number);
  void start_window_manager();
  void stop();

  SessionOptions m_options;
  test_support::TempDir m_dir{"chordlet-x11"};
  std::string m_display;
  ChildProcess m_server;
  ChildProcess m_window_manager;
};

// Base of the tests that need a display: a fresh session per test, DISPLAY
// set in this process for its duration. Skips the test when Xvfb or openbox
// are not installed.
class X11Test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Overridden by fixtures that need another screen size or no window manager.
  virtual SessionOptions session_options() const { return {}; }

  XSession& session() { return *m_session; }
  const std::string& display() const { return m_session->display(); }

 private:
  std::unique_ptr<XSession> m_session;
  std::unique_ptr<test_support::ScopedEnv> m_display_env;
};

}  // namespace x11_test
