// The transcript runner shared by the keyboard tests of every desktop: it
// reads the transcripts under tests/desktop/transcripts (Linux key records
// in, the keyboard messages they must give out) and compares what a desktop
// gave with them, printing the whole transcript with expected and actual side
// by side on a mismatch.
//
// Transcript lines ("#" after a blank starts a comment):
//   press <code> | release <code> | repeat <code> | event <code> <value>
//       one evdev EV_KEY record; the next line says what it must give:
//   expect scan=<n> flags=<NAME|NAME...> [repeat=<n>] [char=<n>|'c'] [vk=<NAME>|<n>]
//       the message (scan and flags always compared, the others when given)
//   none
//       no message
//   reset
//       forget every held key
//
// Transcripts under transcripts/x11 are XInput raw events of the x11 desktop
// instead, made whole there (dropped duplicate releases, repeats made from
// the server's settings) before the same translator sees them:
//   settings delay=<ms> interval=<ms> [norepeat=<keycode>,...] [off]
//       the server's repeat settings (default: 660, 40, every key repeats)
//   xpress <X keycode> @<ms> | xrelease <X keycode>
//       one raw event; the next line says what it must give
//   tick @<ms>
//       the reader wakes at that time: the repeat then due, or none
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desktop/keys/key_translator.h"
#include "desktop/x11/input/repeat_schedule.h"

namespace transcript {

using os2::desktop::KeyMessage;

// What is compared besides scan code and flags. A desktop whose characters
// come from the user's keyboard layout (x11) compares the rest without them.
struct Compare {
  bool characters = true;  // the character and the CHAR flag
};

struct Expectation {
  bool none = false;
  unsigned scan = 0;
  unsigned flags = 0;
  std::optional<unsigned> repeat, character, vk;
  std::string text;  // as written

  bool matches(const std::optional<KeyMessage>& message, Compare compare = {}) const;
};

struct Step {
  enum class Kind { evdev, xpress, xrelease, tick, settings };
  int line = 0;
  bool reset = false;
  Kind kind = Kind::evdev;
  std::string record;
  uint16_t code = 0;
  int32_t value = 0;  // evdev value; milliseconds of xpress and tick
  os2::desktop::x11::RepeatSchedule::Settings settings;
  Expectation expected;

  // Steps that give no message to compare (reset, settings).
  bool quiet() const { return reset || kind == Kind::settings; }
};

// Throws std::runtime_error naming file and line on a malformed transcript.
std::vector<Step> parse_transcript(const std::filesystem::path& path);

// The transcripts, sorted by path (those under x11/ included).
std::vector<std::filesystem::path> transcript_files();

// Compares the messages a desktop gave (one per step; quiet steps ignored)
// with the transcript. Empty when all match, else the side-by-side report.
std::string mismatch_report(const std::filesystem::path& path, const std::vector<Step>& steps,
                            const std::vector<std::optional<KeyMessage>>& actual, Compare compare = {});

// How a message prints in the report ("none" for no message).
std::string message_text(const std::optional<KeyMessage>& message);

// A transcript's path below the transcripts folder as a test name
// (letters, digits and '_').
std::string test_name(const std::filesystem::path& path);

}  // namespace transcript
