#include "process_support.h"

#include <fcntl.h>
#include <linux/input.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "support.h"

extern char** environ;

namespace chordlet_test {

namespace {

// Reads a JSON string starting at the quote at text[at]; at ends after it.
std::string JsonString(const std::string& text, std::size_t& at) {
  std::string value;
  ++at;
  while (at < text.size() && text[at] != '"') {
    char c = text[at++];
    if (c != '\\') {
      value += c;
      continue;
    }
    char escape = text[at++];
    switch (escape) {
      case 'n': value += '\n'; break;
      case 't': value += '\t'; break;
      case 'r': value += '\r'; break;
      case 'u': value += static_cast<char>(std::stoi(text.substr(at, 4), nullptr, 16)); at += 4; break;
      default: value += escape; break;
    }
  }
  ++at;
  return value;
}

// The value of one field of a flat JSON object line.
bool Field(const std::string& line, const std::string& name, std::string& text, unsigned long& number) {
  std::size_t at = line.find("\"" + name + "\":");
  if (at == std::string::npos) return false;
  at += name.size() + 3;
  if (line[at] == '"') {
    text = JsonString(line, at);
  } else {
    number = std::stoul(line.substr(at));
  }
  return true;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

std::vector<LoggedBox> ReadLoggedBoxes(const std::string& path) {
  std::vector<LoggedBox> boxes;
  for (const std::string& line : ReadLines(path)) {
    std::string event;
    unsigned long unused = 0;
    if (!Field(line, "event", event, unused) || event != "box") continue;
    LoggedBox box;
    unsigned long id = 0;
    unsigned long style = 0;
    Field(line, "caption", box.caption, unused);
    Field(line, "text", box.text, unused);
    Field(line, "id", event, id);
    Field(line, "style", event, style);
    box.id = static_cast<ULONG>(id);
    box.style = static_cast<ULONG>(style);
    boxes.push_back(box);
  }
  return boxes;
}

ChordletProcess::ChordletProcess(const std::string& dir, const std::string& runtimeDir)
    : m_dir(dir), m_runtimeDir(runtimeDir) {}

ChordletProcess::~ChordletProcess() {
  if (m_keyboard >= 0) ::close(m_keyboard);
  if (m_pid > 0 && running()) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
}

void ChordletProcess::setEnvironment(const std::string& name, std::optional<std::string> value) {
  m_overrides.emplace_back(name, std::move(value));
}

void ChordletProcess::setCommand(const std::string& program, std::vector<std::string> arguments) {
  m_program = program;
  m_arguments = std::move(arguments);
}

void ChordletProcess::start() {
  // A write to the keyboard FIFO while the program has it closed must fail,
  // not end the test.
  ::signal(SIGPIPE, SIG_IGN);
  ::unlink(file("keyboard").c_str());
  ::mkfifo(file("keyboard").c_str(), 0600);
  std::vector<std::string> environment = {
      std::string("LIBPATH=") + CHORDLET_TEST_LIBPATH,
      "OS2_DESKTOP=memory",
      "OS2_KEYBOARD=" + file("keyboard"),
      "OS2_EVENTLOG=" + file("events.log"),
      "CHDL_RECORD_FILE=" + file("record.txt"),
      "XDG_RUNTIME_DIR=" + m_runtimeDir,
  };
  // Sanitizer settings and the search path pass through; nothing else does.
  for (char** variable = environ; *variable != nullptr; ++variable) {
    std::string entry = *variable;
    for (const char* prefix : {"ASAN_", "TSAN_", "UBSAN_", "LSAN_", "PATH="}) {
      if (entry.rfind(prefix, 0) == 0) environment.push_back(entry);
    }
  }
  for (const auto& [name, value] : m_overrides) {
    std::erase_if(environment, [&](const std::string& entry) { return entry.rfind(name + "=", 0) == 0; });
    if (value) environment.push_back(name + "=" + *value);
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string program = std::string(CHORDLET_BIN_DIR) + "/" + m_program;
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (std::string& argument : m_arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string out = file("stdout.txt");
  const std::string err = file("stderr.txt");
  m_pid = ::fork();
  if (m_pid == 0) {
    if (::chdir(m_dir.c_str()) != 0) ::_exit(126);
    int in = ::open("/dev/null", O_RDONLY);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
}

bool ChordletProcess::waitUntilReading(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    // A FIFO opens for writing only once its reader has it open.
    int fd = ::open(file("keyboard").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, 0);
      m_keyboard = fd;
      return true;
    }
    if (!running()) return false;
    Sleep(5);
  }
  return false;
}

void ChordletProcess::key(uint16_t code, int32_t value) { EXPECT_TRUE(write(code, value)); }

bool ChordletProcess::write(uint16_t code, int32_t value) {
  input_event events[2]{};
  ::gettimeofday(&events[0].time, nullptr);
  events[0].type = EV_KEY;
  events[0].code = code;
  events[0].value = value;
  events[1].time = events[0].time;
  events[1].type = EV_SYN;
  events[1].code = SYN_REPORT;
  return ::write(m_keyboard, events, sizeof events) == static_cast<ssize_t>(sizeof events);
}

void ChordletProcess::signal(int signalNumber) { ::kill(m_pid, signalNumber); }

bool ChordletProcess::running() {
  if (m_pid <= 0) return false;
  int status = 0;
  pid_t done = ::waitpid(m_pid, &status, WNOHANG);
  if (done == m_pid) {
    m_exitStatus = status;
    m_pid = -m_pid;
    return false;
  }
  return done == 0;
}

int ChordletProcess::waitForExit(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (running()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
      m_pid = -m_pid;
      return -1;
    }
    Sleep(5);
  }
  if (WIFEXITED(m_exitStatus)) return WEXITSTATUS(m_exitStatus);
  return 128 + WTERMSIG(m_exitStatus);
}

bool ChordletProcess::catches(int signalNumber) const {
  if (m_pid <= 0) return false;
  for (const std::string& line : ReadLines("/proc/" + std::to_string(m_pid) + "/status")) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    return ((mask >> (signalNumber - 1)) & 1) != 0;
  }
  return false;
}

std::vector<std::string> ChordletProcess::records(std::size_t atLeast, int timeoutMs) const {
  return WaitForLines(file("record.txt"), atLeast, timeoutMs);
}

std::vector<LoggedBox> ChordletProcess::boxes(std::size_t atLeast, int timeoutMs) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::vector<LoggedBox> logged = ReadLoggedBoxes(file("events.log"));
    if (logged.size() >= atLeast || std::chrono::steady_clock::now() >= deadline) return logged;
    Sleep(5);
  }
}

std::string ChordletProcess::errors() const { return ReadFile(file("stderr.txt")); }

}  // namespace chordlet_test
