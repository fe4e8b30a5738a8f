#include "keynames.h"

#include <strings.h>

// In table order; the first matching row wins, so "/" is 53, "-" is 12 and
// "*" is 55 although later rows carry the keypad codes.
const std::array<KeyName, kKeyNameCount> kKeyNames = {{
    {"Esc", 1},         {"F1", 59},        {"F2", 60},         {"F3", 61},        {"F4", 62},
    {"F5", 63},         {"F6", 64},        {"F7", 65},         {"F8", 66},        {"F9", 67},
    {"F10", 68},        {"F11", 87},       {"F12", 88},        {"ScrollLock", 70}, {"Pause", 95},
    {"`", 41},          {"k1", 2},         {"k2", 3},          {"k3", 4},         {"k4", 5},
    {"k5", 6},          {"k6", 7},         {"k7", 8},          {"k8", 9},         {"k9", 10},
    {"k0", 11},         {"-", 12},         {"=", 13},          {"BackSpace", 14}, {"Tab", 15},
    {"q", 16},          {"w", 17},         {"e", 18},          {"r", 19},         {"t", 20},
    {"y", 21},          {"u", 22},         {"i", 23},          {"o", 24},         {"p", 25},
    {"[", 26},          {"]", 27},         {"BigEnter", 28},   {"CapsLock", 58},  {"a", 30},
    {"s", 31},          {"d", 32},         {"f", 33},          {"g", 34},         {"h", 35},
    {"j", 36},          {"k", 37},         {"l", 38},          {";", 39},         {"'", 40},
    {"LShift", 42},     {"z", 44},         {"x", 45},          {"c", 46},         {"v", 47},
    {"b", 48},          {"n", 49},         {"m", 50},          {",", 51},         {".", 52},
    {"/", 53},          {"RShift", 54},    {"\\", 43},         {"LCtrl", 29},     {"LWin", 126},
    {"LAlt", 56},       {"Space", 57},     {"RAlt", 94},       {"RWin", 127},     {"WinMenu", 124},
    {"RCtrl", 91},      {"s_left", 99},    {"s_down", 102},    {"s_right", 100},  {"s_up", 97},
    {"s_ins", 104},     {"s_home", 96},    {"s_pgup", 98},     {"s_del", 105},    {"s_end", 101},
    {"s_pgdn", 103},    {"numlock", 69},   {"/", 92},          {"*", 55},         {"-", 74},
    {"home", 71},       {"up", 72},        {"pgup", 73},       {"left", 75},      {"center", 76},
    {"right", 77},      {"end", 79},       {"down", 80},       {"pgdn", 81},      {"ins", 82},
    {"del", 83},        {"SmallEnter", 90}, {"Plus", 78},      {"Minus", 74},     {"*", 55},
}};

// Scan codes as the desktops number these keys (the Linux key code; F13 is
// 183).
const std::array<KeyName, kExtraKeyNameCount> kExtraKeyNames = {{
    {"KPSlash", 92},     {"Print", 93},          {"Mute", 113},       {"VolumeDown", 114},
    {"VolumeUp", 115},   {"Power", 116},         {"KPEqual", 117},    {"Calculator", 140},
    {"Sleep", 142},      {"WWW", 150},           {"Mail", 155},       {"NextSong", 163},
    {"PlayPause", 164},  {"PreviousSong", 165},  {"StopMedia", 166},  {"F13", 183},
    {"F14", 184},        {"F15", 185},           {"F16", 186},        {"F17", 187},
    {"F18", 188},        {"F19", 189},           {"F20", 190},        {"F21", 191},
    {"F22", 192},        {"F23", 193},           {"F24", 194},        {"BrightnessDown", 224},
    {"BrightnessUp", 225}, {"MicMute", 248},     {"Search", 217},
}};

LONG LookupKeyName(PCSZ name) {
  if (name == nullptr) return 0;
  for (const KeyName& row : kKeyNames) {
    if (strcasecmp(row.name, name) == 0) return row.scanCode;
  }
  for (const KeyName& row : kExtraKeyNames) {
    if (strcasecmp(row.name, name) == 0) return row.scanCode;
  }
  return 0;
}

PCSZ KeyNameOf(UCHAR scanCode) {
  for (const auto* table : {kKeyNames.data(), kExtraKeyNames.data()}) {
    const std::size_t count = table == kKeyNames.data() ? kKeyNames.size() : kExtraKeyNames.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (table[i].scanCode == scanCode && LookupKeyName(table[i].name) == scanCode) return table[i].name;
    }
  }
  return nullptr;
}
