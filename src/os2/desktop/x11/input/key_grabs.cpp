#include "desktop/x11/input/key_grabs.h"

#include <errno.h>

#include <algorithm>
#include <array>

#include "desktop/keys/key_codes.h"
#include "desktop/x11/protocol.h"
#include "desktop/x11/reply.h"
#include "desktop/shared/event_log.h"

namespace os2::desktop::x11 {
namespace {

// The keys whose modifier bits Alt and Num Lock are: left Alt, Num Lock.
constexpr UCHAR kAltScanCode = 56;
constexpr UCHAR kNumLockScanCode = 69;

// A grab the server refused (no modifier mask has these bits).
constexpr uint16_t kNotMade = 0xFFFF;

constexpr std::string_view kNotWithheld = " is not withheld from other programs: ";
constexpr std::string_view kNoKey = "its key (scan code %) is not on this keyboard";
constexpr std::string_view kNoModifierBit = "its held key (scan code %) has no X modifier in the current keymap";
constexpr std::string_view kNoAltBit = "Alt has no X modifier in the current keymap";
constexpr std::string_view kModifierTap =
    "it is a modifier key tapped alone, and every key typed while it is held would be withheld with it";
constexpr std::string_view kTaken = "another program (the window manager?) has grabbed it already";

std::string with_number(std::string_view text, unsigned number) {
  std::string filled(text);
  filled.replace(filled.find('%'), 1, std::to_string(number));
  return filled;
}

uint8_t keycode_of(UCHAR scan_code) {
  const uint16_t evdev = evdev_code_for(scan_code);
  return evdev == 0 || evdev + kEvdevToKeycode >= kKeycodeLimit ? 0 : static_cast<uint8_t>(evdev + kEvdevToKeycode);
}

// The modifier bits of each keycode in the server's modifier mapping.
std::array<uint16_t, 256> read_modifier_bits(xcb_connection_t* xcb) {
  std::array<uint16_t, 256> bits{};
  const Reply<xcb_get_modifier_mapping_reply_t> mapping(
      xcb_get_modifier_mapping_reply(xcb, xcb_get_modifier_mapping(xcb), nullptr));
  if (!mapping) return bits;
  const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(mapping.get());
  const int per_modifier = mapping->keycodes_per_modifier;
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int i = 0; i < per_modifier; ++i) {
      const xcb_keycode_t keycode = keycodes[modifier * per_modifier + i];
      if (keycode != 0) bits[keycode] |= static_cast<uint16_t>(1u << modifier);
    }
  }
  return bits;
}

}  // namespace

void KeyGrabs::claim(std::vector<KeyChord> chords) {
  std::lock_guard lock(m_mutex);
  ungrab_all();
  m_chords = std::move(chords);
  m_said.clear();
  std::vector<std::string> reports;
  grab_all(reports);
  say(reports);
}

void KeyGrabs::keymap_changed() {
  std::lock_guard lock(m_mutex);
  if (m_chords.empty()) return;
  ungrab_all();
  std::vector<std::string> reports;
  grab_all(reports);
  say(reports);
}

bool KeyGrabs::grabbed(uint8_t keycode) {
  std::lock_guard lock(m_mutex);
  return m_grabbed_keys[keycode];
}

void KeyGrabs::lift(uint8_t keycode) {
  xcb_ungrab_key(m_connection.xcb(), keycode, m_connection.root(), XCB_MOD_MASK_ANY);
}

void KeyGrabs::restore(uint8_t keycode) {
  std::lock_guard lock(m_mutex);
  for (const Grab& grab : m_grabs) {
    if (grab.keycode != keycode) continue;
    xcb_grab_key(m_connection.xcb(), 0, m_connection.root(), grab.modifiers, grab.keycode, XCB_GRAB_MODE_ASYNC,
                 XCB_GRAB_MODE_ASYNC);
  }
}

void KeyGrabs::ungrab_all() {
  xcb_connection_t* xcb = m_connection.xcb();
  for (unsigned keycode = 0; keycode < m_grabbed_keys.size(); ++keycode) {
    if (m_grabbed_keys[keycode]) xcb_ungrab_key(xcb, static_cast<xcb_keycode_t>(keycode), m_connection.root(), XCB_MOD_MASK_ANY);
  }
  m_grabs.clear();
  m_grabbed_keys.reset();
  m_connection.flush();
}

