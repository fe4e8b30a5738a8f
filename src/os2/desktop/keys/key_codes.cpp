#include "desktop/keys/key_codes.h"

#include <os2/pm.h>

#include <array>

namespace os2::desktop {
namespace {

// Evdev codes 1 (Esc) to 88 (F12) are the set-1 scan codes themselves.
constexpr uint16_t kLastSetOneCode = 88;

struct ExtendedKey {
  uint16_t evdev_code;
  UCHAR scan_code;
};

// The keys whose scan code differs from their evdev code.
constexpr std::array<ExtendedKey, 19> kExtendedKeys{{
    {96, 90},    // keypad Enter
    {97, 91},    // right Ctrl
    {98, 92},    // keypad slash
    {99, 93},    // Print Screen / SysRq
    {100, 94},   // right Alt
    {119, 95},   // Pause
    {102, 96},   // Home
    {103, 97},   // Up
    {104, 98},   // Page Up
    {105, 99},   // Left
    {106, 100},  // Right
    {107, 101},  // End
    {108, 102},  // Down
    {109, 103},  // Page Down
    {110, 104},  // Insert
    {111, 105},  // Delete
    {125, 126},  // left logo
    {126, 127},  // right logo
    {127, 124},  // menu
}};

// Every other key the kernel numbers below 256 (volume, mute, media keys,
// F13-F24, ...) keeps its evdev code as its scan code, so that a profile can
// bind it; these few, whose number an extended key above holds, move to
// numbers no key holds.
constexpr std::array<ExtendedKey, 8> kMovedKeys{{
    {90, 106},   // Katakana
    {91, 107},   // Hiragana
    {92, 108},   // Henkan
    {93, 109},   // Katakana/Hiragana
    {94, 110},   // Muhenkan
    {95, 111},   // keypad JP comma
    {101, 119},  // line feed
    {124, 125},  // Yen
}};

using ScanCodeTable = std::array<UCHAR, 256>;

constexpr ScanCodeTable make_scan_codes() {
  ScanCodeTable table{};
  std::array<bool, 256> taken{};
  for (uint16_t code = 1; code <= kLastSetOneCode; ++code) {
    table[code] = static_cast<UCHAR>(code);
    taken[code] = true;
  }
  for (const ExtendedKey& key : kExtendedKeys) {
    table[key.evdev_code] = key.scan_code;
    taken[key.scan_code] = true;
  }
  for (const ExtendedKey& key : kMovedKeys) {
    table[key.evdev_code] = key.scan_code;
    taken[key.scan_code] = true;
  }
  for (uint16_t code = kLastSetOneCode + 1; code < table.size(); ++code) {
    if (table[code] == 0 && !taken[code]) table[code] = static_cast<UCHAR>(code);
  }
  return table;
}

constexpr ScanCodeTable kScanCodes = make_scan_codes();

// No two keys share a scan code, and every key below 256 has one.
constexpr bool one_key_per_scan_code() {
  std::array<int, 256> keys{};
  for (std::size_t code = 1; code < kScanCodes.size(); ++code) {
    if (kScanCodes[code] == 0 || ++keys[kScanCodes[code]] > 1) return false;
  }
  return true;
}
static_assert(one_key_per_scan_code());

// Shift+Tab gives the back-tab virtual key.
constexpr USHORT kVkBacktab = 0x07;
constexpr USHORT kVkF11 = 0x2A;

struct Printable {
  UCHAR scan_code;
  char plain;
  char shifted;
};

// The US layout of the main block.
constexpr std::array<Printable, 47> kPrintables{{
    {2, '1', '!'},   {3, '2', '@'},   {4, '3', '#'},   {5, '4', '$'},   {6, '5', '%'},
    {7, '6', '^'},   {8, '7', '&'},   {9, '8', '*'},   {10, '9', '('},  {11, '0', ')'},
    {12, '-', '_'},  {13, '=', '+'},  {16, 'q', 'Q'},  {17, 'w', 'W'},  {18, 'e', 'E'},
    {19, 'r', 'R'},  {20, 't', 'T'},  {21, 'y', 'Y'},  {22, 'u', 'U'},  {23, 'i', 'I'},
    {24, 'o', 'O'},  {25, 'p', 'P'},  {26, '[', '{'},  {27, ']', '}'},  {30, 'a', 'A'},
    {31, 's', 'S'},  {32, 'd', 'D'},  {33, 'f', 'F'},  {34, 'g', 'G'},  {35, 'h', 'H'},
    {36, 'j', 'J'},  {37, 'k', 'K'},  {38, 'l', 'L'},  {39, ';', ':'},  {40, '\'', '"'},
    {41, '`', '~'},  {43, '\\', '|'}, {44, 'z', 'Z'},  {45, 'x', 'X'},  {46, 'c', 'C'},
    {47, 'v', 'V'},  {48, 'b', 'B'},  {49, 'n', 'N'},  {50, 'm', 'M'},  {51, ',', '<'},
    {52, '.', '>'},  {53, '/', '?'},
}};

struct Special {
  UCHAR scan_code;
  KeyMeaning meaning;
};

// Keys with a virtual key, and the keypad operators. The keypad's number
// keys give their cursor meaning (the memory desktop keeps no NumLock state).
constexpr std::array<Special, 53> kSpecials{{
    {1, {0x1B, 0x1B, VK_ESC, VK_ESC}},
    {14, {0x08, 0x08, VK_BACKSPACE, VK_BACKSPACE}},
    {15, {0x09, 0x09, VK_TAB, kVkBacktab}},
    {28, {0x0D, 0x0D, VK_NEWLINE, VK_NEWLINE}},
    {29, {0, 0, VK_CTRL, VK_CTRL}},
    {42, {0, 0, VK_SHIFT, VK_SHIFT}},
    {54, {0, 0, VK_SHIFT, VK_SHIFT}},
    {55, {'*', '*', 0, 0}},
    {56, {0, 0, VK_ALT, VK_ALT}},
    {57, {' ', ' ', VK_SPACE, VK_SPACE}},
    {58, {0, 0, VK_CAPSLOCK, VK_CAPSLOCK}},
    {59, {0, 0, VK_F1, VK_F1}},
    {60, {0, 0, VK_F1 + 1, VK_F1 + 1}},
    {61, {0, 0, VK_F1 + 2, VK_F1 + 2}},
    {62, {0, 0, VK_F1 + 3, VK_F1 + 3}},
    {63, {0, 0, VK_F1 + 4, VK_F1 + 4}},
    {64, {0, 0, VK_F1 + 5, VK_F1 + 5}},
    {65, {0, 0, VK_F1 + 6, VK_F1 + 6}},
    {66, {0, 0, VK_F1 + 7, VK_F1 + 7}},
    {67, {0, 0, VK_F1 + 8, VK_F1 + 8}},
    {68, {0, 0, VK_F10, VK_F10}},
    {69, {0, 0, VK_NUMLOCK, VK_NUMLOCK}},
    {70, {0, 0, VK_SCRLLOCK, VK_SCRLLOCK}},
    {71, {0, 0, VK_HOME, VK_HOME}},
    {72, {0, 0, VK_UP, VK_UP}},
    {73, {0, 0, VK_PAGEUP, VK_PAGEUP}},
    {74, {'-', '-', 0, 0}},
    {75, {0, 0, VK_LEFT, VK_LEFT}},
    {77, {0, 0, VK_RIGHT, VK_RIGHT}},
    {78, {'+', '+', 0, 0}},
    {79, {0, 0, VK_END, VK_END}},
    {80, {0, 0, VK_DOWN, VK_DOWN}},
    {81, {0, 0, VK_PAGEDOWN, VK_PAGEDOWN}},
    {82, {0, 0, VK_INSERT, VK_INSERT}},
    {83, {0, 0, VK_DELETE, VK_DELETE}},
    {87, {0, 0, kVkF11, kVkF11}},
    {88, {0, 0, VK_F12, VK_F12}},
    {90, {0x0D, 0x0D, VK_ENTER, VK_ENTER}},
    {91, {0, 0, VK_CTRL, VK_CTRL}},
    {92, {'/', '/', 0, 0}},
    {93, {0, 0, VK_PRINTSCRN, VK_PRINTSCRN}},
    {94, {0, 0, VK_ALTGRAF, VK_ALTGRAF}},
    {95, {0, 0, VK_PAUSE, VK_PAUSE}},
    {96, {0, 0, VK_HOME, VK_HOME}},
    {97, {0, 0, VK_UP, VK_UP}},
    {98, {0, 0, VK_PAGEUP, VK_PAGEUP}},
    {99, {0, 0, VK_LEFT, VK_LEFT}},
    {100, {0, 0, VK_RIGHT, VK_RIGHT}},
    {101, {0, 0, VK_END, VK_END}},
    {102, {0, 0, VK_DOWN, VK_DOWN}},
    {103, {0, 0, VK_PAGEDOWN, VK_PAGEDOWN}},
    {104, {0, 0, VK_INSERT, VK_INSERT}},
    {105, {0, 0, VK_DELETE, VK_DELETE}},
}};

using MeaningTable = std::array<KeyMeaning, 256>;

constexpr MeaningTable make_meanings() {
  MeaningTable table{};
  for (const Printable& key : kPrintables) {
    table[key.scan_code] = {static_cast<USHORT>(static_cast<UCHAR>(key.plain)),
                            static_cast<USHORT>(static_cast<UCHAR>(key.shifted)), 0, 0};
  }
  for (const Special& key : kSpecials) table[key.scan_code] = key.meaning;
  return table;
}

constexpr MeaningTable kMeanings = make_meanings();

}  // namespace

UCHAR scan_code_for(uint16_t evdev_code) {
  return evdev_code < kScanCodes.size() ? kScanCodes[evdev_code] : 0;
}

KeyMeaning key_meaning(UCHAR scan_code) { return kMeanings[scan_code]; }

}  // namespace os2::desktop
