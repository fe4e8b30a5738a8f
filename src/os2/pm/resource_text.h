// Reading the text form of menu and accelerator resources (the grammar is in
// resource-formats.md): a cursor over one line, numbers and flag lists.
#pragma once

#include <os2/types.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace os2::pm {

struct NamedValue {
  std::string_view name;
  ULONG value;
};

// Splits a resource text into lines, dropping blank lines and comments; each
// line keeps its 1-based number for messages.
struct ResourceLine {
  int number;
  std::string_view text;
};
std::vector<ResourceLine> resource_lines(std::string_view text);

// Decimal or 0x-hexadecimal, no sign; nullopt when malformed or above max.
std::optional<ULONG> parse_number(std::string_view text, ULONG max);

// Names of `names` or numbers joined with '|'; "0" is none.
std::optional<ULONG> parse_flags(std::string_view text, std::span<const NamedValue> names);

// Reads one line from left to right. Every read skips blanks first.
class LineCursor {
 public:
  explicit LineCursor(std::string_view line) : m_rest(line) {}

  // A word of letters, digits and '_'; empty when there is none.
  std::string_view word();
  // A text in double quotes with \" and \\ escapes.
  std::optional<std::string> quoted();
  // Consumes the character if it is next.
  bool take(char c);
  // Everything up to the next ',' or the end, trimmed.
  std::string_view field();
  bool at_end();

 private:
  void skip_blanks();
  std::string_view m_rest;
};

std::string_view trim(std::string_view text);

}  // namespace os2::pm
