#include "transcript_runner.h"

#include <os2/pm.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <stdexcept>

namespace transcript {

namespace {

const std::filesystem::path kTranscriptDir = std::filesystem::path(CHORDLET_SOURCE_DIR) / "tests/desktop/transcripts";

// Flag names in the order they are printed; values are the platform's.
constexpr std::array<std::pair<const char*, unsigned>, 9> kFlagNames{{
    {"CHAR", 0x0001},
    {"VIRTUALKEY", 0x0002},
    {"SCANCODE", 0x0004},
    {"SHIFT", 0x0008},
    {"CTRL", 0x0010},
    {"ALT", 0x0020},
    {"KEYUP", 0x0040},
    {"PREVDOWN", 0x0080},
    {"LONEKEY", 0x0100},
}};

// Virtual-key names as the platform numbers them.
const std::map<std::string, unsigned>& virtual_keys() {
  static const std::map<std::string, unsigned> names = [] {
    std::map<std::string, unsigned> table{
        {"BREAK", 0x04},    {"BACKSPACE", 0x05}, {"TAB", 0x06},    {"BACKTAB", 0x07}, {"NEWLINE", 0x08},
        {"SHIFT", 0x09},    {"CTRL", 0x0A},      {"ALT", 0x0B},    {"ALTGRAF", 0x0C}, {"PAUSE", 0x0D},
        {"CAPSLOCK", 0x0E}, {"ESC", 0x0F},       {"SPACE", 0x10},  {"PAGEUP", 0x11},  {"PAGEDOWN", 0x12},
        {"END", 0x13},      {"HOME", 0x14},      {"LEFT", 0x15},   {"UP", 0x16},      {"RIGHT", 0x17},
        {"DOWN", 0x18},     {"PRINTSCRN", 0x19}, {"INSERT", 0x1A}, {"DELETE", 0x1B},  {"SCRLLOCK", 0x1C},
        {"NUMLOCK", 0x1D},  {"ENTER", 0x1E},     {"SYSRQ", 0x1F},
    };
    for (unsigned f = 1; f <= 24; ++f) {
      std::string name(1, 'F');
      name += std::to_string(f);
      table[name] = 0x20 + f - 1;
    }
    return table;
  }();
  return names;
}

std::string flags_text(unsigned flags) {
  std::string text;
  for (const auto& [name, bit] : kFlagNames) {
    if ((flags & bit) == 0) continue;
    if (!text.empty()) text += '|';
    text += name;
    flags &= ~bit;
  }
  if (flags != 0) text += (text.empty() ? "" : "|") + std::to_string(flags);
  return text.empty() ? "0" : text;
}

std::string char_text(unsigned character) {
  if (character > 0x20 && character < 0x7F && character != '\'') return std::string("'") + char(character) + "'";
  return std::to_string(character);
}

std::string vk_text(unsigned vk) {
  for (const auto& [name, value] : virtual_keys()) {
    if (value == vk) return name;
  }
  return std::to_string(vk);
}

unsigned parse_number(const std::string& text) { return static_cast<unsigned>(std::stoul(text, nullptr, 0)); }

unsigned parse_flags(const std::string& text) {
  unsigned flags = 0;
  std::stringstream names(text);
  std::string name;
  while (std::getline(names, name, '|')) {
    const auto found =
        std::find_if(kFlagNames.begin(), kFlagNames.end(), [&](const auto& entry) { return name == entry.first; });
    if (found == kFlagNames.end()) throw std::runtime_error("unknown flag " + name);
    flags |= found->second;
  }
  return flags;
}

Expectation parse_expectation(std::istringstream& words, const std::string& text) {
  Expectation expected;
  expected.text = text;
  bool has_scan = false, has_flags = false;
  std::string word;
  while (words >> word) {
    const size_t equals = word.find('=');
    if (equals == std::string::npos) throw std::runtime_error("expected name=value, got " + word);
    const std::string name = word.substr(0, equals), value = word.substr(equals + 1);
    if (name == "scan") {
      expected.scan = parse_number(value);
      has_scan = true;
    } else if (name == "flags") {
      expected.flags = parse_flags(value);
      has_flags = true;
    } else if (name == "repeat") {
      expected.repeat = parse_number(value);
    } else if (name == "char") {
      expected.character = value.size() == 3 && value.front() == '\'' && value.back() == '\''
                               ? static_cast<unsigned char>(value[1])
                               : parse_number(value);
    } else if (name == "vk") {
      const auto named = virtual_keys().find(value);
      expected.vk = named != virtual_keys().end() ? named->second : parse_number(value);
    } else {
      throw std::runtime_error("unknown field " + name);
    }
  }
  if (!has_scan || !has_flags) throw std::runtime_error("expect needs scan= and flags=");
  return expected;
}

// A comment starts at a "#" at the start of a line or after a blank, so that
// char='#' stays a value.
// "@<ms>"
int32_t parse_time(std::istringstream& words) {
  std::string word;
  if (!(words >> word) || word.size() < 2 || word.front() != '@') throw std::runtime_error("missing @<ms>");
  return static_cast<int32_t>(std::stol(word.substr(1)));
}

os2::desktop::x11::RepeatSchedule::Settings parse_settings(std::istringstream& words) {
  os2::desktop::x11::RepeatSchedule::Settings settings;
  settings.repeating.set();
  std::string word;
  while (words >> word) {
    if (word == "off") {
      settings.enabled = false;
      continue;
    }
    const size_t equals = word.find('=');
    if (equals == std::string::npos) throw std::runtime_error("expected name=value, got " + word);
    const std::string name = word.substr(0, equals), value = word.substr(equals + 1);
    if (name == "delay") {
      settings.delay = std::chrono::milliseconds(std::stol(value));
    } else if (name == "interval") {
      settings.interval = std::chrono::milliseconds(std::stol(value));
    } else if (name == "norepeat") {
      std::stringstream keycodes(value);
      std::string keycode;
      while (std::getline(keycodes, keycode, ',')) settings.repeating.reset(std::stoul(keycode));
    } else {
      throw std::runtime_error("unknown setting " + name);
    }
  }
  return settings;
}

std::string without_comment(const std::string& line) {
  for (size_t index = 0; index < line.size(); ++index) {
    if (line[index] == '#' && (index == 0 || line[index - 1] == ' ' || line[index - 1] == '\t')) {
      return line.substr(0, index);
    }
  }
  return line;
}

std::string padded(std::string text, size_t width) {
  text.resize(std::max(width, text.size() + 1), ' ');
  return text;
}

}  // namespace

std::string message_text(const std::optional<KeyMessage>& message) {
  if (!message) return "none";
  return "scan=" + std::to_string(message->scan_code()) + " flags=" + flags_text(message->flags()) +
         " repeat=" + std::to_string(message->repeat_count()) + " char=" + char_text(message->character()) +
         " vk=" + vk_text(message->virtual_key());
}

bool Expectation::matches(const std::optional<KeyMessage>& message, Compare compare) const {
  if (none || !message) return none && !message;
  const unsigned flag_mask = compare.characters ? ~0u : ~unsigned{KC_CHAR};
  return message->scan_code() == scan && (message->flags() & flag_mask) == (flags & flag_mask) &&
         (!repeat || message->repeat_count() == *repeat) &&
         (!compare.characters || !character || message->character() == *character) &&
         (!vk || message->virtual_key() == *vk);
}

std::vector<Step> parse_transcript(const std::filesystem::path& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot open " + path.string());
  std::vector<Step> steps;
  bool awaiting_expectation = false;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    const std::string text = without_comment(line);
    std::istringstream words(text);
    std::string verb;
    if (!(words >> verb)) continue;
    const std::string where = path.filename().string() + ":" + std::to_string(number) + ": ";
    try {
      if (verb == "expect" || verb == "none") {
        if (!awaiting_expectation) throw std::runtime_error("expectation without a record");
        Expectation& expected = steps.back().expected;
        if (verb == "none") {
          expected.none = true;
          expected.text = "none";
        } else {
          const size_t start = text.find_first_not_of(" \t", text.find("expect") + 6);
          const size_t end = text.find_last_not_of(" \t\r");
          expected = parse_expectation(words, start == std::string::npos ? "" : text.substr(start, end - start + 1));
        }
        awaiting_expectation = false;
        continue;
      }
      if (awaiting_expectation) throw std::runtime_error("record without expectation before this line");
      Step step;
      step.line = number;
      if (verb == "reset") {
        step.reset = true;
        step.record = "reset";
        steps.push_back(step);
        continue;
      }
      if (verb == "settings") {
        step.kind = Step::Kind::settings;
        step.settings = parse_settings(words);
        step.record = "settings";
        steps.push_back(step);
        continue;
      }
      if (verb == "tick") {
        step.kind = Step::Kind::tick;
        step.value = parse_time(words);
        step.record = "tick @" + std::to_string(step.value);
        steps.push_back(step);
        awaiting_expectation = true;
        continue;
      }
      unsigned code = 0;
      int value = 0;
      if (!(words >> code)) throw std::runtime_error("missing key code");
      if (verb == "press") {
        value = 1;
      } else if (verb == "release") {
        value = 0;
      } else if (verb == "repeat") {
        value = 2;
      } else if (verb == "event") {
        if (!(words >> value)) throw std::runtime_error("missing value");
      } else if (verb == "xpress") {
        step.kind = Step::Kind::xpress;
        value = parse_time(words);
      } else if (verb == "xrelease") {
        step.kind = Step::Kind::xrelease;
      } else {
        throw std::runtime_error("unknown line " + verb);
      }
      step.code = static_cast<uint16_t>(code);
      step.value = value;
      step.record = verb == "event"    ? verb + " " + std::to_string(code) + " " + std::to_string(value)
                    : verb == "xpress" ? verb + " " + std::to_string(code) + " @" + std::to_string(value)
                                       : verb + " " + std::to_string(code);
      steps.push_back(step);
      awaiting_expectation = true;
    } catch (const std::exception& error) {
      throw std::runtime_error(where + error.what());
    }
  }
  if (awaiting_expectation) throw std::runtime_error(path.filename().string() + ": last record has no expectation");
  return steps;
}

