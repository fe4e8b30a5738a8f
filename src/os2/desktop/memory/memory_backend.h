// The memory desktop: everything the desktop shares is kept in the process.
// Boxes go to standard error (and the event log) and are answered OK at once,
// keys come from evdev devices or FIFOs, signals close the main frames.
#pragma once

#include <os2/testing/memory_desktop.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "desktop/backend.h"
#include "desktop/keys/key_translator.h"
#include "desktop/memory/keyboard_reader.h"
#include "desktop/shared/switch_list.h"

namespace os2::desktop {

class MemoryBackend final : public Backend {
 public:
  MemoryBackend();

  std::string_view name() const override { return "memory"; }
  // One memory desktop per user session, that is per runtime folder.
  std::string desktop_identity() override;

  ULONG message_box(const MessageBoxRequest& request) override;
  void beep(ULONG frequency, ULONG duration) override;

  POINTL pointer_position() override;
  void set_pointer_position(POINTL position) override;

  void start_keyboard() override;
  void stop_keyboard() override;

  HSWITCH add_switch_entry(const SWCNTRL& control) override;
  bool remove_switch_entry(HSWITCH handle) override;
  std::vector<SWENTRY> switch_entries() override;
  bool query_switch_entry(HSWITCH handle, SWCNTRL& control) override;
  bool change_switch_entry(HSWITCH handle, const SWCNTRL& control) override;
  bool switch_to(HSWITCH handle) override;

  // Nothing is on screen; tests may make the desktop present frames, and
  // what the window system reports is recorded.
  bool presents_frames() const override { return m_presents_frames.load(); }
  void frame_changed(HWND frame) override;
  void frame_destroyed(HWND frame) override;
  void show_menu(HWND menu, POINTL position, USHORT initial_item) override;

  // For os2::testing.
  bool feed_key(uint16_t evdev_code, int32_t value);
  void reset_keyboard();
  void set_key_observer(testing::KeyMessageObserver observer);
  bool keyboard_started() const { return m_reader.running(); }
  std::vector<testing::ShownBox> shown_boxes() const;
  std::vector<testing::SoundedBeep> sounded_beeps() const;
  std::vector<testing::ShownMenu> shown_menus() const;
  std::vector<testing::FrameReport> frame_reports() const;
  void clear_shown();
  void set_presents_frames(bool presents) { m_presents_frames.store(presents); }
  void reset_switch_list() { m_switch_list.clear(); }

 private:
  bool has_main_frames() const;

  SwitchList m_switch_list;

  // Pointer and the records; frame reports arrive under the window system's
  // lock, so nothing is called while this is held.
  mutable std::mutex m_mutex;
  POINTL m_pointer{0, 0};
  std::vector<testing::ShownBox> m_boxes;
  std::vector<testing::SoundedBeep> m_beeps;
  std::vector<testing::ShownMenu> m_menus;
  std::vector<testing::FrameReport> m_frame_reports;
  std::atomic<bool> m_presents_frames{false};

  std::mutex m_keyboard_mutex;  // the held keys and the observer
  KeyTranslator m_translator;
  testing::KeyMessageObserver m_observer;
  KeyboardReader m_reader;
};

}  // namespace os2::desktop
