// Key -> action latency on an X display, chordlet against sxhkd and
// xbindkeys in one run: a private Xvfb + openbox (the x11 test session), the
// three daemons bound to logo+h, logo+d and logo+f, and N rounds of the three
// chords injected through XTest on one absolute schedule. Each stroke is
// logo down, key down, (t0 taken, sent), 5 ms, key up, logo up; strokes 20 ms
// apart. The reaction is the monotonic clock taken by chordlet's action
// entry (chdl_stamp, in process) and by the command sxhkd and xbindkeys run
// (x11-bench-stamp, through /bin/sh). chordlet runs in press mode, as the
// other two fire at the press. chordlet's chord is claimed, so it runs with
// its key grab in place (the key is withheld from the focused program).
// Then chordlet's CPU time over 10 s of no input. Last, a key that no chord
// claims (j) typed into a focused window of this program: key -> the window
// receives it, with chordlet running and after it has ended, side by side.
//
//   build/bench/x11_latency_bench [rounds]      (default 200)
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

#include "child_process.h"
#include "wait_for.h"
#include "wm_peers.h"
#include "x_session.h"
#include "xtest_injector.h"

namespace {

using namespace x11_test;

constexpr int64_t kStrokeSpacing = 20'000'000;  // ns between strokes
constexpr int64_t kHold = 5'000'000;            // ns a key is held

int64_t now_ns() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void sleep_until(int64_t when) {
  timespec at{static_cast<time_t>(when / 1'000'000'000), static_cast<long>(when % 1'000'000'000)};
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

struct Daemon {
  std::string name;
  uint8_t keycode;
  std::vector<int64_t> sent;
  std::vector<int64_t> stamps;
};

std::vector<int64_t> read_stamp_file(const std::string& path) {
  std::vector<int64_t> stamps;
  std::ifstream in(path);
  for (long long value; in >> value;) stamps.push_back(value);
  return stamps;
}

// Reads chdl_stamp's 8-byte stamps from its FIFO until stopped.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path) {
    ::mkfifo(path.c_str(), 0600);
    m_fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);  // never sees end of file
    m_thread = std::thread([this] {
      int64_t value;
      while (::read(m_fd, &value, sizeof value) == sizeof value) {
        if (value == 0) break;
        std::lock_guard lock(m_mutex);
        m_stamps.push_back(value);
      }
    });
  }
  ~FifoReader() {
    const int64_t stop = 0;
    if (::write(m_fd, &stop, sizeof stop) != sizeof stop) std::perror("stop the FIFO reader");
    m_thread.join();
    ::close(m_fd);
  }
  std::vector<int64_t> take() {
    std::lock_guard lock(m_mutex);
    std::vector<int64_t> taken;
    taken.swap(m_stamps);
    return taken;
  }
  size_t count() {
    std::lock_guard lock(m_mutex);
    return m_stamps.size();
  }

 private:
  int m_fd = -1;
  std::mutex m_mutex;
  std::vector<int64_t> m_stamps;
  std::thread m_thread;
};

