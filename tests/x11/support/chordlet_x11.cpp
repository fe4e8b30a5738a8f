#include "chordlet_x11.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "wait_for.h"

namespace x11_test {

namespace {

constexpr char kProbe[] = "probe";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// chdl_record escapes \ tab CR LF in arguments as \\ \t \r \n.
std::string unescape(const std::string& text) {
  std::string plain;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\\' || at + 1 == text.size()) {
      plain += text[at];
      continue;
    }
    const char next = text[++at];
    plain += next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : next;
  }
  return plain;
}

bool is_probe(const ActionCall& call) { return call.args.size() == 1 && call.args[0] == kProbe; }

// The profile with the probe key and the Record action added to their sections.
std::string with_probe(const std::string& profile) {
  std::string text = profile;
  auto add = [&](const std::string& section, const std::string& line) {
    const std::string header = "[" + section + "]";
    const size_t at = text.find(header);
    if (at == std::string::npos) {
      text += "\n" + header + "\n" + line + "\n";
    } else {
      text.insert(at + header.size(), "\n" + line);
    }
  };
  add("PLUGINS", "Record = \"chdl_record, Record\"");
  add("KEYS", "F12 = \"Record('probe')\"");
  return text;
}

}  // namespace

std::string ActionCall::text() const {
  std::string result = entry + "(";
  for (size_t i = 0; i < args.size(); ++i) result += (i ? ", " : "") + args[i];
  return result + ")";
}

ChordletX11::ChordletX11(XSession& session, const std::string& profile)
    : m_session(session), m_dir(session.dir().file("chordlet")), m_injector(session.display()) {
  std::filesystem::create_directories(m_dir + "/runtime");
  ::chmod((m_dir + "/runtime").c_str(), 0700);
  // A chordlet run before in the same session left its calls: they are not this one's.
  std::filesystem::remove(file("record.txt"));
  std::ofstream(file("profile.txt")) << with_probe(profile);
  const CommandResult loaded = run_command(
      {std::string(CHORDLET_BIN_DIR) + "/prfedit", "load", file("chordlet.ini"), file("profile.txt")});
  if (loaded.exit_code != 0) throw std::runtime_error("prfedit load failed: " + loaded.err);
}

ChordletX11::~ChordletX11() {
  if (m_process.started()) m_process.stop(SIGKILL);
}

ChildProcess ChordletX11::spawn(const std::string& events, const std::string& out, const std::string& err) const {
  SpawnOptions options;
  options.env = m_session.environment();
  options.env["OS2_DESKTOP"] = "x11";
  options.env["LIBPATH"] = CHORDLET_TEST_LIBPATH;
  options.env["CHDL_RECORD_FILE"] = file("record.txt");
  options.env["OS2_EVENTLOG"] = file(events);
  options.env["XDG_RUNTIME_DIR"] = m_dir + "/runtime";
  options.env["OS2_KEYBOARD"] = std::nullopt;
  options.working_dir = m_dir;
  options.stdout_file = file(out);
  options.stderr_file = file(err);
  return ChildProcess({std::string(CHORDLET_BIN_DIR) + "/chordlet"}, options);
}

ChildProcess ChordletX11::spawn_another(const std::string& name) const {
  return spawn(name + ".events.log", name + ".stdout.txt", name + ".stderr.txt");
}

bool ChordletX11::start() {
  m_process = spawn("events.log", "stdout.txt", "stderr.txt");
  if (!probe_and_settle()) return false;
  m_idle_threads = thread_count();
  return true;
}

std::vector<ActionCall> ChordletX11::all_calls() const {
  std::vector<ActionCall> calls;
  std::istringstream lines(read_file(file("record.txt")));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    if (fields.size() < 3) continue;
    ActionCall call;
    call.entry = fields[0];
    call.thread = static_cast<pid_t>(std::stol(fields[2]));
    for (size_t i = 3; i < fields.size(); ++i) call.args.push_back(unescape(fields[i]));
    calls.push_back(call);
  }
  return calls;
}

std::vector<ActionCall> ChordletX11::calls() const {
  std::vector<ActionCall> result;
  for (const ActionCall& call : all_calls()) {
    if (!is_probe(call)) result.push_back(call);
  }
  return result;
}

std::vector<std::string> ChordletX11::call_texts() const {
  std::vector<std::string> texts;
  for (const ActionCall& call : calls()) texts.push_back(call.text());
  return texts;
}

bool ChordletX11::wait_for_calls(size_t count) const {
  return wait_for([&] { return calls().size() >= count; });
}

int ChordletX11::thread_count() const {
  int count = 0;
  if (DIR* tasks = ::opendir(("/proc/" + std::to_string(m_process.pid()) + "/task").c_str())) {
    while (dirent* entry = ::readdir(tasks)) {
      if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(tasks);
  }
  return count;
}

bool ChordletX11::thread_alive(pid_t thread) const {
  struct stat info {};
  return ::stat(("/proc/" + std::to_string(m_process.pid()) + "/task/" + std::to_string(thread)).c_str(), &info) == 0;
}

// Taps the probe key until a new probe call shows (keys injected before the
// program reads them are lost, so one tap may not be enough), then waits
// until that action's thread has ended.
bool ChordletX11::probe_and_settle() {
  auto probes = [&] {
    std::vector<ActionCall> found;
    for (const ActionCall& call : all_calls()) {
      if (is_probe(call)) found.push_back(call);
    }
    return found;
  };
  const size_t before = m_probes_seen;
  bool seen = wait_for([&] {
    if (!m_process.running()) return false;
    m_injector.tap(kProbeKeycode);
    m_injector.sync();
    return wait_for([&] { return probes().size() > before; }, std::chrono::milliseconds(300));
  });
  if (!seen || !m_process.running()) return false;
  const std::vector<ActionCall> all = probes();
  m_probes_seen = all.size();
  const pid_t last = all.back().thread;
  return wait_for([&] { return !thread_alive(last); });
}

bool ChordletX11::fence() {
  // The probe's key event comes after every key injected before it, so its
  // action is started after theirs; once no thread beyond the idle ones is
  // left, every one of those actions has written its record.
  return probe_and_settle() && wait_for([&] { return thread_count() <= m_idle_threads; });
}

int ChordletX11::stop() { return m_process.stop(SIGTERM, std::chrono::seconds(30)); }

std::string ChordletX11::errors() {
  std::string ended;
  if (m_process.exit_code() || !m_process.running()) {
    const int code = m_process.exit_code().value_or(-1);
    ended = "\n[ended] " + (code > 128 ? "by signal " + std::to_string(code - 128) : "with exit code " + std::to_string(code));
  }
  return "[stderr] " + read_file(file("stderr.txt")) + "\n[stdout] " + read_file(file("stdout.txt")) + ended;
}

}  // namespace x11_test
