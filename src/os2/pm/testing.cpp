// The test inspection API (os2/testing/*.h) over the window system's state.
#include <os2/testing/draw_record.h>
#include <os2/testing/pm_testing.h>

#include "pm/window_system.h"

using namespace os2::pm;

namespace os2::testing {

std::vector<DrawRecord> drawing() {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  return {system.records.drawing.begin(), system.records.drawing.end()};
}

void clear_drawing() {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  system.records.drawing.clear();
}

std::vector<PopupRecord> popups() {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  return {system.records.popups.begin(), system.records.popups.end()};
}

std::vector<TrackRecord> track_frames() {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  return {system.records.tracks.begin(), system.records.tracks.end()};
}

void clear_records() {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  system.records.drawing.clear();
  system.records.popups.clear();
  system.records.tracks.clear();
}

std::size_t open_enumerations() {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  return system.enumerations.size();
}

std::size_t frame_accelerator_count(HWND frame) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  Window* window = system.window(frame);
  return window != nullptr && window->frame ? window->frame->accelerators.size() : 0;
}

std::size_t frame_icon_size(HWND frame) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  Window* window = system.window(frame);
  return window != nullptr && window->frame ? window->frame->icon.size() : 0;
}

std::size_t system_hook_count() {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  return system.system_hooks.size();
}

}  // namespace os2::testing
