#include "desktop/memory/keyboard_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/shared/event_log.h"

namespace os2::desktop {
namespace {

constexpr const char* kKeyboardVariable = "OS2_KEYBOARD";
constexpr char kPathSeparator = ':';
constexpr const char* kInputDirectory = "/dev/input";
constexpr std::string_view kEventDevicePrefix = "event";
constexpr std::string_view kCannotOpenDevice = "memory desktop: cannot read keyboard input from ";
constexpr std::string_view kNotAKeyboardSource =
    ": neither a FIFO, a file of records nor an input event device (/dev/input/event*); OS2_KEYBOARD ignores it";
constexpr std::string_view kNoKeyboard =
    "memory desktop: no keyboard to read under /dev/input; name devices or FIFOs in OS2_KEYBOARD";
constexpr std::string_view kKeyboardDenied = " (permission denied: join the group that owns the devices)";

// Said once per process: a re-read starts the reader again.
std::atomic<bool> g_no_keyboard_said{false};

// Records read per read() call.
constexpr size_t kRecordsPerRead = 64;

std::atomic<int> g_live_threads{0};

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~FileDescriptor() { reset(); }
  int get() const { return m_fd; }
  int release() { return std::exchange(m_fd, -1); }
  void reset(int fd = -1) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }

 private:
  int m_fd = -1;
};

bool has_bit(const unsigned char* bits, unsigned bit) { return (bits[bit / 8] >> (bit % 8)) & 1; }

// An event device that reports letter keys is taken for a keyboard.
bool is_keyboard(int fd) {
  unsigned char types[EV_MAX / 8 + 1] = {};
  if (::ioctl(fd, EVIOCGBIT(0, sizeof types), types) < 0 || !has_bit(types, EV_KEY)) return false;
  unsigned char keys[KEY_MAX / 8 + 1] = {};
  if (::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys) < 0) return false;
  return has_bit(keys, KEY_A) && has_bit(keys, KEY_Z) && has_bit(keys, KEY_SPACE);
}

}  // namespace

struct KeyboardReader::Session {
  struct Source {
    std::string path;
    FileDescriptor fd;
    bool fifo = false;
    std::string pending;  // a record split over reads
  };

  std::vector<Source> sources;
  FileDescriptor wake_read;
  FileDescriptor wake_write;
  std::atomic<bool> stopping{false};

  // Empty when the source is read; else why not. Only a FIFO, a regular
  // file (read to its end) or an evdev device is read: a folder would yield
  // nothing, and another device (/dev/zero) would be read without end.
  std::string open_named(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::string(": ") + std::strerror(errno);
    const bool fifo = S_ISFIFO(info.st_mode);
    if (!fifo && !S_ISCHR(info.st_mode) && !S_ISREG(info.st_mode)) return std::string(kNotAKeyboardSource);
    // A FIFO is held open for writing as well, so that it never reports end
    // of file when a writer closes and keeps working for the next writer.
    const int flags = (fifo ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
    FileDescriptor fd(::open(path.c_str(), flags));
    if (fd.get() < 0) return std::string(": ") + std::strerror(errno);
    int version = 0;
    if (S_ISCHR(info.st_mode) && ::ioctl(fd.get(), EVIOCGVERSION, &version) != 0) {
      return std::string(kNotAKeyboardSource);
    }
    sources.push_back(Source{path, std::move(fd), fifo, {}});
    return {};
  }

  void open_named_list(std::string_view list) {
    while (!list.empty()) {
      const size_t end = list.find(kPathSeparator);
      const std::string path(list.substr(0, end));
      list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
      if (path.empty()) continue;
      if (const std::string problem = open_named(path); !problem.empty()) {
        write_to_stderr(std::string(kCannotOpenDevice) + path + problem + "\n");
      }
    }
  }

  void open_keyboards() {
    bool denied = false;
    if (DIR* directory = ::opendir(kInputDirectory)) {
      while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, kEventDevicePrefix.size()) != kEventDevicePrefix) continue;
        const std::string path = std::string(kInputDirectory) + "/" + std::string(name);
        FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0) denied = denied || errno == EACCES;
        if (fd.get() < 0 || !is_keyboard(fd.get())) continue;
        sources.push_back(Source{path, std::move(fd), false, {}});
      }
      ::closedir(directory);
    }
    // Running without keys is allowed, but a user should learn why nothing fires.
    if (sources.empty() && !g_no_keyboard_said.exchange(true)) {
      write_to_stderr(std::string(kNoKeyboard) + (denied ? std::string(kKeyboardDenied) : std::string()) + "\n");
    }
  }

  bool open_wake_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    wake_read.reset(fds[0]);
    wake_write.reset(fds[1]);
    return true;
  }

  void wake() {
    stopping = true;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_write.get(), &byte, 1);
  }
};

