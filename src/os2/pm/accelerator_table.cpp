#include "pm/accelerator_table.h"

#include <array>

#include "pm/resource_text.h"

namespace os2::pm {
namespace {

constexpr std::array kFlagNames = {
    NamedValue{"AF_CHAR", AF_CHAR},
    NamedValue{"AF_VIRTUALKEY", AF_VIRTUALKEY},
    NamedValue{"AF_SCANCODE", AF_SCANCODE},
    NamedValue{"AF_SHIFT", AF_SHIFT},
    NamedValue{"AF_CONTROL", AF_CONTROL},
    NamedValue{"AF_ALT", AF_ALT},
    NamedValue{"AF_LONEKEY", AF_LONEKEY},
    NamedValue{"AF_SYSCOMMAND", AF_SYSCOMMAND},
    NamedValue{"AF_HELP", AF_HELP},
};

constexpr std::array kVirtualKeyNames = {
    NamedValue{"VK_BUTTON1", 0x01},  NamedValue{"VK_BUTTON2", 0x02},   NamedValue{"VK_BUTTON3", 0x03},
    NamedValue{"VK_BREAK", 0x04},    NamedValue{"VK_BACKSPACE", 0x05}, NamedValue{"VK_TAB", 0x06},
    NamedValue{"VK_BACKTAB", 0x07},  NamedValue{"VK_NEWLINE", 0x08},   NamedValue{"VK_SHIFT", 0x09},
    NamedValue{"VK_CTRL", 0x0A},     NamedValue{"VK_ALT", 0x0B},       NamedValue{"VK_ALTGRAF", 0x0C},
    NamedValue{"VK_PAUSE", 0x0D},    NamedValue{"VK_CAPSLOCK", 0x0E},  NamedValue{"VK_ESC", 0x0F},
    NamedValue{"VK_SPACE", 0x10},    NamedValue{"VK_PAGEUP", 0x11},    NamedValue{"VK_PAGEDOWN", 0x12},
    NamedValue{"VK_END", 0x13},      NamedValue{"VK_HOME", 0x14},      NamedValue{"VK_LEFT", 0x15},
    NamedValue{"VK_UP", 0x16},       NamedValue{"VK_RIGHT", 0x17},     NamedValue{"VK_DOWN", 0x18},
    NamedValue{"VK_PRINTSCRN", 0x19}, NamedValue{"VK_INSERT", 0x1A},   NamedValue{"VK_DELETE", 0x1B},
    NamedValue{"VK_SCRLLOCK", 0x1C}, NamedValue{"VK_NUMLOCK", 0x1D},   NamedValue{"VK_ENTER", 0x1E},
    NamedValue{"VK_SYSRQ", 0x1F},    NamedValue{"VK_F1", 0x20},        NamedValue{"VK_F2", 0x21},
    NamedValue{"VK_F3", 0x22},       NamedValue{"VK_F4", 0x23},        NamedValue{"VK_F5", 0x24},
    NamedValue{"VK_F6", 0x25},       NamedValue{"VK_F7", 0x26},        NamedValue{"VK_F8", 0x27},
    NamedValue{"VK_F9", 0x28},       NamedValue{"VK_F10", 0x29},       NamedValue{"VK_F11", 0x2A},
    NamedValue{"VK_F12", 0x2B},      NamedValue{"VK_F13", 0x2C},       NamedValue{"VK_F14", 0x2D},
    NamedValue{"VK_F15", 0x2E},      NamedValue{"VK_F16", 0x2F},       NamedValue{"VK_F17", 0x30},
    NamedValue{"VK_F18", 0x31},      NamedValue{"VK_F19", 0x32},       NamedValue{"VK_F20", 0x33},
    NamedValue{"VK_F21", 0x34},      NamedValue{"VK_F22", 0x35},       NamedValue{"VK_F23", 0x36},
    NamedValue{"VK_F24", 0x37},      NamedValue{"VK_MENU", 0x29},
};

constexpr USHORT kKeyKinds = AF_CHAR | AF_VIRTUALKEY | AF_SCANCODE;

std::string at_line(int number, std::string_view what) {
  return "line " + std::to_string(number) + ": " + std::string(what);
}

std::optional<USHORT> read_key(const std::string& key, USHORT flags) {
  switch (flags & kKeyKinds) {
    case AF_CHAR:
      if (key.size() != 1) return std::nullopt;
      return static_cast<USHORT>(static_cast<unsigned char>(key[0]));
    case AF_VIRTUALKEY:
      for (const NamedValue& named : kVirtualKeyNames) {
        if (named.name == key) return static_cast<USHORT>(named.value);
      }
      if (auto number = parse_number(key, 0xFFFF)) return static_cast<USHORT>(*number);
      return std::nullopt;
    case AF_SCANCODE:
      if (auto number = parse_number(key, 0xFF)) return static_cast<USHORT>(*number);
      return std::nullopt;
    default:
      return std::nullopt;  // none or more than one key kind
  }
}

bool matches(const Accelerator& entry, USHORT fs, UCHAR scan_code, USHORT character, USHORT virtual_key) {
  if ((entry.flags & AF_LONEKEY) != 0) {
    if ((fs & (KC_KEYUP | KC_LONEKEY)) != (KC_KEYUP | KC_LONEKEY)) return false;
  } else if ((fs & KC_KEYUP) != 0) {
    return false;
  }
  if ((entry.flags & (AF_CONTROL | AF_ALT)) != (fs & (KC_CTRL | KC_ALT))) return false;
  switch (entry.flags & kKeyKinds) {
    case AF_CHAR:
      // The character already tells Shift: "H" is Shift+h. Shift is compared
      // only when the entry asks for it.
      if ((entry.flags & AF_SHIFT) != 0 && (fs & KC_SHIFT) == 0) return false;
      return (fs & KC_CHAR) != 0 && character == entry.key;
    case AF_VIRTUALKEY:
      if ((entry.flags & AF_SHIFT) != (fs & KC_SHIFT)) return false;
      return (fs & KC_VIRTUALKEY) != 0 && virtual_key == entry.key;
    case AF_SCANCODE:
      if ((entry.flags & AF_SHIFT) != (fs & KC_SHIFT)) return false;
      return (fs & KC_SCANCODE) != 0 && scan_code == entry.key;
    default:
      return false;
  }
}

}  // namespace

AcceleratorTable parse_accelerator_table(std::string_view text) {
  AcceleratorTable table;
  for (const ResourceLine& line : resource_lines(text)) {
    LineCursor cursor(line.text);
    std::optional<std::string> key = cursor.quoted();
    std::optional<ULONG> command;
    std::optional<ULONG> flags;
    if (key && cursor.take(',')) command = parse_number(cursor.field(), 0xFFFF);
    if (command && cursor.take(',')) flags = parse_flags(cursor.field(), kFlagNames);
    if (!flags || *flags > 0xFFFF || !cursor.at_end()) {
      table.error = at_line(line.number, "expected \"key\", command id, flags");
      break;
    }
    std::optional<USHORT> key_value = read_key(*key, static_cast<USHORT>(*flags));
    if (!key_value) {
      table.error = at_line(line.number, "the key does not fit the flags");
      break;
    }
    table.entries.push_back({static_cast<USHORT>(*flags), *key_value, static_cast<USHORT>(*command)});
  }
  if (!table.error.empty()) table.entries.clear();
  return table;
}

std::optional<QMSG> translate_accelerator(std::span<const Accelerator> table, const QMSG& key_message, HWND frame) {
  if (key_message.msg != WM_CHAR) return std::nullopt;
  USHORT fs = SHORT1FROMMP(key_message.mp1);
  UCHAR scan_code = CHAR4FROMMP(key_message.mp1);
  USHORT character = SHORT1FROMMP(key_message.mp2);
  USHORT virtual_key = SHORT2FROMMP(key_message.mp2);
  for (const Accelerator& entry : table) {
    if (!matches(entry, fs, scan_code, character, virtual_key)) continue;
    QMSG command = key_message;
    command.hwnd = frame;
    command.msg = (entry.flags & AF_SYSCOMMAND) != 0 ? WM_SYSCOMMAND : (entry.flags & AF_HELP) != 0 ? WM_HELP : WM_COMMAND;
    command.mp1 = MPFROMSHORT(entry.command);
    command.mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
    return command;
  }
  return std::nullopt;
}

}  // namespace os2::pm
