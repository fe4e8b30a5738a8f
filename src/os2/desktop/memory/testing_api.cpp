// os2::testing: the memory desktop as tests see it.
#include <os2/testing/memory_desktop.h>

#include "desktop/memory/keyboard_reader.h"
#include "desktop/memory/memory_backend.h"

namespace os2::testing {
namespace {

desktop::MemoryBackend* memory_desktop() { return dynamic_cast<desktop::MemoryBackend*>(&desktop::backend()); }

}  // namespace

std::string desktop_name() { return std::string(desktop::backend().name()); }

bool feed_key_event(uint16_t evdev_code, int32_t value) {
  auto* memory = memory_desktop();
  return memory != nullptr && memory->feed_key(evdev_code, value);
}

void reset_keyboard_state() {
  if (auto* memory = memory_desktop()) memory->reset_keyboard();
}

void set_key_message_observer(KeyMessageObserver observer) {
  if (auto* memory = memory_desktop()) memory->set_key_observer(std::move(observer));
}

void start_keyboard() { desktop::backend().start_keyboard(); }

void stop_keyboard() { desktop::backend().stop_keyboard(); }

bool keyboard_started() {
  auto* memory = memory_desktop();
  return memory != nullptr && memory->keyboard_started();
}

int keyboard_reader_threads() { return desktop::KeyboardReader::live_threads(); }

std::vector<KeyChord> claimed_key_chords() {
  auto* memory = memory_desktop();
  return memory != nullptr ? memory->claimed_key_chords() : std::vector<KeyChord>{};
}

std::vector<ShownBox> shown_boxes() {
  auto* memory = memory_desktop();
  return memory != nullptr ? memory->shown_boxes() : std::vector<ShownBox>{};
}

std::vector<SoundedBeep> sounded_beeps() {
  auto* memory = memory_desktop();
  return memory != nullptr ? memory->sounded_beeps() : std::vector<SoundedBeep>{};
}

std::vector<ShownMenu> shown_menus() {
  auto* memory = memory_desktop();
  return memory != nullptr ? memory->shown_menus() : std::vector<ShownMenu>{};
}

void set_presents_frames(bool presents) {
  if (auto* memory = memory_desktop()) memory->set_presents_frames(presents);
}

std::vector<FrameReport> frame_reports() {
  auto* memory = memory_desktop();
  return memory != nullptr ? memory->frame_reports() : std::vector<FrameReport>{};
}

void clear_shown() {
  if (auto* memory = memory_desktop()) memory->clear_shown();
}

void set_pointer_position(LONG x, LONG y) { desktop::backend().set_pointer_position(POINTL{x, y}); }

void reset_switch_list() {
  if (auto* memory = memory_desktop()) memory->reset_switch_list();
}

}  // namespace os2::testing
