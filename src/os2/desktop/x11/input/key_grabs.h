// The chords the process claims (os2/key_chords.h) as passive key grabs on
// the root window: for each, exactly its key with the modifier mask its held
// keys give in the current keymap, and the same with Caps Lock and Num Lock
// on. Asynchronous for keyboard and pointer, so no program's input is ever
// frozen, whatever this process does (stopped, blocked in a box, re-reading);
// the server drops the grabs when the connection goes. Keys that no chord
// claims are never grabbed. What cannot be grabbed is said on standard error,
// one line per chord, when the chords are claimed and when a keymap change
// makes the grabs again (a line already said for the same set is not
// repeated).
#pragma once

#include <os2/key_chords.h>
#include <xcb/xcb.h>

#include <bitset>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "desktop/x11/connection.h"

namespace os2::desktop::x11 {

class KeyGrabs {
 public:
  explicit KeyGrabs(Connection& connection) : m_connection(connection) {}
  KeyGrabs(const KeyGrabs&) = delete;
  KeyGrabs& operator=(const KeyGrabs&) = delete;

  // Any thread: replaces the claimed chords and their grabs (two round trips).
  void claim(std::vector<KeyChord> chords);
  // Reader thread: the keymap or the modifier mapping changed.
  void keymap_changed();

  // Reader thread, to send a passed-on press of a grabbed key on to the
  // focused program: while lifted, the key has no grab of this process.
  bool grabbed(uint8_t keycode);
  void lift(uint8_t keycode);
  void restore(uint8_t keycode);

 private:
  struct Grab {
    uint8_t keycode;
    uint16_t modifiers;
  };
  void grab_all(std::vector<std::string>& reports);
  void ungrab_all();
  void say(const std::vector<std::string>& reports);

  Connection& m_connection;
  std::mutex m_mutex;  // everything below
  std::vector<KeyChord> m_chords;
  std::vector<Grab> m_grabs;
  std::bitset<256> m_grabbed_keys;
  std::set<std::string> m_said;  // the lines said for the present chords
};

}  // namespace os2::desktop::x11