KeyboardReader::KeyboardReader(RecordSink sink) : m_sink(std::move(sink)) {}

void KeyboardReader::start() {
  std::lock_guard lock(m_mutex);
  if (m_session) return;
  auto session = std::make_shared<Session>();
  if (!session->open_wake_pipe()) return;
  // Set but empty means: no keyboard at all.
  if (const char* named = std::getenv(kKeyboardVariable)) {
    session->open_named_list(named);
  } else {
    session->open_keyboards();
  }
  ++g_live_threads;
  try {
    std::thread(run, session, m_sink).detach();
  } catch (const std::system_error&) {
    --g_live_threads;
    return;
  }
  m_session = std::move(session);
}

void KeyboardReader::stop() {
  std::shared_ptr<Session> session;
  {
    std::lock_guard lock(m_mutex);
    session = std::move(m_session);
  }
  if (session) session->wake();
}

bool KeyboardReader::running() const {
  std::lock_guard lock(m_mutex);
  return m_session != nullptr;
}

int KeyboardReader::live_threads() { return g_live_threads.load(); }

void KeyboardReader::run(std::shared_ptr<Session> session, RecordSink sink) {
  std::vector<pollfd> polled;
  std::vector<char> buffer(kRecordsPerRead * sizeof(input_event));
  while (!session->stopping) {
    polled.clear();
    polled.push_back(pollfd{session->wake_read.get(), POLLIN, 0});
    for (const auto& source : session->sources) polled.push_back(pollfd{source.fd.get(), POLLIN, 0});
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (polled[0].revents != 0 || session->stopping) break;

    std::vector<size_t> finished;
    for (size_t index = 0; index < session->sources.size() && !session->stopping; ++index) {
      const short events = polled[index + 1].revents;
      if (events == 0) continue;
      auto& source = session->sources[index];
      bool finished_source = (events & (POLLERR | POLLNVAL)) != 0;
      while (!finished_source && !session->stopping) {
        const ssize_t got = ::read(source.fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
          if (errno == EINTR) continue;
          if (errno != EAGAIN && errno != EWOULDBLOCK) finished_source = true;
          break;
        }
        if (got == 0) {
          // End of a file (never of a FIFO held open for writing).
          finished_source = true;
          break;
        }
        source.pending.append(buffer.data(), static_cast<size_t>(got));
        size_t offset = 0;
        while (source.pending.size() - offset >= sizeof(input_event) && !session->stopping) {
          input_event record{};
          std::memcpy(&record, source.pending.data() + offset, sizeof record);
          offset += sizeof record;
          if (record.type == EV_KEY) sink(record.code, record.value);
        }
        source.pending.erase(0, offset);
      }
      // A device that went away reports hang-up until it is closed.
      if ((events & POLLHUP) != 0 && !source.fifo) finished_source = true;
      if (finished_source) finished.push_back(index);
    }
    for (auto index = finished.rbegin(); index != finished.rend(); ++index) {
      session->sources.erase(session->sources.begin() + static_cast<std::ptrdiff_t>(*index));
    }
  }
  session.reset();
  --g_live_threads;
}

}  // namespace os2::desktop
