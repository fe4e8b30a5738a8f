// The readable text form of a whole profile, as prfedit dumps and loads it:
//
//   [SECTION]
//   key = "string"      stored with one trailing NUL
//   key = int 126       4 bytes, little-endian (signed decimal; 0..4294967295 also read)
//   key = hex 01 02 ff  any bytes (nothing after "hex": an empty value)
//
// Names are written bare when they consist of visible ASCII characters other
// than '"', '\\', '[', ']' and '=' and do not start with '#' or ';'; any other
// name is quoted like a string. In quotes, '\\' escapes: \" \\ \n \r \t and
// \xHH for any byte. Lines starting with '#' or ';' and blank lines are
// ignored. Dumping then loading gives back the same bytes, names and order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prfedit {

using Bytes = std::vector<std::uint8_t>;

struct TextKey {
  std::string name;
  Bytes value;
};

struct TextSection {
  std::string name;
  std::vector<TextKey> keys;
};

struct TextDocument {
  std::vector<TextSection> sections;
};

enum class ValueForm { string, integer, hex };

// The form a value is dumped in: a string when it ends in its only NUL and
// holds no control characters but tab, CR and LF; else an int when it is
// exactly 4 bytes; else hex.
ValueForm natural_form(const Bytes& value);

std::string format_name(std::string_view name);
// The bytes as two hex digits each, separated by blanks ("01 02 ff").
std::string hex_text(const Bytes& value);
std::string format_value(const Bytes& value);
std::string format_document(const TextDocument& document);

// The value part of a line ("..." / int N / hex ...). error says what is wrong.
bool parse_value(std::string_view text, Bytes& value, std::string& error);
bool parse_int(std::string_view text, Bytes& value, std::string& error);
bool parse_hex(std::string_view text, Bytes& value, std::string& error);
// A whole document; error begins with "line N: ".
bool parse_document(std::string_view text, TextDocument& document, std::string& error);

}  // namespace prfedit