// A plain window of this program that takes the monotonic clock at every key
// press it receives (the focused program of the unclaimed-key case).
class KeyReceiver {
 public:
  explicit KeyReceiver(const std::string& display) {
    m_xcb = xcb_connect(display.c_str(), nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data;
    m_window = xcb_generate_id(m_xcb);
    const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_create_window(m_xcb, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    const char title[] = "Receiver";
    xcb_change_property(m_xcb, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    xcb_map_window(m_xcb, m_window);
    xcb_flush(m_xcb);
    m_thread = std::thread([this] {
      while (xcb_generic_event_t* event = xcb_wait_for_event(m_xcb)) {
        const int64_t now = now_ns();
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
          std::lock_guard lock(m_mutex);
          m_stamps.push_back(now);
        }
        std::free(event);
        if (type == XCB_CLIENT_MESSAGE) break;
      }
    });
  }
  ~KeyReceiver() {
    // A client message to itself ends the reading thread.
    xcb_client_message_event_t stop{};
    stop.response_type = XCB_CLIENT_MESSAGE;
    stop.format = 32;
    stop.window = m_window;
    stop.type = XCB_ATOM_WM_NAME;
    xcb_send_event(m_xcb, 0, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&stop));
    xcb_flush(m_xcb);
    m_thread.join();
    xcb_disconnect(m_xcb);
  }
  WindowId id() const { return m_window; }
  std::vector<int64_t> take() {
    std::lock_guard lock(m_mutex);
    std::vector<int64_t> taken;
    taken.swap(m_stamps);
    return taken;
  }
  size_t count() {
    std::lock_guard lock(m_mutex);
    return m_stamps.size();
  }

 private:
  xcb_connection_t* m_xcb = nullptr;
  xcb_window_t m_window = 0;
  std::mutex m_mutex;
  std::vector<int64_t> m_stamps;
  std::thread m_thread;
};

long cpu_ticks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::stol(field);
    if (index == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return utime + stime;
}

// Latency of each stroke: the first stamp not yet taken at or after its
// send time (each daemon reacts once per stroke, possibly after its next
// stroke was sent when it is slow). Strokes without a stamp are missing.
std::vector<double> latencies(const Daemon& daemon, int& missing) {
  std::vector<double> result;
  std::vector<int64_t> stamps = daemon.stamps;
  std::sort(stamps.begin(), stamps.end());
  missing = 0;
  auto next = stamps.begin();
  for (const int64_t sent : daemon.sent) {
    next = std::lower_bound(next, stamps.end(), sent);
    if (next == stamps.end()) {
      ++missing;
      continue;
    }
    result.push_back(static_cast<double>(*next - sent) / 1e6);
    ++next;
  }
  std::sort(result.begin(), result.end());
  return result;
}

double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const size_t index = std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5));
  return sorted[index];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  if (auto missing = XSession::missing_tools()) {
    std::fprintf(stderr, "x11_latency_bench: %s\n", missing->c_str());
    return 1;
  }
  for (const char* tool : {"sxhkd", "xbindkeys"}) {
    if (!program_exists(tool)) {
      std::fprintf(stderr, "x11_latency_bench: %s is not installed\n", tool);
      return 1;
    }
  }
  XSession session;
  ::setenv("DISPLAY", session.display().c_str(), 1);  // wmctrl and xprop of the receiver's case
  const std::string dir = session.dir().path().string();
  const std::string stamp = std::string(BENCH_DIR) + "/x11-bench-stamp";
  EnvChanges env = session.environment();

  // chordlet: logo+h -> Stamp() in press mode, minimised (its window never
  // has the focus).
  const std::string chordlet_dir = dir + "/chordlet";
  std::filesystem::create_directories(chordlet_dir + "/runtime");
  std::ofstream(chordlet_dir + "/profile.txt") << R"ini([MODIFIERS]
