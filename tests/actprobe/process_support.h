// Helpers of the process-level tests of actprobe and ptrwatch: a scratch
// folder, a child process with its own environment and captured output, and
// the event log the layer writes (one JSON object per line).
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace probe_test {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline std::string bin_path(const std::string& file) { return std::string(CHORDLET_BIN_DIR) + "/" + file; }

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> read_lines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::string::size_type start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    pieces.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

using test_support::TempDir;

// One line of the event log: a flat JSON object of strings and numbers.
struct Event {
  std::map<std::string, std::string> fields;
  std::string operator[](const std::string& key) const {
    const auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  }
};

// Reads a JSON string starting at the opening quote; advances past it.
inline std::string parse_json_string(const std::string& line, std::size_t& pos) {
  std::string out;
  ++pos;  // opening quote
  while (pos < line.size() && line[pos] != '"') {
    char c = line[pos++];
    if (c != '\\' || pos >= line.size()) {
      out += c;
      continue;
    }
    c = line[pos++];
    switch (c) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        const unsigned code = static_cast<unsigned>(std::stoul(line.substr(pos, 4), nullptr, 16));
        pos += 4;
        // The layer escapes control characters only; others pass as UTF-8 bytes.
        if (code < 0x80) {
          out += static_cast<char>(code);
        } else if (code < 0x800) {
          out += static_cast<char>(0xC0 | (code >> 6));
          out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
          out += static_cast<char>(0xE0 | (code >> 12));
          out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (code & 0x3F));
        }
        break;
      }
      default: out += c; break;  // \" \\ \/
    }
  }
  ++pos;  // closing quote
  return out;
}

inline Event parse_event(const std::string& line) {
  Event event;
  std::size_t pos = line.find('{');
  if (pos == std::string::npos) return event;
  ++pos;
  while (pos < line.size()) {
    pos = line.find('"', pos);
    if (pos == std::string::npos) break;
    const std::string key = parse_json_string(line, pos);
    pos = line.find(':', pos);
    if (pos == std::string::npos) break;
    ++pos;
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos < line.size() && line[pos] == '"') {
      event.fields[key] = parse_json_string(line, pos);
    } else {
      const auto end = line.find_first_of(",}", pos);
      event.fields[key] = line.substr(pos, end - pos);
      pos = end;
    }
    pos = line.find_first_of(",}", pos);
    if (pos == std::string::npos || line[pos] == '}') break;
    ++pos;
  }
  return event;
}

inline std::vector<Event> read_events(const std::filesystem::path& path, const std::string& kind) {
  std::vector<Event> events;
  for (const auto& line : read_lines(path)) {
    Event event = parse_event(line);
    if (event["event"] == kind) events.push_back(std::move(event));
  }
  return events;
}

// A started program in a folder of its own, with the memory desktop, an event
// log and (for actprobe's recording library) a record file there.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args,
        const std::vector<std::pair<std::string, std::string>>& extra_env = {}) {
    std::vector<std::string> env_strings;
    std::map<std::string, std::string> overrides = {
        {"OS2_DESKTOP", "memory"},
        {"OS2_EVENTLOG", m_dir.file("events.jsonl")},
        {"CHDL_RECORD_FILE", m_dir.file("record.txt")},
        {"LIBPATH", CHORDLET_TEST_LIBPATH},
    };
    for (const auto& [name, value] : extra_env) overrides[name] = value;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (overrides.count(name) == 0) env_strings.push_back(entry);
    }
    for (const auto& [name, value] : overrides) env_strings.push_back(name + "=" + value);

    std::vector<std::string> argv_strings = {bin_path(program)};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, m_dir.file("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, m_dir.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addchdir_np(&actions, m_dir.path().c_str());
    m_started = Clock::now();
    const int rc = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << argv[0] << ": " << rc;
      m_pid = -1;
    }
  }
  ~Child() {
    if (m_pid > 0 && !m_status) {
      ::kill(m_pid, SIGKILL);
      int status = 0;
      ::waitpid(m_pid, &status, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return m_pid; }
  Clock::time_point started() const { return m_started; }
  const TempDir& dir() const { return m_dir; }

  // Waits for the end; nullopt (and the child killed) after the timeout.
  std::optional<int> wait(std::chrono::milliseconds timeout) {
    if (m_status) return m_status;
    if (m_pid <= 0) return std::nullopt;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      int status = 0;
      const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
      if (done == m_pid) {
        m_ended = Clock::now();
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status;
      }
      if (Clock::now() >= deadline) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
        m_status = -1;
        return std::nullopt;
      }
      std::this_thread::sleep_for(10ms);
    }
  }
  // Whether the process still runs (it is reaped if it has ended).
  bool running() {
    if (m_status || m_pid <= 0) return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid) return true;
    m_ended = Clock::now();
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  // Seconds from the start to the end seen by wait().
  double lifetime() const { return std::chrono::duration<double>(m_ended - m_started).count(); }

  void signal(int sig) const {
    if (m_pid > 0) ::kill(m_pid, sig);
  }

  std::vector<std::string> record() const { return read_lines(m_dir.file("record.txt")); }
  std::vector<Event> boxes() const { return read_events(m_dir.file("events.jsonl"), "box"); }
  std::vector<Event> beeps() const { return read_events(m_dir.file("events.jsonl"), "beep"); }
  std::string out() const { return read_file(m_dir.file("stdout.txt")); }
  std::string err() const { return read_file(m_dir.file("stderr.txt")); }

  // Polls until standard output holds a whole line; returns what it holds.
  std::string wait_for_output_line(std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      const std::string text = out();
      if (text.find('\n') != std::string::npos) return text;
      std::this_thread::sleep_for(10ms);
    }
    return out();
  }

  // Polls until the file named holds at least one line; returns the seconds
  // since the start, or nullopt after the timeout.
  std::optional<double> wait_for_lines(const std::string& name, std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      if (!read_lines(m_dir.file(name)).empty()) {
        return std::chrono::duration<double>(Clock::now() - m_started).count();
      }
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

 private:
  TempDir m_dir;
  pid_t m_pid = -1;
  Clock::time_point m_started;
  Clock::time_point m_ended;
  std::optional<int> m_status;
};

}  // namespace probe_test
