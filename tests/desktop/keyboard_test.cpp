// Keyboard input of the memory desktop: records fed in-process and read from
// FIFOs named in OS2_KEYBOARD become WM_CHAR messages for the window system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <os2/pm.h>
#include <os2/testing/memory_desktop.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "desktop_test_support.h"

namespace {

using desktop_test::eventually;
using desktop_test::ScopedVariable;
using desktop_test::TemporaryFolder;

constexpr uint16_t kLeftMeta = 125;
constexpr uint16_t kKeyA = 30;
constexpr uint16_t kKeyE = 18;
constexpr uint16_t kButton0 = 256;  // BTN_0: past the 8-bit scan codes

// Collects the keyboard messages handed to the window system.
class Recorder {
 public:
  Recorder() {
    os2::testing::set_key_message_observer([this](const QMSG& message) {
      std::lock_guard lock(m_mutex);
      m_messages.push_back(message);
      m_thread = ::gettid();
    });
  }
  ~Recorder() { os2::testing::set_key_message_observer({}); }

  std::vector<QMSG> messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
  }
  size_t count() const { return messages().size(); }
  // The thread that handed over the last message.
  pid_t thread() const {
    std::lock_guard lock(m_mutex);
    return m_thread;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<QMSG> m_messages;
  pid_t m_thread = 0;
};

// Nanoseconds a thread of this process has run so far, -1 if unknown.
long long run_time_ns(pid_t thread) {
  const std::string path = "/proc/self/task/" + std::to_string(thread) + "/schedstat";
  FILE* stats = std::fopen(path.c_str(), "r");
  if (stats == nullptr) return -1;
  long long nanoseconds = -1;
  if (std::fscanf(stats, "%lld", &nanoseconds) != 1) nanoseconds = -1;
  std::fclose(stats);
  return nanoseconds;
}

ULONG mp1_of(const QMSG& message) { return LONGFROMMP(message.mp1); }
USHORT flags_of(const QMSG& message) { return SHORT1FROMMP(message.mp1); }
UCHAR scan_of(const QMSG& message) { return CHAR4FROMMP(message.mp1); }

std::vector<unsigned char> record(uint16_t type, uint16_t code, int32_t value) {
  input_event event{};
  event.type = type;
  event.code = code;
  event.value = value;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&event);
  return {bytes, bytes + sizeof event};
}

// A key stroke as a keyboard driver reports it: scan report, key, sync.
std::vector<unsigned char> key_record(uint16_t code, int32_t value) {
  std::vector<unsigned char> bytes = record(EV_MSC, MSC_SCAN, 0x70004);
  for (unsigned char byte : record(EV_KEY, code, value)) bytes.push_back(byte);
  for (unsigned char byte : record(EV_SYN, SYN_REPORT, 0)) bytes.push_back(byte);
  return bytes;
}