// Makes the grabs of every chord: all requests first, then the answers.
void KeyGrabs::grab_all(std::vector<std::string>& reports) {
  if (m_chords.empty() || m_connection.broken()) return;
  xcb_connection_t* xcb = m_connection.xcb();
  const std::array<uint16_t, 256> bits = read_modifier_bits(xcb);
  const uint16_t num_lock = bits[keycode_of(kNumLockScanCode)];
  const std::array<uint16_t, 4> lock_variants = {0, XCB_MOD_MASK_LOCK, num_lock,
                                                 static_cast<uint16_t>(XCB_MOD_MASK_LOCK | num_lock)};
  struct Pending {
    const KeyChord* chord;
    std::vector<std::pair<Grab, xcb_void_cookie_t>> grabs;
  };
  std::vector<Pending> pending;
  for (const KeyChord& chord : m_chords) {
    auto not_withheld = [&](const std::string& reason) { reports.push_back(chord.name + std::string(kNotWithheld) + reason); };
    const uint8_t keycode = keycode_of(chord.scan_code);
    if (keycode == 0) {
      not_withheld(with_number(kNoKey, chord.scan_code));
      continue;
    }
    if (chord.key_is_modifier || bits[keycode] != 0) {
      not_withheld(std::string(kModifierTap));
      continue;
    }
    uint16_t modifiers = 0;
    if (chord.ctrl) modifiers |= XCB_MOD_MASK_CONTROL;
    if (chord.shift) modifiers |= XCB_MOD_MASK_SHIFT;
    std::string missing;
    if (chord.alt) {
      const uint16_t alt = bits[keycode_of(kAltScanCode)];
      if (alt == 0) missing = kNoAltBit;
      modifiers |= alt;
    }
    for (UCHAR held : chord.held_keys) {
      const uint8_t held_keycode = keycode_of(held);
      const uint16_t held_bits = held_keycode == 0 ? 0 : bits[held_keycode];
      if (held_bits == 0 && missing.empty()) missing = with_number(kNoModifierBit, held);
      modifiers |= held_bits;
    }
    if (!missing.empty()) {
      not_withheld(missing);
      continue;
    }
    Pending request{&chord, {}};
    for (uint16_t variant : lock_variants) {
      const Grab grab{keycode, static_cast<uint16_t>(modifiers | variant)};
      const bool repeated = std::any_of(request.grabs.begin(), request.grabs.end(),
                                        [&](const auto& made) { return made.first.modifiers == grab.modifiers; });
      if (repeated) continue;  // Num Lock without a modifier bit, or already in the mask
      request.grabs.emplace_back(grab, xcb_grab_key_checked(xcb, 0, m_connection.root(), grab.modifiers, keycode,
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    pending.push_back(std::move(request));
  }
  for (Pending& request : pending) {
    bool taken = false;
    for (auto& [grab, cookie] : request.grabs) {
      if (const Reply<xcb_generic_error_t> error{xcb_request_check(xcb, cookie)}) {
        taken = taken || error->error_code == XCB_ACCESS;
        grab.modifiers = kNotMade;
      }
    }
    if (taken) {
      reports.push_back(request.chord->name + std::string(kNotWithheld) + std::string(kTaken));
      // All or nothing: with only some Lock variants held the chord would
      // be withheld or not by the state of Caps Lock.
      for (const auto& [grab, cookie] : request.grabs) {
        if (grab.modifiers != kNotMade) xcb_ungrab_key(xcb, grab.keycode, m_connection.root(), grab.modifiers);
      }
      continue;
    }
    for (const auto& [grab, cookie] : request.grabs) {
      if (grab.modifiers == kNotMade) continue;
      m_grabs.push_back(grab);
      m_grabbed_keys.set(grab.keycode);
    }
  }
  m_connection.flush();
}

void KeyGrabs::say(const std::vector<std::string>& reports) {
  for (const std::string& line : reports) {
    if (!m_said.insert(line).second) continue;
    write_to_stderr(std::string(program_invocation_short_name) + ": " + line + "\n");
  }
}

}  // namespace os2::desktop::x11