LWin = int 0
[PLUGINS]
Stamp = "chdl_stamp, Stamp"
[KEYS]
LWin&h = "Stamp()"
[PARAMETERS]
X = int 10
Y = int 10
XSIZE = int 200
YSIZE = int 100
MINIMIZED = int 1
HIDE = int 0
ONKEYPRESS = int 1
)ini";
  if (run_command({std::string(CHORDLET_BIN_DIR) + "/prfedit", "load", chordlet_dir + "/chordlet.ini",
                   chordlet_dir + "/profile.txt"})
          .exit_code != 0) {
    std::fprintf(stderr, "x11_latency_bench: prfedit failed\n");
    return 1;
  }
  FifoReader chordlet_stamps(chordlet_dir + "/stamps");
  SpawnOptions chordlet_options;
  chordlet_options.env = env;
  chordlet_options.env["OS2_DESKTOP"] = "x11";
  chordlet_options.env["LIBPATH"] = CHORDLET_BENCH_LIBPATH;
  chordlet_options.env["CHDL_STAMP_FIFO"] = chordlet_dir + "/stamps";
  chordlet_options.env["XDG_RUNTIME_DIR"] = chordlet_dir + "/runtime";
  chordlet_options.working_dir = chordlet_dir;
  chordlet_options.stderr_file = chordlet_dir + "/stderr.txt";
  ChildProcess chordlet({std::string(CHORDLET_BIN_DIR) + "/chordlet"}, chordlet_options);

  // sxhkd: super + d; xbindkeys: Mod4 + f. Both through /bin/sh.
  std::ofstream(dir + "/sxhkdrc") << "super + d\n\t" << stamp << " " << dir << "/sxhkd.stamps\n";
  std::ofstream(dir + "/xbindkeysrc") << "\"" << stamp << " " << dir << "/xbindkeys.stamps\"\n  Mod4 + f\n";
  SpawnOptions sxhkd_options;
  sxhkd_options.env = env;
  sxhkd_options.env["SXHKD_SHELL"] = "/bin/sh";
  sxhkd_options.stderr_file = dir + "/sxhkd.log";
  ChildProcess sxhkd({"sxhkd", "-c", dir + "/sxhkdrc"}, sxhkd_options);
  SpawnOptions xbindkeys_options;
  xbindkeys_options.env = env;
  xbindkeys_options.stderr_file = dir + "/xbindkeys.log";
  ChildProcess xbindkeys({"xbindkeys", "-n", "-f", dir + "/xbindkeysrc"}, xbindkeys_options);

  XTestInjector injector(session.display());
  std::vector<Daemon> daemons = {{"chordlet", keycode::kH, {}, {}},
                                 {"sxhkd", keycode::kD, {}, {}},
                                 {"xbindkeys", keycode::kF, {}, {}}};
  auto stroke = [&](uint8_t key) {
    injector.press(keycode::kSuperL);
    injector.press(key);
    const int64_t sent = now_ns();
    injector.flush();
    sleep_until(sent + kHold);
    injector.release(key);
    injector.release(keycode::kSuperL);
    injector.flush();
    return sent;
  };
  auto stamps_of = [&](size_t index) {
    if (index == 0) return chordlet_stamps.count();
    return read_stamp_file(dir + "/" + daemons[index].name + ".stamps").size();
  };

  // Warm up: each daemon has reacted once before the measured run.
  for (size_t index = 0; index < daemons.size(); ++index) {
    const bool ready = wait_for([&] {
      stroke(daemons[index].keycode);
      return wait_for([&] { return stamps_of(index) > 0; }, std::chrono::milliseconds(500));
    });
    if (!ready) {
      std::fprintf(stderr, "x11_latency_bench: %s never reacted (logs in %s)\n", daemons[index].name.c_str(),
                   dir.c_str());
      return 1;
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  chordlet_stamps.take();
  ::unlink((dir + "/sxhkd.stamps").c_str());
  ::unlink((dir + "/xbindkeys.stamps").c_str());

  // Idle CPU of chordlet over 10 s without input.
  const long ticks_before = cpu_ticks(chordlet.pid());
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const long idle_ticks = cpu_ticks(chordlet.pid()) - ticks_before;

  // The measured run, on one absolute schedule.
  const long run_ticks_before = cpu_ticks(chordlet.pid());
  int64_t next = now_ns() + kStrokeSpacing;
  for (int round = 0; round < rounds; ++round) {
    for (Daemon& daemon : daemons) {
      sleep_until(next);
      daemon.sent.push_back(stroke(daemon.keycode));
      next += kStrokeSpacing;
    }
  }
  sleep_until(next + 2'000'000'000);  // the last commands finish
  const long run_ticks = cpu_ticks(chordlet.pid()) - run_ticks_before;
  daemons[0].stamps = chordlet_stamps.take();
  daemons[1].stamps = read_stamp_file(dir + "/sxhkd.stamps");
  daemons[2].stamps = read_stamp_file(dir + "/xbindkeys.stamps");

  std::printf("key -> action entry latency, %d strokes each, %lld ms apart, one XTest schedule\n", rounds,
              static_cast<long long>(kStrokeSpacing / 1'000'000));
  std::printf("%-10s %6s %8s %10s %10s %10s\n", "daemon", "n", "missing", "median ms", "p99 ms", "max ms");
  std::map<std::string, std::pair<double, double>> figures;
  for (const Daemon& daemon : daemons) {
    int missing = 0;
    const std::vector<double> values = latencies(daemon, missing);
    const double median = percentile(values, 0.5), p99 = percentile(values, 0.99);
    figures[daemon.name] = {median, p99};
    std::printf("%-10s %6zu %8d %10.3f %10.3f %10.3f\n", daemon.name.c_str(), values.size(), missing, median, p99,
                values.empty() ? 0.0 : values.back());
  }
  const auto& ours = figures["chordlet"];
  for (const char* other : {"sxhkd", "xbindkeys"}) {
    if (ours.first > 0) {
      std::printf("%s / chordlet: median %.1fx, p99 %.1fx\n", other, figures[other].first / ours.first,
                  figures[other].second / ours.second);
    }
  }
  const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
  std::printf("chordlet CPU: %ld ticks (%.3f s) idle over 10 s; %.3f s during the run\n", idle_ticks,
              static_cast<double>(idle_ticks) / static_cast<double>(ticks_per_second),
              static_cast<double>(run_ticks) / static_cast<double>(ticks_per_second));

  xbindkeys.stop(SIGTERM);
  sxhkd.stop(SIGTERM);

  // A key no chord claims, typed into a focused window: never grabbed, so it
  // goes from the server to the window whether chordlet runs or not.
  KeyReceiver receiver(session.display());
  run_command({"wmctrl", "-i", "-a", hex_id(receiver.id())});
  if (!wait_for([&] { return active_window() == receiver.id(); })) {
    std::fprintf(stderr, "x11_latency_bench: the receiver window never got the focus\n");
    return 1;
  }
  auto unclaimed_run = [&](const char* name) {
    Daemon keys{name, keycode::kJ, {}, {}};
    wait_for([&] {
      injector.tap(keys.keycode);
      return wait_for([&] { return receiver.count() > 0; }, std::chrono::milliseconds(300));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    receiver.take();
    int64_t at = now_ns() + kStrokeSpacing;
    for (int round = 0; round < rounds; ++round) {
      sleep_until(at);
      injector.press(keys.keycode);
      keys.sent.push_back(now_ns());
      injector.flush();
      sleep_until(keys.sent.back() + kHold);
      injector.release(keys.keycode);
      injector.flush();
      at += kStrokeSpacing;
    }
    sleep_until(at + 500'000'000);
    keys.stamps = receiver.take();
    return keys;
  };
  const Daemon with_chordlet = unclaimed_run("with chordlet");
  chordlet.stop(SIGTERM);
  const Daemon without_chordlet = unclaimed_run("without");
  std::printf("unclaimed key -> focused window receives it, %d strokes each\n", rounds);
  std::printf("%-14s %6s %8s %10s %10s %10s\n", "chordlet", "n", "missing", "median ms", "p99 ms", "max ms");
  for (const Daemon* run : {&with_chordlet, &without_chordlet}) {
    int missing = 0;
    const std::vector<double> values = latencies(*run, missing);
    std::printf("%-14s %6zu %8d %10.3f %10.3f %10.3f\n", run->name.c_str(), values.size(), missing,
                percentile(values, 0.5), percentile(values, 0.99), values.empty() ? 0.0 : values.back());
  }
  return 0;
}