std::vector<std::filesystem::path> transcript_files() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kTranscriptDir)) {
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string mismatch_report(const std::filesystem::path& path, const std::vector<Step>& steps,
                            const std::vector<std::optional<KeyMessage>>& actual, Compare compare) {
  int mismatches = 0, records = 0;
  for (size_t index = 0; index < steps.size(); ++index) {
    if (steps[index].quiet()) continue;
    ++records;
    if (!steps[index].expected.matches(actual[index], compare)) ++mismatches;
  }
  if (mismatches == 0) return {};

  constexpr size_t kRecordWidth = 16, kExpectedWidth = 72;
  std::ostringstream report;
  report << path.filename().string() << ": " << mismatches << " of " << records << " records differ\n"
         << "    line  " << padded("record", kRecordWidth) << padded("expected", kExpectedWidth) << "actual\n";
  for (size_t index = 0; index < steps.size(); ++index) {
    const Step& step = steps[index];
    const bool quiet = step.quiet();
    const bool same = quiet || step.expected.matches(actual[index], compare);
    report << (same ? "  " : "! ") << std::setw(6) << step.line << "  " << padded(step.record, kRecordWidth)
           << padded(quiet ? "" : step.expected.text, kExpectedWidth)
           << (quiet ? "" : message_text(actual[index])) << "\n";
  }
  return report.str();
}

std::string test_name(const std::filesystem::path& path) {
  std::string name = std::filesystem::relative(path, kTranscriptDir).replace_extension().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

}  // namespace transcript
