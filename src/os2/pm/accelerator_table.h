// The accelerator table of an RT_ACCELTABLE resource and the translation of a
// key press into the command it stands for.
#pragma once

#include <os2/pm.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace os2::pm {

struct Accelerator {
  USHORT flags = 0;  // AF_*
  USHORT key = 0;    // character, VK_* or scan code, as the flags say
  USHORT command = 0;
};

struct AcceleratorTable {
  std::vector<Accelerator> entries;
  std::string error;  // empty when the text was read completely
  bool ok() const { return error.empty(); }
};

AcceleratorTable parse_accelerator_table(std::string_view text);

// The message that replaces a WM_CHAR for the frame whose table this is:
// WM_COMMAND, WM_SYSCOMMAND (AF_SYSCOMMAND) or WM_HELP (AF_HELP) to the frame
// with mp1 = command and mp2 = (CMDSRC_ACCELERATOR, FALSE). The first
// matching entry wins; nullopt when none matches.
std::optional<QMSG> translate_accelerator(std::span<const Accelerator> table, const QMSG& key_message, HWND frame);

}  // namespace os2::pm