void write_bytes(int fd, const std::vector<unsigned char>& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

class Keyboard : public testing::Test {
 protected:
  void SetUp() override { os2::testing::reset_keyboard_state(); }
  void TearDown() override {
    os2::testing::stop_keyboard();
    EXPECT_TRUE(eventually([] { return os2::testing::keyboard_reader_threads() == 0; }));
    os2::testing::reset_keyboard_state();
  }

  std::filesystem::path make_fifo(const char* name) {
    const auto path = m_folder.path() / name;
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  }

  TemporaryFolder m_folder;
  Recorder m_recorder;
};

// ---------------------------------------------------------------- in-process feeding

TEST_F(Keyboard, FedRecordsBecomeKeyboardMessages) {
  os2::testing::set_pointer_position(40, 50);
  EXPECT_TRUE(os2::testing::feed_key_event(kLeftMeta, 1));
  EXPECT_TRUE(os2::testing::feed_key_event(kLeftMeta, 0));

  const auto messages = m_recorder.messages();
  ASSERT_EQ(messages.size(), 2u);
  for (const QMSG& message : messages) {
    EXPECT_EQ(message.hwnd, NULLHANDLE);
    EXPECT_EQ(message.msg, ULONG{WM_CHAR});
    EXPECT_EQ(message.ptl.x, 40);
    EXPECT_EQ(message.ptl.y, 50);
    EXPECT_EQ(LONGFROMMP(message.mp2), 0);
  }
  EXPECT_EQ(mp1_of(messages[0]), ULONG{KC_SCANCODE} | 1u << 16 | 126u << 24);
  EXPECT_EQ(mp1_of(messages[1]), ULONG{KC_SCANCODE | KC_KEYUP | KC_PREVDOWN | KC_LONEKEY} | 1u << 16 | 126u << 24);
  EXPECT_LE(messages[0].time, messages[1].time);
}

TEST_F(Keyboard, KeysWithoutScanCodeGiveNothing) {
  EXPECT_FALSE(os2::testing::feed_key_event(kButton0, 1));
  EXPECT_FALSE(os2::testing::feed_key_event(kKeyA, 7));
  EXPECT_EQ(m_recorder.count(), 0u);
}

TEST_F(Keyboard, FeedingFromSeveralThreadsKeepsOneKeyState) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) {
        os2::testing::feed_key_event(static_cast<uint16_t>(16 + t), 1);
        os2::testing::feed_key_event(static_cast<uint16_t>(16 + t), 0);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(m_recorder.count(), 800u);
}

// ---------------------------------------------------------------- device reader

TEST_F(Keyboard, RecordsFromAFifoReachTheWindowSystem) {
  const auto fifo = make_fifo("keys");
  ScopedVariable keyboard("OS2_KEYBOARD", fifo.string());
  os2::testing::start_keyboard();
  EXPECT_TRUE(os2::testing::keyboard_started());

  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  write_bytes(writer, key_record(kLeftMeta, 1));
  write_bytes(writer, key_record(kKeyE, 1));
  write_bytes(writer, key_record(kKeyE, 2));
  write_bytes(writer, key_record(kKeyE, 0));
  write_bytes(writer, key_record(kLeftMeta, 0));
  ::close(writer);

  ASSERT_TRUE(eventually([&] { return m_recorder.count() == 5; })) << m_recorder.count();
  const auto messages = m_recorder.messages();
  const std::vector<std::pair<UCHAR, USHORT>> expected{
      {126, KC_SCANCODE},
      {18, KC_SCANCODE | KC_CHAR},
      {18, KC_SCANCODE | KC_CHAR | KC_PREVDOWN},
      {18, KC_SCANCODE | KC_CHAR | KC_KEYUP | KC_PREVDOWN | KC_LONEKEY},
      {126, KC_SCANCODE | KC_KEYUP | KC_PREVDOWN},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(scan_of(messages[i]), expected[i].first) << i;
    EXPECT_EQ(flags_of(messages[i]), expected[i].second) << i;
  }
}

TEST_F(Keyboard, FifoKeepsWorkingForTheNextWriter) {
  const auto fifo = make_fifo("keys");
  ScopedVariable keyboard("OS2_KEYBOARD", fifo.string());
  os2::testing::start_keyboard();
  for (int writer_number = 1; writer_number <= 3; ++writer_number) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    write_bytes(writer, key_record(kKeyA, 1));
    write_bytes(writer, key_record(kKeyA, 0));
    ::close(writer);
    ASSERT_TRUE(eventually([&] { return m_recorder.count() == 2u * writer_number; })) << writer_number;
  }
}

TEST_F(Keyboard, RecordSplitOverWritesIsJoined) {
  const auto fifo = make_fifo("keys");
  ScopedVariable keyboard("OS2_KEYBOARD", fifo.string());
  os2::testing::start_keyboard();
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const auto bytes = record(EV_KEY, kKeyA, 1);
  write_bytes(writer, {bytes.begin(), bytes.begin() + 10});
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(m_recorder.count(), 0u);
  write_bytes(writer, {bytes.begin() + 10, bytes.end()});
  ::close(writer);
  ASSERT_TRUE(eventually([&] { return m_recorder.count() == 1; }));
  EXPECT_EQ(scan_of(m_recorder.messages()[0]), 30);
}

