#include "desktop/memory/memory_backend.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "desktop/shared/close_signals.h"
#include "desktop/shared/event_log.h"

namespace os2::desktop {
namespace {

// The boxes, beeps, menus and frame reports kept for tests: the most recent of each, so that a
// long-running program does not grow.
constexpr size_t kKeptRecords = 1000;

template <typename Record>
void keep(std::vector<Record>& records, Record record) {
  if (records.size() == kKeptRecords) records.erase(records.begin());
  records.push_back(std::move(record));
}

constexpr char kRuntimeDirVariable[] = "XDG_RUNTIME_DIR";
constexpr char kIdentityPrefix[] = "memory:";
constexpr char kNoRuntimeDirPrefix[] = "memory:uid=";

// Message time: milliseconds of a clock that never jumps, as the platform
// counts from system start.
ULONG message_time() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<ULONG>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

MemoryBackend::MemoryBackend() : m_reader([this](uint16_t code, int32_t value) { feed_key(code, value); }) {
  install_close_signals([this] {
    if (!has_main_frames()) return false;
    os2::pm::post_close_to_main_frames();
    return true;
  });
}

// The runtime folder names the user session; its real path makes "/run/user/1000/"
// and "/run/user/1000" one desktop. Without one, the session is the user's.
std::string MemoryBackend::desktop_identity() {
  const char* runtime = std::getenv(kRuntimeDirVariable);
  if (runtime == nullptr || *runtime == '\0') {
    return kNoRuntimeDirPrefix + std::to_string(static_cast<unsigned long>(::getuid()));
  }
  char resolved[PATH_MAX];
  if (::realpath(runtime, resolved) != nullptr) return kIdentityPrefix + std::string(resolved);
  return kIdentityPrefix + std::string(runtime);
}

ULONG MemoryBackend::message_box(const MessageBoxRequest& request) {
  {
    std::lock_guard lock(m_mutex);
    keep(m_boxes,
         testing::ShownBox{std::string(request.caption), std::string(request.text), request.id, request.style});
  }
  write_to_stderr(box_report(request));
  append_to_event_log(box_event_line(request));
  return MBID_OK;
}

void MemoryBackend::beep(ULONG frequency, ULONG duration) {
  {
    std::lock_guard lock(m_mutex);
    keep(m_beeps, testing::SoundedBeep{frequency, duration});
  }
  append_to_event_log(beep_event_line(frequency, duration));
  std::this_thread::sleep_for(std::chrono::milliseconds(duration));
}

POINTL MemoryBackend::pointer_position() {
  std::lock_guard lock(m_mutex);
  return m_pointer;
}

void MemoryBackend::set_pointer_position(POINTL position) {
  std::lock_guard lock(m_mutex);
  m_pointer = position;
}

void MemoryBackend::start_keyboard() { m_reader.start(); }

void MemoryBackend::stop_keyboard() { m_reader.stop(); }

HSWITCH MemoryBackend::add_switch_entry(const SWCNTRL& control) { return m_switch_list.add(control); }

bool MemoryBackend::remove_switch_entry(HSWITCH handle) { return m_switch_list.remove(handle); }

std::vector<SWENTRY> MemoryBackend::switch_entries() { return m_switch_list.entries(); }

bool MemoryBackend::query_switch_entry(HSWITCH handle, SWCNTRL& control) {
  const auto found = m_switch_list.find(handle);
  if (!found) return false;
  control = *found;
  return true;
}

bool MemoryBackend::change_switch_entry(HSWITCH handle, const SWCNTRL& control) {
  return m_switch_list.change(handle, control);
}

bool MemoryBackend::switch_to(HSWITCH handle) {
  const auto found = m_switch_list.find(handle);
  if (!found) return false;
  // Programs of other processes have no windows on this desktop to raise.
  if (found->idProcess == static_cast<PID>(::getpid()) && found->hwnd != NULLHANDLE) {
    os2::pm::activate_frame(found->hwnd);
  }
  return true;
}

void MemoryBackend::frame_changed(HWND frame) {
  std::lock_guard lock(m_mutex);
  keep(m_frame_reports, testing::FrameReport{frame, false});
}

void MemoryBackend::frame_destroyed(HWND frame) {
  std::lock_guard lock(m_mutex);
  keep(m_frame_reports, testing::FrameReport{frame, true});
}

void MemoryBackend::show_menu(HWND menu, POINTL position, USHORT initial_item) {
  std::lock_guard lock(m_mutex);
  keep(m_menus, testing::ShownMenu{menu, position, initial_item});
}

bool MemoryBackend::feed_key(uint16_t evdev_code, int32_t value) {
  QMSG message{};
  testing::KeyMessageObserver observer;
  {
    std::lock_guard lock(m_keyboard_mutex);
    const auto key = m_translator.translate(evdev_code, value);
    if (!key) return false;
    message.hwnd = NULLHANDLE;
    message.msg = WM_CHAR;
    message.mp1 = MPFROMLONG(key->mp1);
    message.mp2 = MPFROMLONG(key->mp2);
    observer = m_observer;
  }
  message.time = message_time();
  message.ptl = pointer_position();
  if (observer) observer(message);
  os2::pm::deliver_keyboard_message(message);
  return true;
}

void MemoryBackend::reset_keyboard() {
  std::lock_guard lock(m_keyboard_mutex);
  m_translator.reset();
}

void MemoryBackend::set_key_observer(testing::KeyMessageObserver observer) {
  std::lock_guard lock(m_keyboard_mutex);
  m_observer = std::move(observer);
}

std::vector<testing::ShownBox> MemoryBackend::shown_boxes() const {
  std::lock_guard lock(m_mutex);
  return m_boxes;
}

std::vector<testing::SoundedBeep> MemoryBackend::sounded_beeps() const {
  std::lock_guard lock(m_mutex);
  return m_beeps;
}

std::vector<testing::ShownMenu> MemoryBackend::shown_menus() const {
  std::lock_guard lock(m_mutex);
  return m_menus;
}

std::vector<testing::FrameReport> MemoryBackend::frame_reports() const {
  std::lock_guard lock(m_mutex);
  return m_frame_reports;
}

void MemoryBackend::claim_key_chords(std::vector<KeyChord> chords) {
  std::lock_guard lock(m_mutex);
  m_claimed_chords = std::move(chords);
}

std::vector<KeyChord> MemoryBackend::claimed_key_chords() const {
  std::lock_guard lock(m_mutex);
  return m_claimed_chords;
}

void MemoryBackend::clear_shown() {
  std::lock_guard lock(m_mutex);
  m_boxes.clear();
  m_beeps.clear();
  m_menus.clear();
  m_frame_reports.clear();
}

bool MemoryBackend::has_main_frames() const {
  const PID self = static_cast<PID>(::getpid());
  for (const SWENTRY& entry : m_switch_list.entries()) {
    if (entry.swctl.idProcess == self && entry.swctl.hwnd != NULLHANDLE) return true;
  }
  return false;
}

}  // namespace os2::desktop
