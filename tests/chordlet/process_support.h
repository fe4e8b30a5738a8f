// Running the built chordlet as a process: its environment, its keyboard
// FIFO and its event log.
#pragma once

#include <os2/types.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support.h"

namespace chordlet_test {

// evdev key codes (linux/input-event-codes.h).
inline constexpr uint16_t kEvEsc = 1;
inline constexpr uint16_t kEvE = 18;
inline constexpr uint16_t kEvR = 19;
inline constexpr uint16_t kEvD = 32;
inline constexpr uint16_t kEvX = 45;
inline constexpr uint16_t kEvLeftCtrl = 29;
inline constexpr uint16_t kEvLeftAlt = 56;
inline constexpr uint16_t kEvF1 = 59;
inline constexpr uint16_t kEvLeftMeta = 125;

struct LoggedBox {
  std::string caption;
  std::string text;
  ULONG id = 0;
  ULONG style = 0;
};

// The boxes of an OS2_EVENTLOG file, in order.
std::vector<LoggedBox> ReadLoggedBoxes(const std::string& path);

// One run of build/bin/chordlet in a folder.
class ChordletProcess {
 public:
  // dir: working folder holding chordlet.ini, the FIFO "keyboard", the
  // event log "events.log" and the record file "record.txt". runtimeDir:
  // XDG_RUNTIME_DIR, shared by copies that should see each other.
  ChordletProcess(const std::string& dir, const std::string& runtimeDir);
  ~ChordletProcess();
  ChordletProcess(const ChordletProcess&) = delete;
  ChordletProcess& operator=(const ChordletProcess&) = delete;

  // Before start(): sets (or with nullopt removes) a variable of the
  // program's environment.
  void setEnvironment(const std::string& name, std::optional<std::string> value);
  // Before start(): runs another program of build/bin, with arguments.
  void setCommand(const std::string& program, std::vector<std::string> arguments = {});
  void start();
  // True once the program reads its keyboard (its hook is installed).
  bool waitUntilReading(int timeoutMs = kPatienceMs);
  void press(uint16_t code) { key(code, 1); }
  void repeat(uint16_t code) { key(code, 2); }
  void release(uint16_t code) { key(code, 0); }
  void tap(uint16_t code) {
    press(code);
    release(code);
  }
  // A tap whose writes may fail (a keyboard nobody reads) without failing
  // the test.
  bool tryTap(uint16_t code) { return write(code, 1) && write(code, 0); }
  void signal(int signalNumber);
  // The exit code, or -1 when the process did not end in time (then killed).
  int waitForExit(int timeoutMs = kPatienceMs);
  bool running();
  // Whether the running process has a handler for the signal (its SigCgt).
  bool catches(int signalNumber) const;
  pid_t pid() const { return m_pid; }

  std::string file(const std::string& name) const { return m_dir + "/" + name; }
  // The boxes logged so far; waits up to timeoutMs for at least atLeast.
  std::vector<LoggedBox> boxes(std::size_t atLeast = 0, int timeoutMs = 0) const;
  std::vector<std::string> records(std::size_t atLeast = 0, int timeoutMs = 0) const;
  std::string errors() const;

 private:
  void key(uint16_t code, int32_t value);
  bool write(uint16_t code, int32_t value);

  std::string m_dir;
  std::string m_runtimeDir;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_overrides;
  std::string m_program = "chordlet";
  std::vector<std::string> m_arguments;
  pid_t m_pid = -1;  // negative once the process has been reaped
  int m_exitStatus = 0;
  int m_keyboard = -1;
};

}  // namespace chordlet_test
