// Reads Linux evdev key records from the devices or FIFOs named in
// OS2_KEYBOARD (separated by colons), or else from the keyboards under
// /dev/input that may be read, on one thread blocked in poll() while idle.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace os2::desktop {

class KeyboardReader {
 public:
  // Receives every EV_KEY record (code, value) on the reader thread.
  using RecordSink = std::function<void(uint16_t code, int32_t value)>;

  explicit KeyboardReader(RecordSink sink);
  KeyboardReader(const KeyboardReader&) = delete;
  KeyboardReader& operator=(const KeyboardReader&) = delete;

  // Opens the sources and starts the thread; nothing when already running.
  void start();
  // Wakes the thread and lets it end on its own: a record being delivered
  // finishes, no later one is delivered. Never waits, so it may be called
  // from the sink itself or while holding locks the sink takes.
  void stop();
  bool running() const;

  // Reader threads that have not ended yet (of all readers).
  static int live_threads();

 private:
  struct Session;
  static void run(std::shared_ptr<Session> session, RecordSink sink);

  RecordSink m_sink;
  mutable std::mutex m_mutex;
  std::shared_ptr<Session> m_session;
};

}  // namespace os2::desktop