TEST_F(Keyboard, SeveralSourcesAndAMissingOne) {
  const auto first = make_fifo("first");
  const auto second = make_fifo("second");
  const auto missing = m_folder.path() / "missing";
  ScopedVariable keyboard("OS2_KEYBOARD", first.string() + ":" + missing.string() + "::" + second.string());
  testing::internal::CaptureStderr();
  os2::testing::start_keyboard();
  const std::string warning = testing::internal::GetCapturedStderr();
  EXPECT_NE(warning.find(missing.string()), std::string::npos) << warning;

  for (const auto& fifo : {first, second}) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    write_bytes(writer, key_record(kKeyA, 1));
    write_bytes(writer, key_record(kKeyA, 0));
    ::close(writer);
  }
  ASSERT_TRUE(eventually([&] { return m_recorder.count() == 4; }));
}

TEST_F(Keyboard, StopEndsTheReaderPromptlyAndStartAgainWorks) {
  const auto fifo = make_fifo("keys");
  ScopedVariable keyboard("OS2_KEYBOARD", fifo.string());
  os2::testing::start_keyboard();
  os2::testing::start_keyboard();  // a second start changes nothing
  EXPECT_EQ(os2::testing::keyboard_reader_threads(), 1);

  os2::testing::stop_keyboard();
  EXPECT_FALSE(os2::testing::keyboard_started());
  ASSERT_TRUE(eventually([] { return os2::testing::keyboard_reader_threads() == 0; }));

  // Nobody reads the FIFO now: what is written stays there.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  write_bytes(writer, key_record(kKeyA, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(m_recorder.count(), 0u);

  os2::testing::start_keyboard();
  ASSERT_TRUE(eventually([&] { return m_recorder.count() == 1; }));
  ::close(writer);
}

TEST_F(Keyboard, EmptyVariableMeansNoKeyboard) {
  ScopedVariable keyboard("OS2_KEYBOARD", "");
  os2::testing::start_keyboard();
  EXPECT_TRUE(os2::testing::keyboard_started());
  EXPECT_EQ(os2::testing::keyboard_reader_threads(), 1);
}

TEST_F(Keyboard, IdleReaderUsesNoProcessorTime) {
  // A file is read to its end and then dropped; the reader must then sleep.
  const auto file = m_folder.path() / "recorded";
  {
    std::ofstream out(file, std::ios::binary);
    for (const auto& bytes : {key_record(kKeyA, 1), key_record(kKeyA, 0)}) {
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }
  const auto fifo = make_fifo("idle");
  ScopedVariable keyboard("OS2_KEYBOARD", file.string() + ":" + fifo.string());
  os2::testing::start_keyboard();
  ASSERT_TRUE(eventually([&] { return m_recorder.count() == 2; }));

  // Once past the file's end the reader waits in the kernel and does not run
  // at all, so a window of 300 ms without any run time comes soon; a reader
  // that spins or polls never gives one. (A bound on the process's CPU time
  // would also count other threads, and the sanitizers' own.)
  const pid_t reader = m_recorder.thread();
  ASSERT_GT(reader, 0);
  ASSERT_GE(run_time_ns(reader), 0);
  EXPECT_TRUE(eventually([&] {
    const long long before = run_time_ns(reader);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return before >= 0 && run_time_ns(reader) == before;
  }));
}

// The sink may stop the keyboard itself (a hook released while it runs).
TEST_F(Keyboard, StopFromTheReaderThreadDoesNotHang) {
  const auto fifo = make_fifo("keys");
  ScopedVariable keyboard("OS2_KEYBOARD", fifo.string());
  std::atomic<int> seen{0};
  os2::testing::set_key_message_observer([&](const QMSG&) {
    ++seen;
    os2::testing::stop_keyboard();
  });
  os2::testing::start_keyboard();
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  write_bytes(writer, key_record(kKeyA, 1));
  ASSERT_TRUE(eventually([] { return os2::testing::keyboard_reader_threads() == 0; }));
  EXPECT_EQ(seen.load(), 1);
  ::close(writer);
}

}  // namespace
